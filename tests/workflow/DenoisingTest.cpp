#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "wavelet/Threads.h"
#include "workflow/Denoising.h"

namespace {

using testing::ThrowsMessage;

bool SameBits(const TVector& a, const TVector& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TVector NoisyRamp(std::size_t n, unsigned seed)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, 0.1);
    TVector x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = std::sin(6.0 * static_cast<double>(i) / static_cast<double>(n)) + noise(random);
    return x;
}

TEST(Threshold, HardKeepsOnlyWhatExceedsItAndSoftShrinksTowardZero)
{
    //                      d       hard    soft
    const double rows[][3] = {{3.0, 3.0, 1.0},   {-3.0, -3.0, -1.0}, {2.0, 0.0, 0.0},  // |d| = t: not kept
                              {-1.5, 0.0, -0.0}, {0.0, 0.0, 0.0},    {2.5, 2.5, 0.5}};
    for (const auto& row : rows) {
        TVector hard{row[0]}, soft{row[0]};
        ApplyThreshold(hard, 2.0, TThresholdKind::Hard);
        ApplyThreshold(soft, 2.0, TThresholdKind::Soft);
        EXPECT_TRUE(SameBits(hard, {row[1]})) << row[0];
        EXPECT_TRUE(SameBits(soft, {row[2]})) << row[0];
    }
}

TEST(Threshold, NoiseEstimateAndRules)
{
    // Medians of |d|: 3 of an odd count, (2 + 3) / 2 of an even one.
    EXPECT_DOUBLE_EQ(NoiseSigma({-5, 1, 3, -2, 4}), 3 / 0.6745);
    EXPECT_DOUBLE_EQ(NoiseSigma({-5, 1, 3, -2}), 2.5 / 0.6745);
    EXPECT_EQ(NoiseSigma({}), 0.0);
    EXPECT_DOUBLE_EQ(NoiseSigma({1e308, -1e308}), 1e308 / 0.6745);  // the sum of the two middle values would overflow
    EXPECT_DOUBLE_EQ(UniversalThreshold(2.0, 1000), 2.0 * std::sqrt(2 * std::log(1000.0)));
    // s^2 = 25, sigma^2 = 9: sigma_x = 4, t = 9 / 4.
    EXPECT_DOUBLE_EQ(BayesShrinkThreshold({5, -5, 5, -5}, 3.0), 9.0 / 4);
    // No signal above the noise: everything goes.
    EXPECT_EQ(BayesShrinkThreshold({1, -1}, 3.0), std::numeric_limits<double>::infinity());
}

TEST(Threshold, RulesAtExtremeScales)
{
    const TVector finest = NoisyRamp(257, 5);
    TVector level = NoisyRamp(64, 6);
    for (double& d : level)
        d *= 3;
    const double sigma = NoiseSigma(finest);
    const double bayes = BayesShrinkThreshold(level, sigma);
    ASSERT_TRUE(std::isfinite(bayes) && bayes > 0);
    // Scaling by a power of two is exact, so each rule must give the scaled
    // threshold to the bit, also where the squares leave the double range.
    for (const int e : {-1000, -600, -520, 520, 600, 900}) {
        TVector scaledFinest = finest, scaledLevel = level;
        for (double& d : scaledFinest)
            d = std::ldexp(d, e);
        for (double& d : scaledLevel)
            d = std::ldexp(d, e);
        const double scaledSigma = NoiseSigma(scaledFinest);
        EXPECT_EQ(scaledSigma, std::ldexp(sigma, e)) << e;
        EXPECT_EQ(UniversalThreshold(scaledSigma, 4096), std::ldexp(UniversalThreshold(sigma, 4096), e)) << e;
        EXPECT_EQ(BayesShrinkThreshold(scaledLevel, scaledSigma), std::ldexp(bayes, e)) << e;
    }

    const double inf = std::numeric_limits<double>::infinity();
    // No noise: nothing to remove, at any scale; no details and no noise: all goes.
    EXPECT_EQ(BayesShrinkThreshold({1e-200, -3e-200}, 0.0), 0.0);
    EXPECT_EQ(BayesShrinkThreshold({1e200, -3e200}, 0.0), 0.0);
    EXPECT_EQ(BayesShrinkThreshold({0, 0, -0.0}, 0.0), inf);
    EXPECT_EQ(NoiseSigma({0, -0.0, 0, 0}), 0.0);
    EXPECT_EQ(UniversalThreshold(0.0, 1000), 0.0);
    // Noise beyond the double range: a threshold above every coefficient.
    const double big = std::numeric_limits<double>::max();
    EXPECT_EQ(NoiseSigma({big, -big, big}), inf);
    EXPECT_EQ(UniversalThreshold(inf, 1000), inf);
    EXPECT_EQ(BayesShrinkThreshold({big, -big}, inf), inf);
    EXPECT_EQ(UniversalThreshold(big, 1000), inf);
}

