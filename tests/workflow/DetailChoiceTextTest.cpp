/*
 * Checks the texts made from a denoising choice and the reading of typed thresholds. Each test
 * walks a table and compares whole strings or values, so a change in wording, digits or order
 * fails. One vector of per-level thresholds, D1 at index 0, feeds both the short summary and the
 * line-by-line details.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "workflow/DetailChoiceText.h"

namespace {

// NaN marks a level without a threshold, which both texts leave out. It never equals itself, so ==
// cannot find it.
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
// Infinity marks a level set wholly to 0. It is named apart and stays out of the summary's range.
constexpr double kAllZeroed = std::numeric_limits<double>::infinity();

TEST(ThresholdValue, TakesPositiveFiniteDecimalsOnly)
{
    struct TCase {
        const char* Text;
        std::optional<double> Value;
    };
    // The whole text must be one number: outer blanks and a single plus pass, a decimal comma or
    // trailing text does not. 1e999 overflows a double and is refused like inf.
    const TCase cases[] = {
        {"0.05", 0.05},          {" 2.5e-3 ", 2.5e-3},  {"+1", 1.0},           {"0.1", 0.1},
        {"", std::nullopt},      {"0", std::nullopt},   {"-1", std::nullopt},  {"0,5", std::nullopt},
        {"1e999", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"5 x", std::nullopt},
        {"++1", std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ParseThresholdValue(c.Text), c.Value) << '"' << c.Text << '"';
}

TEST(ThresholdText, SummaryAndDetailsPerKindOfSynthesis)
{
    struct TCase {
        std::vector<double> Thresholds;
        const char* Summary;
        const char* Details;
    };
    // Summaries round to four significant digits, 0.123456789 to 0.1235, while details keep all
    // nine. Details run from the deepest level to D1, summaries name zeroed levels from D1 up.
    const TCase cases[] = {
        {{kNone, kNone}, "", ""},
        {{}, "", ""},
        // Universal: one threshold for every kept level.
        // Universal: one threshold for every kept level.
        {{0.123456789, kNone, 0.123456789}, "Threshold 0.1235", "D3: t = 0.123456789\nD1: t = 0.123456789"},
        // BayesShrink: per level, one level zeroed entirely.
        {{0.5, 0.05, kAllZeroed},
         "Thresholds 0.05 to 0.5; D3 set to zero",
         "D3: every coefficient set to 0\nD2: t = 0.05\nD1: t = 0.5"},
        {{kAllZeroed, 0.005327, 0.04},
         "Thresholds 0.005327 to 0.04; D1 set to zero",
         "D3: t = 0.04\nD2: t = 0.005327\nD1: every coefficient set to 0"},
        {{0.5, 0.05, 0.25}, "Thresholds 0.05 to 0.5", "D3: t = 0.25\nD2: t = 0.05\nD1: t = 0.5"},
        {{kAllZeroed, 0.25, kAllZeroed, kNone},
         "Threshold 0.25; D1 and D3 set to zero",
         "D3: every coefficient set to 0\nD2: t = 0.25\nD1: every coefficient set to 0"},
        {{kAllZeroed, kAllZeroed},
         "D1 and D2 set to zero",
         "D2: every coefficient set to 0\nD1: every coefficient set to 0"},
        {{kAllZeroed, kNone, kAllZeroed, kAllZeroed},
         "D1, D3 and D4 set to zero",
         "D4: every coefficient set to 0\nD3: every coefficient set to 0\nD1: every coefficient set to 0"},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(ThresholdSummary(c.Thresholds), c.Summary);
        EXPECT_EQ(ThresholdDetails(c.Thresholds), c.Details);
    }
}

TEST(ShiftsText, CountOrAll)
{
    EXPECT_EQ(ShiftsText(kAllShifts), "all");
    EXPECT_EQ(ShiftsText(16), "16");
    TDetailChoice choice;
    struct TCase {
        std::int32_t Shifts;
        std::size_t Length;
        std::size_t Levels;
        const char* Summary;
    };
    // All shifts are 2^Levels capped by the length: 5 levels give 32, but 9 would give 512, more
    // than 21 samples. One shift averages nothing, hence the empty text.
    const TCase cases[] = {
        {1, 1000, 5, ""},
        {8, 1000, 5, "Averaged over 8 shifts"},
        {kAllShifts, 1000, 5, "Averaged over all 32 shifts"},
        {kAllShifts, 21, 9, "Averaged over all 21 shifts"},  // every rotation of a short signal
        {kAllShifts, 1000, 0, ""},                           // no level: a single shift
    };
    for (const TCase& c : cases) {
        choice.Shifts = c.Shifts;
        EXPECT_EQ(ShiftsSummary(choice, c.Length, c.Levels), c.Summary) << c.Shifts << ", " << c.Length;
    }
}

}  // namespace
