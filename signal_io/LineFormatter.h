#pragma once

// The fixed 23-character line of a written signal file.
//
// A finite value is written as sign (blank or '-', from the sign bit, so
// negative zero keeps its minus), one digit, a point, 14 digits, 'E', the
// exponent's sign and four exponent digits. The digits come from the value
// rounded to nearest at 18 significant digits (exactly: 128-bit integer
// arithmetic for the common magnitudes, std::to_chars for the rest), then
// cut to 15 with the 16th digit rounding half up; a carry past the first
// digit gives 1.00000000000000 and the next exponent. Zero has exponent
// +0000. Infinities are "+Inf"/"-Inf" and every NaN "Nan", right-aligned.
// Formatting never fails.

inline constexpr int kSignalLineWidth = 23;

// Writes exactly kSignalLineWidth characters to `out`, without line end.
void FormatSignalLine(double value, char* out);
