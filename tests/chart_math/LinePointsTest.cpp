// The points of a chart line: block extremes against reading every point,
// the index searches against the standard binary searches, and sampling
// against the chart library's per-point algorithm, on axes of every kind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "chart_math/LinePoints.h"
#include "common/Failure.h"
#include "wavelet/WavUtils.h"

namespace {

TSharedVector NoisySine(std::size_t count, std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise;
    TVector values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = std::sin(static_cast<double>(i) * 3e-4) * 100 + noise(random) + (i % 5000 == 7 ? 40 : 0);
    return std::make_shared<const TVector>(std::move(values));
}

// A key axis mapped as the chart library maps one: `width` pixels from
// `left`, over [lower, upper], linear or logarithmic, possibly reversed.
class TTestAxis : public TKeyAxisPixels {
public:
    TTestAxis(double lower, double upper, int width, bool reversed = false, bool logarithmic = false)
        : Lower(lower), Upper(upper), Width(width), Reversed(reversed), Logarithmic(logarithmic)
    {
    }
    double ToPixel(double key) const override
    {
        if (Logarithmic) {
            const double fraction = std::log(key / Lower) / std::log(Upper / Lower);
            return Reversed ? kLeft + Width - fraction * Width : fraction * Width + kLeft;
        }
        return Reversed ? (Upper - key) / (Upper - Lower) * Width + kLeft
                        : (key - Lower) / (Upper - Lower) * Width + kLeft;
    }
    double ToKey(double pixel) const override
    {
        const double fraction = (pixel - kLeft) / static_cast<double>(Width);
        if (Logarithmic)
            return std::pow(Upper / Lower, Reversed ? 1 - fraction : fraction) * Lower;
        return Reversed ? -fraction * (Upper - Lower) + Upper : fraction * (Upper - Lower) + Lower;
    }
    int Orientation() const override { return Reversed ? -1 : 1; }
    bool VariableStep() const override { return Logarithmic; }

private:
    static constexpr double kLeft = 57;
    double Lower, Upper;
    int Width;
    bool Reversed, Logarithmic;
};

// The points a chart would hold explicitly: value i times the factor at key i,
// or at `placement`'s position of i, sorted by key as the chart sorts them.
std::vector<TLinePoint> ExplicitPoints(const TVector& values, double factor, const TLevelPlacement* placement = nullptr)
{
    std::vector<TLinePoint> points;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double key = placement ? placement->Position(static_cast<double>(i)) : static_cast<double>(i);
        points.push_back({key, values[i] * factor});
    }
    std::stable_sort(points.begin(), points.end(),
                     [](const TLinePoint& a, const TLinePoint& b) { return a.Key < b.Key; });
    return points;
}

