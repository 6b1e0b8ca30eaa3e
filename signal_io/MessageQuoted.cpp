#include "signal_io/MessageQuoted.h"

#include <cstddef>

namespace {

// The length of the valid UTF-8 sequence that starts at text[at], or 0 when
// none does there: a stray continuation byte, an overlong form, a surrogate,
// a code point above U+10FFFF, or a sequence cut short.
std::size_t Utf8SequenceLength(const std::string& text, std::size_t at)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char secondLeast = 0x80;
    unsigned char secondGreatest = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        secondLeast = lead == 0xE0 ? 0xA0 : 0x80;
        secondGreatest = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        secondLeast = lead == 0xF0 ? 0x90 : 0x80;
        secondGreatest = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() - at < length || byte(at + 1) < secondLeast || byte(at + 1) > secondGreatest)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((byte(at + i) & 0xC0) != 0x80)
            return 0;
    return length;
}

}  // namespace

std::string MessageQuoted(const std::string& text)
{
    static constexpr char kHexDigits[] = "0123456789abcdef";
    std::string shown = "'";
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = Utf8SequenceLength(text, i);
        if (c == '\\') {
            shown += "\\\\";
            ++i;
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += kHexDigits[c >> 4];
            shown += kHexDigits[c & 0xF];
            ++i;
        } else {
            shown.append(text, i, length);
            i += length;
        }
    }
    return shown + "'";
}
