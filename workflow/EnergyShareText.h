#pragma once

// How the components' shares of the energy read in the window's energy table:
// the share, the component's name with its mark, and the tooltips that say
// what the shares are and why a marked one is no part of the signal's energy.

#include <string>
#include <vector>

#include "workflow/LevelEnergy.h"

// The share as text with two decimals, "12.34 %", rounded to nearest (ties to
// even on the exact binary value), independent of the locale. Two decimals
// show the small shares of the fine details of a smooth signal, which are
// often well under 1 %, while "100.00 %" still fits a narrow column; more
// would only show the rounding of the sums. A share above 0 that would read
// "0.00 %" reads "< 0.01 %", so a component that holds any energy never looks
// empty; a share that is not a number reads "-".
std::string EnergyShareText(double percent);

// The filled fraction of a share's bar: percent / 100 clamped to [0, 1] (a
// share may exceed 100 after padding), 0 for a share that is not a number.
double EnergyShareBarFraction(double percent);

// A component's band as the table's band column shows it: each end to three
// significant digits (rounded to nearest, ties to even on the exact binary
// value), in the unit that keeps the upper end under 1000: Hz, kHz, MHz or
// GHz ("0\u201343.1 Hz", "0.689\u20131.38 kHz", "12\u201324 kHz"). An end the
// digits hold exactly drops its trailing zeros; a rounded one keeps them, so
// 11.025 kHz reads "11.0", not "11". Ends too far from 1 for the units
// (under 1e-4 Hz, a thousand GHz or more) read with an exponent.
std::string EnergyBandText(const TFrequencyBand& band);

// The component's name, followed by "*" when padding inflated its share.
std::string EnergyComponentText(const TEnergyShare& share);

// What the table as a whole says about `shares` (as EnergyShares gives
// them): what a share is, and what they add up to: 100 % when none is
// inflated by padding, else their actual sum and why, and nothing of the
// kind for a signal without energy (every share 0). Padded samples that hold
// too little energy to move the sum off 100.00 % inflate nothing that shows:
// the shares then add up to 100 % as for an even split, and the marked ones
// are said to hold padding all the same. In an extension mode (the shares'
// Mode) the tooltip says what they add up to and why: EnergyModeNote, and
// that periodization gives a true split.
std::string EnergySharesToolTip(const std::vector<TEnergyShare>& shares);

// For shares of an extension mode with energy: "The shares add up to
// 100.37 %: in symmetric mode the coefficients include the extension." (the
// sum as EnergyShareText writes it, the mode's word); empty in periodization,
// whose shares the padding's marks explain, and for a signal without energy.
std::string EnergyModeNote(const std::vector<TEnergyShare>& shares);

// The tooltip of one row: the table's, and for an inflated share a first
// paragraph saying which padding it holds.
std::string EnergyShareToolTip(const TEnergyShare& share, const std::vector<TEnergyShare>& shares);
