#pragma once

// Converting one token of a signal file to a double.
//
// A number is, from the token's first byte to its last: an optional sign,
// digits, optionally a point and digits, optionally E or e with an optional
// sign and at least one digit. A mantissa with no digits is zero (negative
// zero after a minus). The value is correctly rounded to nearest-even by
// std::from_chars (exact and fast in libstdc++). A value beyond the largest
// double is an overflow, a value below the smallest subnormal becomes zero
// with its sign. No locale is consulted.

enum class TScanOutcome {
    Number,
    NotANumber,
    Overflow,
};

struct TScannedNumber {
    TScanOutcome Outcome;
    double Value;     // meaningful for Number
    const char* End;  // for Number: the first byte after the token
};

// The token starts at `first`, which is a byte above 0x20, and ends before
// the first byte at or below 0x20 or at `last`, whichever comes first; the
// caller sets `last` at most 64 bytes on (a longer run is cut there).
TScannedNumber ScanSignalNumber(const char* first, const char* last);