TEST(Threshold, NotANumberIsNeverNoThreshold)
{
    for (const TThresholdKind kind : {TThresholdKind::Hard, TThresholdKind::Soft}) {
        TVector values{3.0, -1.0};
        EXPECT_THAT([&] { ApplyThreshold(values, std::nan(""), kind); },
                    ThrowsMessage<Failure>("Invalid floating point operation"));
        EXPECT_TRUE(SameBits(values, {3.0, -1.0}));
    }
    EXPECT_TRUE(std::isnan(BayesShrinkThreshold({1.0}, std::nan(""))));
}

// A signal times a scale must give the thresholds and the rebuilt signal
// times that scale, from the subnormal edge to the largest doubles. The engine
// rounds each sample once and the rules compare and subtract at the
// threshold, so the results agree to a few units in the last place of the
// largest sample; 1e-9 of it leaves room for none of a rule's failures.
struct TScaleCase {
    const char* Name;
    double Scale;
    TThresholdRule Rule;
    TThresholdKind Kind;
};

class RebuildAtScale : public testing::TestWithParam<TScaleCase> {};

TEST_P(RebuildAtScale, ThresholdsAndResultScaleWithTheSignal)
{
    const TScaleCase& c = GetParam();
    const TVector x = NoisyRamp(999, 7);
    TVector scaled = x;
    for (double& v : scaled)
        v *= c.Scale;
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Threshold = c.Kind;
    choice.Rule = c.Rule;
    const TRebuilt plain = RebuildSignal(x, 4, 4, choice);
    const TRebuilt rebuilt = RebuildSignal(scaled, 4, 4, choice);

    ASSERT_EQ(rebuilt.Thresholds.size(), plain.Thresholds.size());
    for (std::size_t k = 0; k < plain.Thresholds.size(); ++k)
        EXPECT_NEAR(rebuilt.Thresholds[k] / c.Scale, plain.Thresholds[k], 1e-9 * plain.Thresholds[k])
            << "level " << k + 1;
    double largest = 0, worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        largest = std::max(largest, std::abs(plain.Signal[i]));
        worst = std::max(worst, std::abs(rebuilt.Signal[i] / c.Scale - plain.Signal[i]));
    }
    EXPECT_LE(worst, 1e-9 * largest);
}

INSTANTIATE_TEST_SUITE_P(
    Scales, RebuildAtScale,
    testing::Values(TScaleCase{"BayesSoftTimes1e160", 1e160, TThresholdRule::BayesShrink, TThresholdKind::Soft},
                    TScaleCase{"BayesHardTimes1e300", 1e300, TThresholdRule::BayesShrink, TThresholdKind::Hard},
                    TScaleCase{"BayesSoftTimes1eMinus160", 1e-160, TThresholdRule::BayesShrink, TThresholdKind::Soft},
                    TScaleCase{"BayesHardTimes1eMinus300", 1e-300, TThresholdRule::BayesShrink, TThresholdKind::Hard},
                    TScaleCase{"UniversalSoftTimes1e300", 1e300, TThresholdRule::Universal, TThresholdKind::Soft},
                    TScaleCase{"UniversalHardTimes1eMinus300", 1e-300, TThresholdRule::Universal,
                               TThresholdKind::Hard}),
    [](const testing::TestParamInfo<TScaleCase>& info) { return std::string(info.param.Name); });