// The chart library's adaptive sampling as it reads explicit points, one at a
// time (its graph's getOptimizedLineData), for comparison.
std::vector<TLinePoint> SampledPointByPoint(const std::vector<TLinePoint>& points, std::size_t begin, std::size_t end,
                                            const TKeyAxisPixels& axis)
{
    std::vector<TLinePoint> out;
    const auto key = [&](std::size_t i) { return points[i].Key; };
    const auto value = [&](std::size_t i) { return points[i].Value; };
    const double keyPixelSpan = std::abs(axis.ToPixel(key(begin)) - axis.ToPixel(key(end - 1)));
    int maxCount = std::numeric_limits<int>::max();
    if (2 * keyPixelSpan + 2 < static_cast<double>(std::numeric_limits<int>::max()))
        maxCount = int(2 * keyPixelSpan + 2);
    if (int(end - begin) < maxCount) {
        for (std::size_t i = begin; i < end; ++i)
            out.push_back(points[i]);
        return out;
    }
    std::size_t it = begin;
    double minValue = value(it);
    double maxValue = minValue;
    std::size_t intervalFirst = it;
    const int reversedFactor = axis.Orientation();
    const int reversedRound = reversedFactor == -1 ? 1 : 0;
    double startKey = axis.ToKey(int(axis.ToPixel(key(begin)) + reversedRound));
    double lastIntervalEndKey = startKey;
    double epsilon = std::abs(startKey - axis.ToKey(axis.ToPixel(startKey) + 1.0 * reversedFactor));
    int intervalCount = 1;
    for (++it; it != end; ++it) {
        if (key(it) < startKey + epsilon) {
            if (value(it) < minValue)
                minValue = value(it);
            else if (value(it) > maxValue)
                maxValue = value(it);
            ++intervalCount;
            continue;
        }
        if (intervalCount >= 2) {
            if (lastIntervalEndKey < startKey - epsilon)
                out.push_back({startKey + epsilon * 0.2, value(intervalFirst)});
            out.push_back({startKey + epsilon * 0.25, minValue});
            out.push_back({startKey + epsilon * 0.75, maxValue});
            if (key(it) > startKey + epsilon * 2)
                out.push_back({startKey + epsilon * 0.8, value(it - 1)});
        } else {
            out.push_back({key(intervalFirst), value(intervalFirst)});
        }
        lastIntervalEndKey = key(it - 1);
        minValue = maxValue = value(it);
        intervalFirst = it;
        startKey = axis.ToKey(int(axis.ToPixel(key(it)) + reversedRound));
        if (axis.VariableStep())
            epsilon = std::abs(startKey - axis.ToKey(axis.ToPixel(startKey) + 1.0 * reversedFactor));
        intervalCount = 1;
    }
    if (intervalCount >= 2) {
        if (lastIntervalEndKey < startKey - epsilon)
            out.push_back({startKey + epsilon * 0.2, value(intervalFirst)});
        out.push_back({startKey + epsilon * 0.25, minValue});
        out.push_back({startKey + epsilon * 0.75, maxValue});
    } else {
        out.push_back({key(intervalFirst), value(intervalFirst)});
    }
    return out;
}

// Sampling [begin, end) of `line` must give exactly what the point-by-point
// algorithm gives for the same explicit points.
void ExpectSampledAsPointByPoint(const TLinePoints& line, const std::vector<TLinePoint>& points, std::size_t begin,
                                 std::size_t end, const TKeyAxisPixels& axis)
{
    const std::vector<TLinePoint> expected = SampledPointByPoint(points, begin, end, axis);
    std::vector<TLinePoint> sampled;
    line.Sample(begin, end, axis, sampled);
    ASSERT_EQ(sampled.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_EQ(sampled[i].Key, expected[i].Key) << "point " << i;
        ASSERT_EQ(sampled[i].Value, expected[i].Value) << "point " << i;
    }
}

TEST(LinePointsTest, SharesTheValuesAndScalesEachOnce)
{
    const TSharedVector values = std::make_shared<const TVector>(TVector{1.0, -3.0, 0.1, 1e308});
    const TLinePoints line(values, 0.7071067811865476);
    EXPECT_EQ(line.SharedValues().get(), values.get());
    ASSERT_EQ(line.Count(), 4u);
    for (std::size_t i = 0; i < line.Count(); ++i)
        EXPECT_EQ(line.Value(i), (*values)[i] * 0.7071067811865476);

    const TLinePoints none(nullptr, 1.0);
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_EQ(none.FindBegin(0, true), 0u);
    EXPECT_EQ(none.FindEnd(0, true), 0u);
}

TEST(LinePointsTest, ExtremesEqualReadingEveryPoint)
{
    constexpr std::size_t B = TLinePoints::kBlock;
    const std::size_t count = 9 * B + 17;
    const TLinePoints line(NoisySine(count, 5), 0.5);
    struct TStretch {
        std::size_t First, Last;
    };
    std::vector<TStretch> stretches{{0, 0},         {0, count - 1}, {B - 1, B},         {B, 2 * B - 1},
                                    {B - 1, 2 * B}, {3, 3 * B + 5}, {8 * B, count - 1}, {count - 1, count - 1}};
    std::mt19937_64 random(11);
    for (int k = 0; k < 200; ++k) {
        std::size_t a = random() % count, b = random() % count;
        stretches.push_back({std::min(a, b), std::max(a, b)});
    }
    for (const TStretch& s : stretches) {
        std::vector<double> points;
        for (std::size_t i = s.First; i <= s.Last; ++i)
            points.push_back(line.Value(i));
        const auto [low, high] = std::minmax_element(points.begin(), points.end());
        EXPECT_EQ(line.Extremes(s.First, s.Last), std::make_pair(*low, *high)) << s.First << ".." << s.Last;
    }
}

