#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "chart_math/TimeAxis.h"

namespace {

TEST(TimeAxis, UnitFitsTheSpanOnShow)
{
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double Span;
        std::string Name;
        double Seconds;
    } cases[] = {
        {1e-7, "\u00b5s", 1e-6}, {0.99e-3, "\u00b5s", 1e-6}, {1e-3, "ms", 1e-3}, {0.5, "ms", 1e-3}, {1.0, "s", 1},
        {299, "s", 1},           {300, "min", 60},           {7200, "min", 60},  {0, "s", 1},       {-1, "s", 1},
        {inf, "s", 1},
    };
    for (const auto& c : cases) {
        const TTimeUnit unit = TimeUnitFor(c.Span);
        EXPECT_EQ(unit.Name, c.Name) << c.Span;
        EXPECT_EQ(unit.Seconds, c.Seconds) << c.Span;
    }
}

TEST(TimeAxis, StepIsTheNearestOneTwoFive)
{
    const struct {
        double Span;
        int Wanted;
        double Step;
    } cases[] = {
        {10, 5, 2},     {30, 5, 5}, {70, 5, 10}, {0.9, 5, 0.2}, {2.77, 5, 0.5},
        {1234, 4, 200}, {0, 5, 1},  {-3, 5, 1},  {5, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(TimeTickStep(c.Span, c.Wanted), c.Step) << c.Span;
}

TEST(TimeAxis, TextReadsInTheUnitWithoutResidues)
{
    EXPECT_EQ(TimeText(0.0125, {"ms", 1e-3}), "12.5");
    EXPECT_EQ(TimeText(90, {"min", 60}), "1.5");
    EXPECT_EQ(TimeText(-3e-6, {"\u00b5s", 1e-6}), "-3");
    // 3 * (0.1 / 3) is not 0.1, nor is 1e-17 zero: ticks read cleanly.
    EXPECT_EQ(TimeText(3 * (0.1 / 3), {"s", 1}), "0.1");
    EXPECT_EQ(TimeText(1e-17, {"s", 1}), "0");
    EXPECT_EQ(TimeText(-1e-17, {"ms", 1e-3}), "0");
    EXPECT_EQ(TimeText(1.23456789, {"s", 1}, 3), "1.23");
}

}  // namespace