TEST(RebuildSignal, PlainChoicesAreTheEnginesOwnRoutines)
{
    const TVector x = NoisyRamp(999, 1);
    TDecomposition record;
    Decompose(x, 4, 4, record);
    TDecomposition zeroed = record;
    TVector approximationOnly, whole;
    ReconstructApproximation(zeroed, approximationOnly);
    Reconstruct(record, whole);

    EXPECT_TRUE(SameBits(RebuildSignal(x, 4, 4, {}).Signal, approximationOnly));
    TDetailChoice all;
    all.Kept = TKeptDetails::All;
    EXPECT_TRUE(SameBits(RebuildSignal(x, 4, 4, all).Signal, whole));

    // Levels 1 and 3 kept: the others are zeroed before the rebuild.
    TDetailChoice some;
    some.Kept = TKeptDetails::Levels;
    some.KeptLevels = {true, false, true};
    TDecomposition partial = record;
    std::fill(partial.Details[1].begin(), partial.Details[1].end(), 0.0);
    std::fill(partial.Details[3].begin(), partial.Details[3].end(), 0.0);
    TVector expected;
    Reconstruct(partial, expected);
    EXPECT_TRUE(SameBits(RebuildSignal(x, 4, 4, some).Signal, expected));
}

TEST(RebuildSignal, RecordIsNeverChanged)
{
    const TVector x = NoisyRamp(512, 2);
    TDecomposition record;
    Decompose(x, 3, 3, record);
    const TDecomposition original = record;
    TDetailChoice soft;
    soft.Kept = TKeptDetails::All;
    soft.Threshold = TThresholdKind::Soft;
    const TRebuilt rebuilt = RebuildFromRecord(x, record, soft);
    for (std::size_t k = 0; k < record.Details.size(); ++k)
        EXPECT_TRUE(SameBits(record.Details[k], original.Details[k])) << k;
    // Universal: one threshold for every level.
    ASSERT_EQ(rebuilt.Thresholds.size(), 3u);
    EXPECT_EQ(rebuilt.Thresholds[0], rebuilt.Thresholds[2]);
    EXPECT_EQ(rebuilt.Thresholds[0], UniversalThreshold(NoiseSigma(original.Details[0]), 512));

    // The approximation alone: ReconstructApproximation's signal, the record kept.
    TDecomposition zeroed = original;
    TVector approximationOnly;
    ReconstructApproximation(zeroed, approximationOnly);
    EXPECT_TRUE(SameBits(RebuildFromRecord(x, record, {}).Signal, approximationOnly));
    for (std::size_t k = 0; k < record.Details.size(); ++k)
        EXPECT_TRUE(SameBits(record.Details[k], original.Details[k])) << k;
}

