#pragma once

// How the window describes where a loaded signal came from.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "signal_io/SignalFiles.h"

// The signal chart's tooltip, one line each: the file name as loaded (its
// bytes as they are: the chart's title may be shortened, this line is
// not); for an audio file its format, the channel that became the signal and
// the rate, e.g. "WAV 16-bit PCM, channel 1 of 2, 48000 Hz" ("mono" in place
// of the channel for a one-channel file); and what was read: "4096 samples
// read", "4096 numbers read", or for a text file that stopped short of its
// end "3 numbers read; reading stopped at byte 6: "abc" is not a number"
// (or ": the end-of-data mark 0x1A"). A partial or empty load is a normal
// load, and this is where it shows.
//
// A table's lines: the column, "column 2 'MLII' (mV) of 3" ("column 2 of 3"
// without names), then "3600 rows read". A text file read to no number
// adds TableHintText's sentence on a line of its own.
//
// The last line tells the rate and where it came from when the load has
// one: "360 Hz from the time column 'time'" (TimeColumnRateText), or, with
// `userRate`, "100 Hz as given" and, over a rate of the file, "(the file's:
// 48000 Hz)". An audio file's own rate shows on its format line.
std::string SignalSourceText(const std::string& fileName, const TSignalSource& source,
                             const std::optional<double>& userRate = std::nullopt);

// The sentence that a text file whose reading stopped at a word before its
// first number (a header line) may be a table: "If its first line names
// columns, it can be read as a table." and on the command line " ...: give
// --column NAME.".
std::string TableHintText(bool onCommandLine = false);

// Where a text load stopped short of its file's end, for a line of English
// without its full stop: "reading stopped at byte 6 of 20: 'abc' is not a
// number" (" of 20" only where the file's size is known, not for a pipe),
// or "reading stopped at byte 6 of 20: the end-of-data mark 0x1A". The token
// shows as PrintableToken gives its first 16 characters.
std::string TextStopText(const TTextStop& stop);

// At most `most` characters of `bytes` as text that can be shown: printable
// ASCII and whole UTF-8 characters as they are, every other byte as \xNN,
// and "…" when characters are left out.
std::string PrintableToken(std::string_view bytes, std::size_t most);
