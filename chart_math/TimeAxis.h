#pragma once

// A sample axis read as time, for a signal with a sample rate: the unit that
// fits the stretch on show, and the spacing of its ticks in that unit. The
// keys stay sample positions; only the labels read seconds.

#include <string>

struct TTimeUnit {
    const char* Name;  // "µs", "ms", "s", "min" (UTF-8)
    double Seconds;    // the length of one unit in seconds
};

// The unit for a view `spanSeconds` wide: µs below 1 ms, ms below 1 s, s
// below 5 min, min from there on; a span that is zero, negative or not finite
// reads in s.
TTimeUnit TimeUnitFor(double spanSeconds);

// The step between ticks, in units, for a view `spanUnits` wide that should
// carry about `wantedIntervals` intervals: 1, 2 or 5 times a power of ten,
// the one nearest to spanUnits / wantedIntervals (in ratio); 1 for a span
// that is zero, negative or not finite.
double TimeTickStep(double spanUnits, int wantedIntervals);

// `seconds` in `unit`, in the shortest form with at most `digits`
// significant digits ("12.5", "0.001", "-3"); a value within 1e-9 of a step
// of the unit's numbers from zero reads as 0, so a tick at zero never says
// "-0" or "1e-17".
std::string TimeText(double seconds, TTimeUnit unit, int digits = 6);