// A caller that already holds the signal's record (the plot command, the
// window) rebuilds from it, and must get the bits RebuildSignal gives, which
// decomposes on its own: thresholds included, and for every way shifts are
// averaged (one by one, all of an even length in one undecimated pass, with
// deeper levels shift by shift, and an odd length).
TEST(RebuildSignal, FromTheRecordIsRebuildSignalBitForBit)
{
    const auto choiceOf = [](TKeptDetails kept, std::vector<bool> levels, TThresholdKind kind, TThresholdRule rule,
                             std::int32_t shifts) {
        TDetailChoice choice;
        choice.Kept = kept;
        choice.KeptLevels = std::move(levels);
        choice.Threshold = kind;
        choice.Rule = rule;
        choice.Value = 0.05;
        choice.Shifts = shifts;
        return choice;
    };
    using K = TKeptDetails;
    using T = TThresholdKind;
    using R = TThresholdRule;
    const struct {
        const char* Name;
        std::size_t Length;
        TWaveletFamily Family;
        std::int32_t Order;
        TDetailChoice Choice;
    } cases[] = {
        {"approximation alone", 200, TWaveletFamily::Daubechies, 3, choiceOf(K::None, {}, T::Off, R::Universal, 1)},
        {"every detail", 200, TWaveletFamily::Daubechies, 3, choiceOf(K::All, {}, T::Off, R::Universal, 1)},
        {"levels 1 and 3, hard universal", 200, TWaveletFamily::Symlet, 4,
         choiceOf(K::Levels, {true, false, true}, T::Hard, R::Universal, 1)},
        {"soft BayesShrink, 3 shifts", 201, TWaveletFamily::Coiflet, 2,
         choiceOf(K::All, {}, T::Soft, R::BayesShrink, 3)},
        {"hard value, all shifts of 96", 96, TWaveletFamily::Daubechies, 2,
         choiceOf(K::All, {}, T::Hard, R::Value, kAllShifts)},
        {"soft universal, all shifts of 100 (deeper levels)", 100, TWaveletFamily::Symlet, 3,
         choiceOf(K::All, {}, T::Soft, R::Universal, kAllShifts)},
        {"approximation alone, all shifts of 101", 101, TWaveletFamily::Daubechies, 5,
         choiceOf(K::None, {}, T::Off, R::Universal, kAllShifts)},
    };
    constexpr std::int32_t kLevels = 3;
    for (const auto& c : cases) {
        const TVector x = NoisyRamp(c.Length, 7);
        TDecomposition record;
        Decompose(x, c.Family, c.Order, kLevels, record);
        const TRebuilt fromRecord = RebuildFromRecord(x, record, c.Choice);
        const TRebuilt rebuilt = RebuildSignal(x, c.Family, c.Order, kLevels, c.Choice);
        EXPECT_TRUE(SameBits(fromRecord.Signal, rebuilt.Signal)) << c.Name;
        ASSERT_EQ(fromRecord.Thresholds.size(), rebuilt.Thresholds.size()) << c.Name;
        EXPECT_EQ(std::memcmp(fromRecord.Thresholds.data(), rebuilt.Thresholds.data(),
                              rebuilt.Thresholds.size() * sizeof(double)),
                  0)
            << c.Name;
    }
}

TEST(RebuildSignal, ShiftAveragingFollowsItsDefinition)
{
    const TVector x = NoisyRamp(301, 3);
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Threshold = TThresholdKind::Soft;
    choice.Rule = TThresholdRule::BayesShrink;
    choice.Shifts = 5;
    // Reference: rotate, rebuild without shifts, rotate back; add in order of s.
    TDetailChoice single = choice;
    single.Shifts = 1;
    const std::size_t n = x.size();
    TVector sum(n, 0.0);
    for (std::size_t s = 0; s < 5; ++s) {
        TVector y(n);
        for (std::size_t i = 0; i < n; ++i)
            y[i] = x[(i + s) % n];
        const TVector r = RebuildSignal(y, 5, 3, single).Signal;
        for (std::size_t i = 0; i < n; ++i)
            sum[i] += r[(i + n - s) % n];
    }
    for (double& v : sum)
        v /= 5;
    EXPECT_TRUE(SameBits(RebuildSignal(x, 5, 3, choice).Signal, sum));

    // Every detail kept: each shift gives the signal back, and so does their mean.
    TDetailChoice all;
    all.Kept = TKeptDetails::All;
    all.Shifts = 8;
    const TVector back = RebuildSignal(x, 5, 3, all).Signal;
    for (std::size_t i = 0; i < n; ++i)
        ASSERT_NEAR(back[i], x[i], 5e-11 * 1.5) << i;
}

// The shifts run side by side, as many at once as there are threads, and
// their engine work splits however the setting says: the mean is the same
// to the last bit on any number of threads, for shifts given by count (each
// rebuilt on its own) and for all shifts of a length with few factors of two
// (the classes below the undecimated levels run side by side).
TEST(RebuildSignal, ShiftMeansAreTheSameBitsOnAnyNumberOfThreads)
{
    struct TCase {
        const char* Name;
        std::size_t Length;
        std::int32_t Level;
        std::int32_t Shifts;
    };
    const TCase cases[] = {
        {"7 shifts of an odd length", 1001, 3, 7},
        {"all shifts, 1000 = 2^3 * 125, level 6", 1000, 6, kAllShifts},
        {"all shifts of an odd length", 301, 3, kAllShifts},
    };
    const TThreading machine = CurrentThreading();
    for (const TCase& c : cases) {
        const TVector x = NoisyRamp(c.Length, static_cast<unsigned>(c.Length));
        TDetailChoice choice;
        choice.Kept = TKeptDetails::All;
        choice.Threshold = TThresholdKind::Soft;
        choice.Rule = TThresholdRule::BayesShrink;
        choice.Shifts = c.Shifts;
        SetThreading({1, 1});
        const TVector single = RebuildSignal(x, 4, c.Level, choice).Signal;
        for (const unsigned threads : {2u, 3u, 8u}) {
            // Every level and every shift shared out, however small.
            SetThreading({threads, 1});
            EXPECT_TRUE(SameBits(RebuildSignal(x, 4, c.Level, choice).Signal, single))
                << c.Name << ", " << threads << " threads";
        }
    }
    SetThreading(machine);
}