// A residual near the largest doubles holds infinities: they are gaps, never
// extremes, wherever they fall in a block (its first value seeds the block's
// extremes) and when a whole block holds nothing finite.
TEST(LinePointsTest, ValuesThatAreNotFiniteAreGapsNotExtremes)
{
    constexpr std::size_t B = TLinePoints::kBlock;
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    TVector values = *NoisySine(5 * B + 9, 7);
    values[0] = inf;
    values[B] = nan;
    values[B + 3] = -inf;
    for (std::size_t i = 2 * B; i < 3 * B; ++i)
        values[i] = i % 2 == 0 ? inf : nan;
    values[4 * B + 1] = -inf;
    const TLinePoints line(std::make_shared<const TVector>(values), 0.5);

    const auto finiteExtremes = [&](std::size_t first, std::size_t last) {
        std::pair<double, double> extremes{inf, -inf};
        for (std::size_t i = first; i <= last; ++i)
            if (std::isfinite(line.Value(i)))
                extremes = {std::min(extremes.first, line.Value(i)), std::max(extremes.second, line.Value(i))};
        return extremes;
    };
    for (const auto& [first, last] : std::vector<std::pair<std::size_t, std::size_t>>{{0, values.size() - 1},
                                                                                      {0, 0},
                                                                                      {0, B},
                                                                                      {B, B + 3},
                                                                                      {B - 5, 3 * B + 2},
                                                                                      {2 * B, 3 * B - 1},
                                                                                      {4 * B, 4 * B + 1}})
        EXPECT_EQ(line.Extremes(first, last), finiteExtremes(first, last)) << first << ".." << last;
    EXPECT_EQ(line.Extremes(2 * B + 4, 2 * B + 9), std::make_pair(inf, -inf));

    // Point by point and in clusters: each value not finite, and each
    // column with nothing finite, is NaN; nothing infinite is drawn.
    for (const int width : {4000, 40}) {
        std::vector<TLinePoint> sampled;
        line.Sample(0, line.Count(), TTestAxis(0, static_cast<double>(line.Count() - 1), width), sampled);
        bool gap = false;
        for (const TLinePoint& point : sampled) {
            EXPECT_FALSE(std::isinf(point.Value));
            gap = gap || std::isnan(point.Value);
            if (width == 4000) {
                EXPECT_EQ(std::isnan(point.Value), !std::isfinite(line.Value(static_cast<std::size_t>(point.Key))));
            }
        }
        EXPECT_TRUE(gap) << width;
    }
}

TEST(LinePointsTest, SearchesAgreeWithBinarySearchOverTheKeys)
{
    const std::size_t count = 10;
    const TLinePoints line(NoisySine(count, 1), 1.0);
    std::vector<double> keys(count);
    for (std::size_t i = 0; i < count; ++i)
        keys[i] = static_cast<double>(i);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (double key : {-1e300, -1.0, -0.5, 0.0, 0.25, 1.0, 4.5, 8.999, 9.0, 9.5, 10.0, 1e300, nan}) {
        const auto lower = static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
        const auto upper = static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), key) - keys.begin());
        EXPECT_EQ(line.FindBegin(key, false), lower) << key;
        EXPECT_EQ(line.FindEnd(key, false), upper) << key;
        // Expanded: one point more on the outside, where there is one.
        EXPECT_EQ(line.FindBegin(key, true), lower == 0 ? 0 : lower - 1) << key;
        EXPECT_EQ(line.FindEnd(key, true), upper == count ? count : upper + 1) << key;
    }
}

