#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "Denoising.h"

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
    const double rows[][3] = {{ 3.0,   3.0,    1.0},
                              {-3.0,  -3.0,   -1.0},
                              { 2.0,   0.0,    0.0},   // |d| = t: not kept
                              {-1.5,   0.0,   -0.0},
                              { 0.0,   0.0,    0.0},
                              { 2.5,   2.5,    0.5}};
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

TEST(RebuildSignal, RecordIsChangedOnlyByTheApproximationOnlyChoice)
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

    RebuildFromRecord(x, record, {});
    for (const TVector& details : record.Details)
        EXPECT_TRUE(std::all_of(details.begin(), details.end(), [](double d) { return d == 0; }));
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

TEST(RebuildSignal, BadChoicesFailBeforeAnyWork)
{
    const TVector x = NoisyRamp(64, 4);
    TDecomposition record;
    Decompose(x, 2, 2, record);
    TDetailChoice noShifts;
    noShifts.Shifts = 0;
    EXPECT_THAT([&] { RebuildFromRecord(x, record, noShifts); }, ThrowsMessage<Failure>(kRangeCheckError));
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

}  // namespace