TEST(RebuildSignal, ShiftMeansOfSamplesNearTheLargestDoubleStayFinite)
{
    // The double sum of two such results is beyond the range; their mean is not.
    const double big = std::numeric_limits<double>::max();
    struct TCase {
        const char* Name;
        TVector Signal;
        std::int32_t Order;
        std::int32_t Shifts;
    };
    const TCase cases[] = {
        {"64 times 1e308, Haar, 2 shifts", TVector(64, 1e308), 1, 2},
        {"alternating 0.6 max, Haar, 3 shifts",
         {0.6 * big, -0.6 * big, 0.6 * big, -0.6 * big, 0.6 * big, -0.6 * big},
         1,
         3},
        {"16 times 0.5 max, order 2, 5 shifts", TVector(16, 0.5 * big), 2, 5},
    };
    for (const TCase& c : cases) {
        TDetailChoice all;
        all.Kept = TKeptDetails::All;
        all.Shifts = c.Shifts;
        TVector rebuilt;
        ASSERT_NO_THROW(rebuilt = RebuildSignal(c.Signal, c.Order, 1, all).Signal) << c.Name;
        ASSERT_EQ(rebuilt.size(), c.Signal.size()) << c.Name;
        // Each shift gives the signal back within the filters' inaccuracy.
        for (std::size_t i = 0; i < rebuilt.size(); ++i)
            ASSERT_NEAR(rebuilt[i] / big, c.Signal[i] / big, 5e-11) << c.Name << ", sample " << i;
    }
}

TEST(RebuildSignal, BadChoicesFailBeforeAnyWork)
{
    const TVector x = NoisyRamp(64, 4);
    TDecomposition record;
    Decompose(x, 2, 2, record);
    // Zero is kAllShifts; below it no count of shifts is meant.
    for (const std::int32_t shifts : {-1, std::numeric_limits<std::int32_t>::min()}) {
        TDetailChoice noShifts;
        noShifts.Shifts = shifts;
        EXPECT_THAT([&] { RebuildFromRecord(x, record, noShifts); }, ThrowsMessage<Failure>(kRangeCheckError))
            << shifts;
    }
    for (const double value : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        TDetailChoice typed;
        typed.Kept = TKeptDetails::All;
        typed.Threshold = TThresholdKind::Hard;
        typed.Rule = TThresholdRule::Value;
        typed.Value = value;
        EXPECT_THAT([&] { RebuildFromRecord(x, record, typed); }, ThrowsMessage<Failure>(kRangeCheckError)) << value;
    }
    // The record was not touched by the failed calls.
    EXPECT_TRUE(std::any_of(record.Details[0].begin(), record.Details[0].end(), [](double d) { return d != 0; }));
}

// All shifts against their definition, the explicit mean of ShiftCount
// rebuilds (the existing path with Shifts = that count). Lengths that are a
// multiple of 2^L take one undecimated pass; even lengths that are not take
// it for the levels their factor of two allows and rebuild the deeper ones
// per shift; odd lengths go shift by shift. The passes run in double, the
// explicit rebuilds in the engine's Extended, so the two agree to rounding:
// observed below 1e-14 of the largest sample, required within 1e-12.
struct TAllShiftsCase {
    const char* Name;
    std::int32_t Order;
    std::int32_t Level;
    std::size_t Length;
    std::size_t Shifts;  // ShiftCount's answer
    TKeptDetails Kept;
    std::vector<bool> KeptLevels;
    TThresholdKind Kind;
    TThresholdRule Rule;
    TWaveletFamily Family = TWaveletFamily::Daubechies;
};