TEST(LinePointsTest, CountsThePointsWhoseKeysLieInARange)
{
    // Index keys 0 .. 9; a placed line of one point (order 1, level 9 of 16
    // samples); a placed line whose positions wrap past the signal's end.
    const TLinePoints indexed(NoisySine(10, 1), 1.0);
    const TLinePoints single(NoisySine(1, 2), 1.0,
                             TKeyLayout(TLevelPlacement::Aligned(1, 9, TLevelComponent::Details, 16), 1));
    const TLevelPlacement wrapping = TLevelPlacement::Aligned(4, 3, TLevelComponent::Details, 100);
    const TLinePoints wrapped(NoisySine(13, 3), 1.0, TKeyLayout(wrapping, 13));
    ASSERT_GT(wrapped.Layout().Rotation(), 0u);
    for (const TLinePoints* line : {&indexed, &single, &wrapped}) {
        const double first = line->Key(0);
        const double last = line->Key(line->Count() - 1);
        const double middle = (first + last) / 2;
        for (const auto& [lower, upper] : std::vector<std::pair<double, double>>{{first, last},
                                                                                 {first - 1, last + 1},
                                                                                 {first, first},
                                                                                 {middle, last},
                                                                                 {first + 0.25, middle},
                                                                                 {last + 0.5, last + 9},
                                                                                 {first - 9, first - 0.5},
                                                                                 {last, first - 1}}) {
            std::size_t expected = 0;
            for (std::size_t j = 0; j < line->Count(); ++j)
                expected += lower <= line->Key(j) && line->Key(j) <= upper ? 1 : 0;
            EXPECT_EQ(line->CountInKeys(lower, upper), expected)
                << line->Count() << " points, " << lower << ".." << upper;
        }
    }
}

// Whether a line marks its points: fewer points in view than one per 8
// pixels along the key axis.
struct TMarkingCase {
    const char* Name;
    std::size_t PointsInView;
    double AxisPixels;
    bool Marked;
};

class PointMarkingTest : public ::testing::TestWithParam<TMarkingCase> {};

TEST_P(PointMarkingTest, MarksSparsePointsOnly)
{
    const TMarkingCase& c = GetParam();
    EXPECT_EQ(MarksEachPoint(c.PointsInView, c.AxisPixels), c.Marked);
}

INSTANTIATE_TEST_SUITE_P(
    PointsAndPixels, PointMarkingTest,
    ::testing::Values(TMarkingCase{"one_point_in_a_wide_plot", 1, 450, true},
                      TMarkingCase{"one_point_per_9_pixels", 50, 450, true},
                      TMarkingCase{"one_point_per_8_pixels", 56, 448, false},
                      TMarkingCase{"just_denser_than_one_per_8_pixels", 57, 450, false},
                      TMarkingCase{"a_dense_line", 1'000'000, 450, false},
                      TMarkingCase{"a_few_points_zoomed_far_in", 3, 30, true},
                      TMarkingCase{"no_point_in_view", 0, 450, false}, TMarkingCase{"plot_not_laid_out", 1, 0, false},
                      TMarkingCase{"plot_narrower_than_a_mark", 1, 7.5, false},
                      TMarkingCase{"extent_not_a_number", 1, std::numeric_limits<double>::quiet_NaN(), false}),
    [](const ::testing::TestParamInfo<TMarkingCase>& info) { return std::string(info.param.Name); });

struct TSamplingCase {
    std::string Name;
    std::size_t Count;
    int Width;
    double ViewFrom, ViewTo;  // as fractions of the keys
    bool Reversed = false;
    bool Logarithmic = false;
};

class LineSamplingTest : public ::testing::TestWithParam<TSamplingCase> {};

