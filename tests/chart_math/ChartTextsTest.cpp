// What the charts write about their values: the read-out's label, line by
// line for every kind of chart, and the threshold lines' labels, as exact
// strings.

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "chart_math/ChartTexts.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(ChartTexts, ValuesReadBackAndOverflowIsNamed)
{
    const struct {
        double Value;
        const char* Text;
    } cases[] = {
        {0.25, "0.25"},
        {100000, "100000"},
        {1e-05, "1e-05"},
        {-0.001810193359837562, "-0.001810193359837562"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {kInf, "overflow"},
        {-kInf, "overflow"},
        {std::numeric_limits<double>::quiet_NaN(), "undefined"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChartValueText(c.Value), c.Text) << c.Value;
}

TEST(ChartTexts, LevelScaleNamesTheExponent)
{
    const struct {
        int Level;
        const char* Text;
    } cases[] = {{0, ""}, {-1, ""}, {1, "× 2^-0.5"}, {2, "× 2^-1"}, {3, "× 2^-1.5"}, {9, "× 2^-4.5"}};
    for (const auto& c : cases)
        EXPECT_EQ(LevelScaleText(c.Level), c.Text) << c.Level;
}

TEST(ChartTexts, ReadoutNamesEachNumber)
{
    using K = TReadoutChart;
    const auto point = [](K chart, std::optional<double> value, std::optional<double> second = std::nullopt) {
        TReadoutPoint p;
        p.Chart = chart;
        p.Sample = 1704;
        p.Value = value;
        p.Second = second;
        return p;
    };
    TReadoutPoint coefficient = point(K::Coefficients, -0.00512);
    coefficient.Coefficient = 213;
    coefficient.Level = 3;
    TReadoutPoint evenLevel = coefficient;
    evenLevel.Level = 2;
    TReadoutPoint timed = point(K::Signal, 0.5);
    timed.SampleRate = 360;
    timed.ViewSamples = 100;  // 0.28 s in view: milliseconds

    const struct {
        const char* Name;
        TReadoutPoint Point;
        const char* Text;
    } cases[] = {
        {"signal", point(K::Signal, 0.5), "sample 1704\nvalue 0.5"},
        {"signal and rebuilt", point(K::Signal, 0.5, 0.25), "sample 1704\nvalue 0.5\nrebuilt 0.25"},
        {"with a rate", timed, "time 4733.33333 ms\nsample 1704\nvalue 0.5"},
        {"residual", point(K::Residual, -0.125), "sample 1704\nresidual -0.125"},
        {"residual beyond the doubles", point(K::Residual, -kInf), "sample 1704\nresidual overflow"},
        {"component", point(K::Component, 2.5), "sample 1704\ncomponent 2.5"},
        {"component and kept part", point(K::Component, 2.5, 0), "sample 1704\ncomponent 2.5\nkept 0"},
        // The two numbers a level-3 chart gives, 2^1.5 apart: the drawn one
        // is the product the line draws.
        {"coefficient, odd level", coefficient,
         "sample 1704\ndrawn -0.001810193359837562 (× 2^-1.5)\ncoefficient 213 = -0.00512"},
        {"coefficient, even level", evenLevel, "sample 1704\ndrawn -0.00256 (× 2^-1)\ncoefficient 213 = -0.00512"},
        {"no value there", point(K::Coefficients, std::nullopt), "sample 1704"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReadoutText(c.Point), c.Text) << c.Name;
}

TEST(ChartTexts, ThresholdLabelsGiveTInTheCoefficientsUnits)
{
    const TThresholdLabels odd = ThresholdLabels(0.20163917, 3);
    EXPECT_EQ(odd.Upper, "t = 0.2016, drawn × 2^-1.5");
    EXPECT_EQ(odd.Lower, "-t = -0.2016");
    const TThresholdLabels even = ThresholdLabels(1234567.0, 2);
    EXPECT_EQ(even.Upper, "t = 1.235e+06, drawn × 2^-1");
    EXPECT_EQ(even.Lower, "-t = -1.235e+06");
}

}  // namespace