void PrintTo(const TAllShiftsCase& c, std::ostream* out)
{
    *out << c.Name;
}

// A noisy ramp with steps: large coefficients at every level beside the noise.
TVector NoisySteps(std::size_t n, unsigned seed)
{
    TVector x = NoisyRamp(n, seed);
    for (std::size_t i = 0; i < n; ++i)
        x[i] += i % 97 < 30 ? 1.0 : 0.0;
    return x;
}

class AllShifts : public testing::TestWithParam<TAllShiftsCase> {};

TEST_P(AllShifts, AreTheMeanOfEachShiftsRebuild)
{
    const TAllShiftsCase& c = GetParam();
    const TVector x = NoisySteps(c.Length, static_cast<unsigned>(c.Length + c.Order));
    TDetailChoice all;
    all.Kept = c.Kept;
    all.KeptLevels = c.KeptLevels;
    all.Threshold = c.Kind;
    all.Rule = c.Rule;
    all.Value = 0.3;
    all.Shifts = kAllShifts;
    ASSERT_EQ(ShiftCount(all, c.Length, static_cast<std::size_t>(c.Level)), c.Shifts);
    TDetailChoice explicitShifts = all;
    explicitShifts.Shifts = static_cast<std::int32_t>(c.Shifts);

    const TRebuilt fast = RebuildSignal(x, c.Family, c.Order, c.Level, all);
    const TRebuilt expected = RebuildSignal(x, c.Family, c.Order, c.Level, explicitShifts);
    // Both report the unshifted record's thresholds.
    EXPECT_TRUE(SameBits(TVector(fast.Thresholds.begin(), fast.Thresholds.end()),
                         TVector(expected.Thresholds.begin(), expected.Thresholds.end())));
    ASSERT_EQ(fast.Signal.size(), x.size());
    double largest = 0, worst = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        largest = std::max(largest, std::abs(x[i]));
        worst = std::max(worst, std::abs(fast.Signal[i] - expected.Signal[i]));
    }
    EXPECT_LE(worst, 1e-12 * largest);
}

std::vector<TAllShiftsCase> AllShiftsCases()
{
    using enum TKeptDetails;
    using enum TThresholdKind;
    using enum TThresholdRule;
    const std::vector<bool> some{false, true, false, true, true};  // level 1 dropped
    // clang-format off
    return {
        // name                                        order level length shifts kept  levels kind  rule
        {"HaarLevel1UniversalHard",                        1,    1,    64,     2, All,    {},   Hard, Universal},
        {"Order2Level3UniversalSoft",                      2,    3,   256,     8, All,    {},   Soft, Universal},
        {"Order4Level5BayesSoft",                          4,    5,  1024,    32, All,    {},   Soft, BayesShrink},
        {"Order4Level5BayesHard",                          4,    5,  1024,    32, All,    {},   Hard, BayesShrink},
        {"Order4Level5BayesSoftSomeLevels",                4,    5,  1024,    32, Levels, some, Soft, BayesShrink},
        {"Order10Level5ValueHardSomeLevels",              10,    5,   640,    32, Levels, some, Hard, Value},
        {"Order10Level3KeepAll",                          10,    3,   320,     8, All,    {},   Off,  Universal},
        {"Order2Level6SomeLevels",                         2,    6,   512,    64, Levels, some, Off,  Universal},
        {"Order4Level3KeepNone",                           4,    3,   200,     8, None,   {},   Off,  Universal},
        {"Order4Level9BayesSoft",                          4,    9,  8192,   512, All,    {},   Soft, BayesShrink},
        {"HaarLevel7UniversalSoft",                        1,    7,  1024,   128, All,    {},   Soft, Universal},
        // Fewer factors of two than 2^L: 1000 = 2^3 * 125 and 1288 = 2^3 * 161,
        // so levels 4 and 5 are rebuilt per shift; 1001 is odd.
        {"EvenLengthOrder4Level5BayesSoft",                4,    5,  1000,    32, All,    {},   Soft, BayesShrink},
        {"EvenLengthOrder10Level5UniversalHardSomeLevels",10,    5,  1288,    32, Levels, some, Hard, Universal},
        {"EvenLengthOrder2Level5ValueSoft",                2,    5,  1000,    32, All,    {},   Soft, Value},
        {"EvenLengthHaarLevel5KeepNone",                   1,    5,  1000,    32, None,   {},   Off,  Universal},
        {"OddLengthOrder2Level3BayesHard",                 2,    3,  1001,     8, All,    {},   Hard, BayesShrink},
        // Shorter than 2^L: every rotation once (40 = 2^3 * 5; 21 is odd).
        {"ShortHaarLevel6UniversalSoft",                   1,    6,    40,    40, All,    {},   Soft, Universal},
        {"ShortOddHaarLevel6BayesSoft",                    1,    6,    21,    21, All,    {},   Soft, BayesShrink},
        // The other families: the undecimated pass and the per-shift rebuilds
        // must both take the record's filter (coiflet 5: 30 taps, and 1000 =
        // 2^3 * 125 rebuilds level 4 per shift).
        {"Symlet8Level5BayesSoft",                         8,    5,  1024,    32, All,    {},   Soft, BayesShrink, TWaveletFamily::Symlet},
        {"EvenLengthCoiflet5Level4UniversalHard",          5,    4,  1000,    16, Levels, some, Hard, Universal,   TWaveletFamily::Coiflet},
        {"OddLengthCoiflet2Level3ValueSoft",               2,    3,   501,     8, All,    {},   Soft, Value,       TWaveletFamily::Coiflet},
    };
    // clang-format on
}

