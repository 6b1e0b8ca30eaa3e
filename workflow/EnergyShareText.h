#pragma once

// How one component's share of the energy reads in the window's energy table.

#include <string>

// The share as text with two decimals, "12.34 %", rounded to nearest (ties to
// even on the exact binary value), independent of the locale. Two decimals
// show the small shares of the fine details of a smooth signal, which are
// often well under 1 %, while "100.00 %" still fits a narrow column; more
// would only show the rounding of the sums. A share above 0 that would read
// "0.00 %" reads "< 0.01 %", so a component that holds any energy never looks
// empty; a share that is not a number reads "-".
std::string EnergyShareText(double percent);

// The filled fraction of a share's bar: percent / 100 clamped to [0, 1] (a
// share may exceed 100 slightly after padding), 0 for a share that is not a
// number.
double EnergyShareBarFraction(double percent);
