#pragma once

// How the window's "Details" controls read and what they say back: the
// threshold value the user types, and the thresholds a synthesis used.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "workflow/Denoising.h"

// The word the shifts control shows for kAllShifts (and --shifts takes).
inline constexpr const char* kAllShiftsWord = "all";

// The shifts control's tooltip, "all" included.
inline constexpr const char* kShiftsToolTip =
    "Average the rebuilt signal over this many shifts of the signal (cycle spinning); "
    "all: every shift the analysis tells apart, 2^level of them";

// A rule's name as the window shows it: "Universal", "BayesShrink",
// "Value", "Minimax", "SURE", "FDR", "NeighCoeff", "BlockJS",
// "Empirical Bayes", "Wiener".
std::string RuleName(TThresholdRule rule);

// The shifts a choice averages over, as the control shows them: the count,
// or kAllShiftsWord for kAllShifts.
std::string ShiftsText(std::int32_t shifts);

// The short text for the shifts a synthesis of `signalLength` samples at
// `levels` levels was averaged over (ShiftCount of them):
//   one shift                   ""
//   a count                     "Averaged over 8 shifts"
//   all shifts                  "Averaged over all 32 shifts"
std::string ShiftsSummary(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels);

// A typed threshold value: a decimal number with the point as separator,
// optional blanks around it, positive and finite; nothing otherwise. Read
// correctly rounded, whatever the locale.
std::optional<double> ParseThresholdValue(std::string_view text);

// The short text under the rule for the thresholds of a synthesis (index
// k - 1 for level k, NaN where a level was not thresholded, infinity where
// every coefficient of a level was set to zero), in words:
//   nothing thresholded        ""
//   one threshold for all      "Threshold 0.1234"
//   thresholds per level       "Thresholds 0.05 to 0.4" (least and greatest)
//   levels zeroed entirely     "; D1 set to zero" after either, or alone
//                              ("D1 and D2 set to zero", "D1, D3 and D4 ...")
// Numbers have 4 significant digits; the tooltip has them all.
std::string ThresholdSummary(const std::vector<double>& thresholds);

// One line per thresholded level, deepest first: "D3: t = 0.123456789…",
// the shortest form that reads back to the same double, or "every
// coefficient set to 0" for an infinite threshold.
std::string ThresholdDetails(const std::vector<double>& thresholds);