TEST_P(LineSamplingTest, SamplesAsThePointByPointAlgorithm)
{
    const TSamplingCase& c = GetParam();
    const TSharedVector values = NoisySine(c.Count, c.Count);
    const TLinePoints line(values, 0.7071067811865476);
    const double n = static_cast<double>(c.Count);
    const TTestAxis axis(c.ViewFrom * n, c.ViewTo * n, c.Width, c.Reversed, c.Logarithmic);
    const std::size_t begin = line.FindBegin(c.ViewFrom * n, true);
    const std::size_t end = line.FindEnd(c.ViewTo * n, true);
    ASSERT_LT(begin, end);

    ExpectSampledAsPointByPoint(line, ExplicitPoints(*values, 0.7071067811865476), begin, end, axis);
    // With more points than pixels the clusters are reached.
    std::vector<TLinePoint> sampled;
    line.Sample(begin, end, axis, sampled);
    EXPECT_EQ(sampled.size() < end - begin, c.Count > static_cast<std::size_t>(c.Width));
}

INSTANTIATE_TEST_SUITE_P(
    Views, LineSamplingTest,
    ::testing::Values(TSamplingCase{"FewerPointsThanPixels", 300, 600, 0, 1},
                      TSamplingCase{"BlockEdges", 4 * TLinePoints::kBlock + 1, 97, 0, 1},
                      TSamplingCase{"WholeLine", 200003, 640, 0, 1}, TSamplingCase{"ZoomedIn", 200003, 640, 0.4, 0.41},
                      TSamplingCase{"PastTheEnd", 200003, 640, 0.9, 1.1},
                      TSamplingCase{"BeforeTheStart", 200003, 640, -0.01, 0.02},
                      TSamplingCase{"NarrowChart", 50000, 13, 0, 1}, TSamplingCase{"OnePixel", 50000, 1, 0.3, 0.7},
                      TSamplingCase{"AboutTwoPointsPerPixel", 1283, 640, 0, 1},
                      TSamplingCase{"ReversedAxis", 200003, 640, 0.1, 0.9, true},
                      TSamplingCase{"LogarithmicAxis", 200003, 640, 0.001, 1, false, true},
                      TSamplingCase{"ReversedLogarithmicAxis", 200003, 500, 0.01, 0.5, true, true}),
    [](const ::testing::TestParamInfo<TSamplingCase>& info) { return info.param.Name; });

// Lines placed at a level's sample positions, against the same points held
// explicitly and sorted by key: orders whose delays differ, every level from
// 1 to 9, lengths that halve evenly, unevenly, down to one coefficient, and
// one long enough for whole blocks and dense clusters.
struct TPlacedCase {
    std::int32_t Order;
    std::int32_t Level;
    std::size_t Length;
    TLevelComponent Component;
};

std::vector<TPlacedCase> PlacedCases()
{
    std::vector<TPlacedCase> cases;
    for (const std::int32_t order : {1, 4, 10})
        for (std::int32_t level = 1; level <= 9; ++level)
            for (const std::size_t length : {1024u, 1000u, 999u, 7u, 1u, 200003u})
                cases.push_back({order, level, length, TLevelComponent::Details});
    for (std::int32_t level = 1; level <= 9; level += 4)
        cases.push_back({7, level, 200003u, TLevelComponent::Approximation});
    return cases;
}

std::string PlacedCaseName(const ::testing::TestParamInfo<TPlacedCase>& info)
{
    const TPlacedCase& c = info.param;
    return "order" + std::to_string(c.Order) + "_level" + std::to_string(c.Level) + "_n" + std::to_string(c.Length) +
           (c.Component == TLevelComponent::Details ? "_details" : "_approximation");
}

class PlacedLineTest : public ::testing::TestWithParam<TPlacedCase> {
protected:
    static constexpr double kFactor = 0.7071067811865476;
    const TPlacedCase& Case = GetParam();
    const double Length = static_cast<double>(Case.Length);
    const std::size_t Count = (Case.Length + (std::size_t{1} << Case.Level) - 1) >> Case.Level;
    const TLevelPlacement Placement = TLevelPlacement::Aligned(Case.Order, Case.Level, Case.Component, Case.Length);
    const TSharedVector Values = NoisySine(Count, Count + static_cast<std::uint64_t>(Case.Order));
    const TLinePoints Line{Values, kFactor, TKeyLayout(Placement, Count)};
    const std::vector<TLinePoint> Points = ExplicitPoints(*Values, kFactor, &Placement);
};

