/*
 * Builds the English text that says what a load read, where it stopped and what its sample rate
 * is. SignalSourceText starts with the file name, adds a line for audio or for a table, then the
 * count from WhatWasRead and, unless it is empty, the rate from RateText. Tokens that stopped a
 * text read pass through PrintableToken, which uses Utf8CharacterLength to decide which bytes
 * beyond ASCII may appear as they are and which become \xNN. No state is kept between calls.
 */
#include "workflow/SignalSourceText.h"

#include <cstdio>

#include "signal_io/MessageQuoted.h"
#include "workflow/SampleRateText.h"
#include "workflow/TableChoice.h"

namespace {

// Spaces other than the blank and format characters (a byte-order mark, a
// zero-width joiner): a token made of them would look empty or like
// another, so they are shown as bytes.
bool IsInvisible(char32_t code)
{
    // The range from U+2028 takes in the line and paragraph separators, which would break a
    // one-line message, and the direction overrides, which would reorder the text around them.
    return code == 0xA0 || code == 0xAD || (code >= 0x2000 && code <= 0x200F) || (code >= 0x2028 && code <= 0x202F) ||
           (code >= 0x205F && code <= 0x206F) || code == 0x3000 || code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFB);
}

// The length of the well-formed UTF-8 character (of two to four bytes) at
// the start of `bytes`, or 0 for anything else and for a character that
// would not show: C1 controls (U+0080 to U+009F) and IsInvisible() ones.
std::size_t Utf8CharacterLength(std::string_view bytes)
{
    // The cast keeps bytes from 0x80 up positive where char is signed. `bytes` must not be empty,
    // since byte(0) is read unchecked; PrintableToken calls this only with a byte left.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // These bound the second byte alone, where overlong forms and codes past U+10FFFF show
    // themselves: E0 80 would spell a code that fits fewer bytes, and F4 90 would start at
    // U+110000.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2)
            low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;  // no UTF-16 surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (bytes.size() < length || byte(1) < low || byte(1) > high)
        return 0;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for two, three or four bytes. C3
    // A9 gives 3 << 6 | 0x29 = 0xE9.
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    return IsInvisible(code) ? 0 : length;
}

std::string Counted(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string WhatWasRead(const TSignalSource& source)
{
    if (source.Audio)
        return Counted(source.Count, "sample read", "samples read");
    if (source.Table)
        return Counted(source.Count, "row read", "rows read");
    std::string text = Counted(source.Count, "number read", "numbers read");
    if (source.TextStop) {
        const TTextStop& stop = *source.TextStop;
        text += "; reading stopped at byte " + std::to_string(stop.Offset) + ": " +
                (stop.EndMark ? std::string("the end-of-data mark 0x1A")
                              : "\"" + PrintableToken(stop.Token, 16) + "\" is not a number");
        // Stopping at a word before any number suggests a header line; an end mark does not, so it
        // gets no hint.
        if (source.Count == 0 && !stop.EndMark)
            text += "\n" + TableHintText();
    }
    return text;
}

std::string TimeColumnName(const TTimeColumnInfo& time)
{
    return time.Name.empty() ? std::to_string(time.Number) : MessageQuoted(time.Name);
}

// The rate and where it came from; "" for none.
std::string RateText(const TSignalSource& source, const std::optional<double>& userRate)
{
    // The conditional makes a temporary copy, which the reference keeps alive until the function
    // returns.
    const std::optional<TTimeColumnInfo>& time = source.Table ? source.Table->Time : std::nullopt;
    if (userRate) {
        std::string text = SampleRateText(*userRate) + " as given";
        if (source.Audio)
            text += " (the file's: " + SampleRateText(source.Audio->SampleRate) + ")";
        else if (time)
            text += " (the time column's: " + TimeColumnRateText(time->Rate) + ")";
        return text;
    }
    if (time)
        return TimeColumnRateText(time->Rate) + " from the time column " + TimeColumnName(*time);
    // An audio file's own rate without a user rate ends here too, as the format line already shows
    // it.
    return {};
}

}  // namespace

std::string PrintableToken(std::string_view bytes, std::size_t most)
{
    std::string shown;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < bytes.size() && characters < most) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        std::size_t length = byte >= 0x20 && byte < 0x7F ? 1 : Utf8CharacterLength(bytes.substr(i));
        if (length > 0) {
            shown.append(bytes.substr(i, length));
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
            // Only the one bad byte is consumed, so a cut-off E2 82 shows as \xE2\x82 and a good
            // character after it is still found. Each escape counts as one character towards
            // `most`.
            length = 1;
        }
        i += length;
        ++characters;
    }
    if (i < bytes.size())
        shown += "…";
    return shown;
}

std::string TextStopText(const TTextStop& stop)
{
    std::string text = "reading stopped at byte " + std::to_string(stop.Offset);
    // A negative size means it is not known.
    if (stop.FileSize >= 0)
        text += " of " + std::to_string(stop.FileSize);
    return text + ": " +
           (stop.EndMark ? std::string("the end-of-data mark 0x1A")
                         : "'" + PrintableToken(stop.Token, 16) + "' is not a number");
}

std::string SignalSourceText(const std::string& fileName, const TSignalSource& source,
                             const std::optional<double>& userRate)
{
    std::string text = fileName + "\n";
    if (source.Audio) {
        const TAudioInfo& audio = *source.Audio;
        const std::string channels = std::to_string(audio.Channels);
        // A one-channel file is mono whatever LoadedChannel holds.
        const std::string channel = audio.Channels == 1 ? std::string("mono")
                                    : audio.LoadedChannel == kMixedChannels
                                        ? "mix of " + channels + " channels"
                                        : "channel " + std::to_string(audio.LoadedChannel) + " of " + channels;
        text += audio.Format + ", " + channel + ", " + std::to_string(audio.SampleRate) + " Hz\n";
    }
    if (source.Table) {
        const TTableInfo& table = *source.Table;
        text += "column " + ColumnLabel(table.ColumnNumber, table.ColumnName, table.Units) + " of " +
                std::to_string(table.ColumnCount) + "\n";
    }
    text += WhatWasRead(source);
    const std::string rate = RateText(source, userRate);
    return rate.empty() ? text : text + "\n" + rate;
}

std::string TableHintText(bool onCommandLine)
{
    return onCommandLine ? "If its first line names columns, it can be read as a table: give --column NAME."
                         : "If its first line names columns, it can be read as a table.";
}
