// What the charts write about their values: what the read-out reads on each
// kind of chart, its label, line by line, and the threshold lines' labels,
// as exact strings.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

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

// What the read-out reads where: a chart keyed like the signal at the
// sample, a coefficient chart at the coefficient nearest to it (across the
// wrap), never past a line's end and never a second line on a coefficient
// chart; the view's width in samples only with a rate.
TEST(ChartTexts, ReadoutPointReadsTheLinesAtTheSample)
{
    using K = TReadoutChart;
    constexpr std::size_t n = 16;
    const std::vector<double> signal = {0, 0.5, 1, 1.5, 2, 2.5, 3, 3.5, 4, 4.5, 5, 5.5, 6, 6.5, 7, 7.5};
    const std::vector<double> rebuilt = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19};  // shorter: the first ten only
    const std::vector<double> level2 = {-1, -2, -3, -4};                           // at samples 0, 4, 8, 12
    const TChartKeys signalKeys = TChartKeys::ByIndex(TLevelPlacement::Unaligned(0, n));
    const TChartKeys level2Keys = TChartKeys::ByIndex(TLevelPlacement::Unaligned(2, n));
    const std::vector<double> none;

    const struct {
        const char* Name;
        K Chart;
        const TChartKeys& Keys;
        std::size_t Sample;
        const std::vector<double>& Values;
        const std::vector<double>& Second;
        double Rate;
        std::optional<double> Value;
        std::optional<double> SecondValue;
        std::size_t Coefficient;  // checked on coefficient charts
        double ViewSamples;
    } cases[] = {
        {"signal and rebuilt", K::Signal, signalKeys, 5, signal, rebuilt, 0, 2.5, 15, 0, 0},
        {"past the rebuilt line's end", K::Signal, signalKeys, 12, signal, rebuilt, 0, 6, std::nullopt, 0, 0},
        {"past every line's end", K::Signal, signalKeys, 16, signal, rebuilt, 0, std::nullopt, std::nullopt, 0, 0},
        {"no line drawn", K::Residual, signalKeys, 3, none, none, 0, std::nullopt, std::nullopt, 0, 0},
        {"component and kept part", K::Component, signalKeys, 7, signal, rebuilt, 0, 3.5, 17, 0, 0},
        {"coefficient nearest", K::Coefficients, level2Keys, 9, level2, signal, 0, -3, std::nullopt, 2, 0},
        {"coefficient across the wrap", K::Coefficients, level2Keys, 15, level2, signal, 0, -1, std::nullopt, 0, 0},
        // Keys 2 to 6 of a level-2 chart keyed by index: samples 8 to 24.
        {"with a rate", K::Coefficients, level2Keys, 9, level2, none, 360, -3, std::nullopt, 2, 16},
    };
    for (const auto& c : cases) {
        const TReadoutPoint point = ReadoutPointAt(c.Chart, c.Keys, c.Sample, c.Values, c.Second, c.Rate, 2, 6);
        EXPECT_EQ(point.Chart, c.Chart) << c.Name;
        EXPECT_EQ(point.Sample, c.Sample) << c.Name;
        EXPECT_EQ(point.Level, c.Keys.Placement().Level()) << c.Name;
        EXPECT_EQ(point.Value, c.Value) << c.Name;
        EXPECT_EQ(point.Second, c.SecondValue) << c.Name;
        if (c.Chart == K::Coefficients) {
            EXPECT_EQ(point.Coefficient, c.Coefficient) << c.Name;
        }
        EXPECT_EQ(point.SampleRate, c.Rate) << c.Name;
        EXPECT_EQ(point.ViewSamples, c.ViewSamples) << c.Name;
    }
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