TEST_P(PlacedLineTest, DrawnPointsAreTheValuesInOrderOfPosition)
{
    ASSERT_EQ(Line.Count(), Count);
    const std::size_t r = Line.Layout().Rotation();
    ASSERT_LT(r, std::max<std::size_t>(Count, 1));
    for (std::size_t j = 0; j < Count; ++j) {
        const std::size_t i = Line.ValueIndex(j);
        ASSERT_EQ(i, (j + r) % Count) << "drawn point " << j;
        // The very double the placement gives, not one equal within rounding.
        const double key = Line.Key(j);
        const double position = Placement.Position(static_cast<double>(i));
        ASSERT_EQ(std::memcmp(&key, &position, sizeof key), 0) << "drawn point " << j;
        ASSERT_EQ(key, Points[j].Key) << "drawn point " << j;
        ASSERT_EQ(Line.Value(j), Points[j].Value) << "drawn point " << j;
        ASSERT_TRUE(j == 0 || Line.Key(j - 1) < key) << "drawn point " << j;
        ASSERT_GE(key, 0.0);
        ASSERT_LT(key, Length);
    }
}

TEST_P(PlacedLineTest, SearchesAgreeWithBinarySearchOverTheKeys)
{
    std::vector<double> keys;
    for (const TLinePoint& point : Points)
        keys.push_back(point.Key);
    const double inf = std::numeric_limits<double>::infinity();
    std::vector<double> probes{-inf, -1.0, -0.0, 0.0, 0.5, Length - 1, Length, 1e300, inf, Placement.Position(0)};
    for (std::size_t j = 0; j < keys.size(); ++j) {
        probes.push_back(keys[j]);
        probes.push_back(std::nextafter(keys[j], -inf));
        probes.push_back(std::nextafter(keys[j], inf));
        if (j + 1 < keys.size())
            probes.push_back((keys[j] + keys[j + 1]) / 2);
    }
    for (const double key : probes) {
        const auto lower = static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), key) - keys.begin());
        const auto upper = static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), key) - keys.begin());
        ASSERT_EQ(Line.FindBegin(key, false), lower) << key;
        ASSERT_EQ(Line.FindEnd(key, false), upper) << key;
        ASSERT_EQ(Line.FindBegin(key, true), lower == 0 ? 0 : lower - 1) << key;
        ASSERT_EQ(Line.FindEnd(key, true), upper == Count ? Count : upper + 1) << key;
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(Line.FindBegin(nan, false), 0u);
    EXPECT_EQ(Line.FindEnd(nan, false), Count);
}

TEST_P(PlacedLineTest, ExtremesEqualReadingEveryDrawnPoint)
{
    if (Count == 0)
        return;
    // The whole line, each side of the seam, stretches across it, and random ones.
    const std::size_t seam = Count - Line.Layout().Rotation();
    const std::size_t B = TLinePoints::kBlock;
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{0, Count - 1}, {0, 0}, {Count - 1, Count - 1}};
    if (seam < Count)
        stretches.insert(stretches.end(), {{0, seam - 1},
                                           {seam, Count - 1},
                                           {seam - 1, seam},
                                           {seam - std::min(seam, 3 * B + 1), std::min(Count - 1, seam + 2 * B + 5)}});
    std::mt19937_64 random(Count);
    for (int k = 0; k < 50; ++k) {
        const std::size_t a = random() % Count, b = random() % Count;
        stretches.emplace_back(std::min(a, b), std::max(a, b));
    }
    for (const auto& [first, last] : stretches) {
        const auto [low, high] = std::minmax_element(
            Points.begin() + static_cast<std::ptrdiff_t>(first), Points.begin() + static_cast<std::ptrdiff_t>(last) + 1,
            [](const TLinePoint& a, const TLinePoint& b) { return a.Value < b.Value; });
        ASSERT_EQ(Line.Extremes(first, last), std::make_pair(low->Value, high->Value)) << first << ".." << last;
    }
}