INSTANTIATE_TEST_SUITE_P(Choices, AllShifts, testing::ValuesIn(AllShiftsCases()),
                         [](const testing::TestParamInfo<TAllShiftsCase>& info) {
                             return std::string(info.param.Name);
                         });

TEST(AllShifts, CountAndSingleShiftCases)
{
    TDetailChoice all;
    all.Kept = TKeptDetails::All;
    all.Shifts = kAllShifts;
    //                  length  levels  shifts
    const std::size_t rows[][3] = {{1024, 5, 32}, {1000, 9, 512}, {100, 9, 100}, {7, 0, 1},
                                   {0, 3, 1},     {5, 63, 5},     {5, 1000, 5}};
    for (const auto& row : rows)
        EXPECT_EQ(ShiftCount(all, row[0], row[1]), row[2]) << row[0] << " samples, " << row[1] << " levels";
    TDetailChoice three = all;
    three.Shifts = 3;
    EXPECT_EQ(ShiftCount(three, 1024, 5), 3u);

    // No level, or a single sample: one shift, the record's own rebuild to the bit.
    const TVector x = NoisyRamp(64, 8);
    TDetailChoice one = all;
    one.Shifts = 1;
    EXPECT_TRUE(SameBits(RebuildSignal(x, 2, 0, all).Signal, RebuildSignal(x, 2, 0, one).Signal));
    EXPECT_TRUE(SameBits(RebuildSignal({2.5}, 1, 3, all).Signal, RebuildSignal({2.5}, 1, 3, one).Signal));
    // All shifts is not the approximation alone, even keeping no detail.
    EXPECT_FALSE(all.DropsAllDetails());
}

TEST(AllShifts, ValuesNearTheLargestDoubleGiveTheExplicitMean)
{
    // The undecimated pass, in double, overflows on this signal where the
    // engine's Extended sums do not: the shifts are rebuilt one by one.
    const double big = std::numeric_limits<double>::max();
    TVector x{1, 0.5, 0, -0.5, 0, 0.5, -0.75, -0.5};
    for (double& v : x)
        v *= big;
    TDetailChoice all;
    all.Kept = TKeptDetails::All;
    all.Shifts = kAllShifts;
    TDetailChoice two = all;
    two.Shifts = 2;
    TVector rebuilt;
    ASSERT_NO_THROW(rebuilt = RebuildSignal(x, 2, 1, all).Signal);
    EXPECT_TRUE(SameBits(rebuilt, RebuildSignal(x, 2, 1, two).Signal));

    // Beyond the range for the engine too: its failure, as the explicit mean's.
    const TVector tooBig(16, big);
    EXPECT_THAT([&] { RebuildSignal(tooBig, 2, 1, all); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
}

}  // namespace