TEST_P(PlacedLineTest, SamplesAsThePointByPointAlgorithm)
{
    // Views as fractions of the signal's length; the seam is where value 0 sits.
    const double seam = Placement.Position(0) / Length;
    struct TView {
        double From, To;
        int Width;
        bool Reversed;
    };
    const std::vector<TView> views{
        {0, 1, 640, false},                     // whole signal
        {0, 1, 13, false},                      // narrow chart, dense clusters
        {0.4, 0.43, 640, false},                // zoomed in
        {seam - 0.02, seam + 0.02, 97, false},  // straddling the seam
        {0.5, 0.501, 640, false},               // fewer than two points per pixel
        {0.1, 0.9, 500, true},                  // reversed axis
    };
    for (const TView& view : views) {
        const TTestAxis axis(view.From * Length, view.To * Length, view.Width, view.Reversed);
        const std::size_t begin = Line.FindBegin(view.From * Length, true);
        const std::size_t end = Line.FindEnd(view.To * Length, true);
        if (begin >= end)
            continue;
        SCOPED_TRACE("view " + std::to_string(view.From) + ".." + std::to_string(view.To));
        ExpectSampledAsPointByPoint(Line, Points, begin, end, axis);
    }
}

INSTANTIATE_TEST_SUITE_P(OrdersLevelsAndLengths, PlacedLineTest, ::testing::ValuesIn(PlacedCases()), PlacedCaseName);

TEST(KeyLayoutTest, LevelZeroPlacesEveryValueAtItsIndex)
{
    const std::size_t count = 1000;
    const TKeyLayout placed(TLevelPlacement::Unaligned(0, count), count);
    const TKeyLayout indices = TKeyLayout::Indices(count);
    EXPECT_EQ(placed.Rotation(), 0u);
    for (std::size_t j = 0; j < count; ++j) {
        ASSERT_EQ(placed.Key(j), indices.Key(j));
        ASSERT_EQ(placed.ValueIndex(j), j);
    }
}

TEST(KeyLayoutTest, RefusesCountsThatDoNotFitTheSignal)
{
    // Level 3 of 100 samples has 13 coefficients: 8 * 13 would pass the end.
    const TLevelPlacement placement = TLevelPlacement::Aligned(2, 3, TLevelComponent::Details, 100);
    EXPECT_NO_THROW(TKeyLayout(placement, 13));
    EXPECT_THROW(TKeyLayout(placement, 14), Failure);
    EXPECT_NO_THROW(TKeyLayout(TLevelPlacement::Unaligned(-1, 100), 1));
    EXPECT_THROW(TKeyLayout(TLevelPlacement::Unaligned(-1, 100), 2), Failure);
    EXPECT_THROW(TKeyLayout(TLevelPlacement::Unaligned(0, 0), 2), Failure);
    // The layout must be made for the line's values.
    const TSharedVector values = NoisySine(13, 1);
    EXPECT_THROW(TLinePoints(values, 1.0, TKeyLayout(placement, 12)), Failure);
    EXPECT_THROW(TLinePoints(values, 1.0, TKeyLayout::Indices(14)), Failure);
    EXPECT_NO_THROW(TLinePoints(nullptr, 1.0, TKeyLayout(placement, 0)));
}

// An extension mode's level is one increasing run of positions from before
// sample 0 to past the end, more of them than the signal's share: drawn in
// index order, and searched as a binary search over the keys would.
TEST(KeyLayoutTest, AnExtensionModesLevelIsOneRunFromBeforeTheSignalToPastIt)
{
    const std::size_t length = 50;
    const std::size_t taps = FilterFor(TWaveletFamily::Daubechies, 10).size();
    const std::size_t count = LevelLength(LevelLength(length, taps, TBoundaryMode::Zero), taps, TBoundaryMode::Zero);
    const TLevelPlacement placement = TLevelPlacement::Aligned(TWaveletFamily::Daubechies, 10, 2,
                                                               TLevelComponent::Details, length, TBoundaryMode::Zero);
    ASSERT_GT(placement.Stride() * static_cast<double>(count - 1), static_cast<double>(length));
    const TLinePoints line(NoisySine(count, 3), 1.0, TKeyLayout(placement, count));
    EXPECT_EQ(line.Layout().Rotation(), 0u);
    std::vector<double> keys;
    for (std::size_t j = 0; j < count; ++j) {
        ASSERT_EQ(line.ValueIndex(j), j);
        ASSERT_EQ(line.Key(j), placement.Position(static_cast<double>(j)));
        ASSERT_TRUE(j == 0 || keys.back() < line.Key(j));
        keys.push_back(line.Key(j));
    }
    EXPECT_LT(keys.front(), 0.0);
    EXPECT_GT(keys.back(), static_cast<double>(length));
    for (const double probe :
         {-1e300, keys.front() - 0.5, keys.front(), -1.0, 0.0, 7.25, keys[5], keys.back(), keys.back() + 1, 1e300}) {
        EXPECT_EQ(line.FindBegin(probe, false),
                  static_cast<std::size_t>(std::lower_bound(keys.begin(), keys.end(), probe) - keys.begin()))
            << probe;
        EXPECT_EQ(line.FindEnd(probe, false),
                  static_cast<std::size_t>(std::upper_bound(keys.begin(), keys.end(), probe) - keys.begin()))
            << probe;
    }
}

struct TScaleCase {
    double Magnitude;
    int Exponent;
    const char* AxisText;
};

class ValueScaleTest : public ::testing::TestWithParam<TScaleCase> {};

TEST_P(ValueScaleTest, ExponentIsThatOfTheShortestDecimalForm)
{
    const TScaleCase& c = GetParam();
    const TValueScale scale = TValueScale::ForMagnitude(c.Magnitude);
    EXPECT_EQ(scale.DecimalExponent(), c.Exponent);
    EXPECT_EQ(scale.AxisText(), c.AxisText);
    // Drawn values lie within +-10, keep their sign, and keep their order.
    for (double sign : {1.0, -1.0}) {
        const double drawn = scale.ToPlot(sign * c.Magnitude);
        EXPECT_GE(std::abs(drawn), 1.0) << c.Magnitude;
        EXPECT_LT(std::abs(drawn), 10.0) << c.Magnitude;
        EXPECT_EQ(std::signbit(drawn), sign < 0);
    }
    EXPECT_LE(scale.ToPlot(std::nextafter(c.Magnitude, 0.0)), scale.ToPlot(c.Magnitude));
}

INSTANTIATE_TEST_SUITE_P(Magnitudes, ValueScaleTest,
                         ::testing::Values(TScaleCase{1.0, 0, ""}, TScaleCase{9.5, 0, ""},
                                           TScaleCase{1e300, 300, "×1e300"}, TScaleCase{1e251, 251, "×1e251"},
                                           TScaleCase{9.99e-301, -301, "×1e-301"}, TScaleCase{1e-300, -300, "×1e-300"},
                                           TScaleCase{std::numeric_limits<double>::max(), 308, "×1e308"},
                                           TScaleCase{std::numeric_limits<double>::denorm_min(), -324, "×1e-324"}));

TEST(ValueScaleTest, NoExponentDrawsEveryValueAsItIs)
{
    const TValueScale none;
    for (double value : {0.0, -0.0, 1e-300, -2.5, 1e300, std::numeric_limits<double>::denorm_min()}) {
        const double drawn = none.ToPlot(value);
        EXPECT_EQ(std::memcmp(&drawn, &value, sizeof value), 0) << value;
    }
}

}  // namespace
