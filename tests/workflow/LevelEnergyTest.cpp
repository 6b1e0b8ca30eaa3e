#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "workflow/LevelEnergy.h"

namespace {

TEST(LevelEnergy, HaarSharesOfASmallRamp)
{
    // 1, 2, 3, 4 at two levels: A2 = 5, D2 = -2, D1 = -1/sqrt2 twice; energy 30.
    TDecomposition d;
    Decompose({1, 2, 3, 4}, 1, 2, d);
    const auto shares = EnergyShares({1, 2, 3, 4}, d);
    ASSERT_EQ(shares.size(), 3u);
    EXPECT_EQ(shares[0].Component, "A2");
    EXPECT_EQ(shares[1].Component, "D2");
    EXPECT_EQ(shares[2].Component, "D1");
    EXPECT_NEAR(shares[0].Percent, 2500.0 / 30, 1e-12);
    EXPECT_NEAR(shares[1].Percent, 400.0 / 30, 1e-12);
    EXPECT_NEAR(shares[2].Percent, 100.0 / 30, 1e-12);
}

TEST(LevelEnergy, FirstPaddedLevelIsTheFirstOddInput)
{
    // signal length, levels, first padded level
    const std::int32_t cases[][3] = {
        {16, 9, 5},   {16, 4, 0}, {13, 3, 1}, {1000, 3, 0}, {1000, 4, 4},
        {1024, 9, 0}, {1, 1, 1},  {2, 9, 2},  {6, 2, 2},    {0, 0, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FirstPaddedLevel(c[0], c[1]), c[2]) << c[0] << " samples, " << c[1] << " levels";
}

TEST(LevelEnergy, SharesHoldingPaddingAreMarked)
{
    // 16 samples at order 1, level 9: levels 5 to 9 split one sample padded to
    // two, so A9 and D9 .. D5 are inflated many times; D4 .. D1 and A4 are the
    // true split.
    TVector signal(16);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 1 + static_cast<double>(i % 5);
    TDecomposition d;
    Decompose(signal, 1, 9, d);
    const auto shares = EnergyShares(signal, d);
    ASSERT_EQ(shares.size(), 10u);
    double marked = 0, unmarked = 0;
    for (std::size_t row = 0; row < shares.size(); ++row) {
        const bool inflated = row <= 5;  // A9, D9 .. D5
        EXPECT_EQ(shares[row].PaddedFromLevel, inflated ? 5 : 0) << shares[row].Component;
        (inflated ? marked : unmarked) += shares[row].Percent;
    }
    TDecomposition four;
    Decompose(signal, 1, 4, four);
    EXPECT_NEAR(unmarked + EnergyShares(signal, four)[0].Percent, 100.0, 1e-12);
    EXPECT_GT(marked + unmarked, 200.0);

    // An odd signal inflates everything; lengths that stay even nothing.
    TDecomposition odd;
    Decompose({1, 2, 3, 4, 5}, 1, 2, odd);
    for (const auto& share : EnergyShares({1, 2, 3, 4, 5}, odd))
        EXPECT_EQ(share.PaddedFromLevel, 1) << share.Component;
    TDecomposition even;
    Decompose({1, 2, 3, 4, 5, 6, 7, 8}, 2, 2, even);
    for (const auto& share : EnergyShares({1, 2, 3, 4, 5, 6, 7, 8}, even))
        EXPECT_FALSE(share.InflatedByPadding()) << share.Component;

    // An extension mode pads no odd length: nothing marked, the mode kept for the texts.
    odd.Mode = TBoundaryMode::Symmetric;
    for (const auto& share : EnergyShares({1, 2, 3, 4, 5}, odd)) {
        EXPECT_FALSE(share.InflatedByPadding()) << share.Component;
        EXPECT_EQ(share.Mode, TBoundaryMode::Symmetric) << share.Component;
    }
}

TEST(LevelEnergy, SharesAddUpToAHundredForEvenLengths)
{
    TVector signal(1024);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = std::sin(0.05 * static_cast<double>(i)) + 0.3 * std::cos(1.7 * static_cast<double>(i * i % 97));
    for (std::int32_t order = 1; order <= kMaxWaveletOrder; ++order) {
        TDecomposition d;
        Decompose(signal, order, 5, d);
        double sum = 0;
        for (const auto& share : EnergyShares(signal, d))
            sum += share.Percent;
        // Each level keeps the energy only as far as the stored filters are
        // orthonormal: within 3e-11 for order 9 and 5e-12 for the others,
        // once for the squares and once for the shifts, at each of 5 levels.
        const double orthonormality = order == 9 ? 3e-11 : order == 1 ? 1e-15 : 5e-12;
        EXPECT_NEAR(sum, 100.0, 100 * 5 * 2 * orthonormality) << "order " << order;
    }
    // Huge samples square beyond the double range without harm; zero energy gives zero shares.
    TDecomposition huge;
    Decompose({1e200, -1e200, 1e200, -1e200}, 1, 1, huge);
    EXPECT_NEAR(EnergyShares({1e200, -1e200, 1e200, -1e200}, huge)[1].Percent, 100.0, 1e-9);
    TDecomposition zero;
    Decompose({0, 0, 0, 0}, 1, 1, zero);
    EXPECT_EQ(EnergyShares({0, 0, 0, 0}, zero)[0].Percent, 0.0);
}

TEST(LevelEnergy, EachShareIsTheInOrderSumToTheLastBit)
{
    // Every share is 100 * (sum of squares in index order) / (the signal's,
    // likewise), each sum in Extended: the table and `wavelet-cli`'s energy
    // file print them in full, so they must not depend on how the sums are
    // scheduled. Shapes where the signal is longer or shorter than all
    // coefficients together, with padding, a two-sample signal and the
    // empty record of a zero level.
    const auto inOrder = [](const TVector& values) {
        Extended sum = 0;
        for (const double v : values)
            sum += Extended{v} * v;
        return sum;
    };
    // signal length, order, level
    const std::int32_t cases[][3] = {{1000, 3, 3}, {5001, 10, 8}, {7, 1, 9}, {2, 1, 9}, {4096, 1, 1}, {33, 4, 0}};
    for (const auto& c : cases) {
        TVector signal(static_cast<std::size_t>(c[0]));
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = std::sin(0.37 * static_cast<double>(i)) * (1 + static_cast<double>(i % 7)) / 3;
        TDecomposition d;
        Decompose(signal, c[1], c[2], d);
        const Extended total = inOrder(signal);
        std::vector<const TVector*> components{&d.Approximation};
        for (std::size_t k = d.Details.size(); k >= 1; --k)
            components.push_back(&d.Details[k - 1]);
        const auto shares = EnergyShares(signal, d);
        ASSERT_EQ(shares.size(), components.size());
        for (std::size_t row = 0; row < shares.size(); ++row)
            EXPECT_EQ(shares[row].Percent, static_cast<double>(100 * inOrder(*components[row]) / total))
                << c[0] << " samples, order " << c[1] << ", level " << c[2] << ", " << shares[row].Component;
    }
}

TEST(LevelEnergy, BandsHalveFromTheNyquistFrequency)
{
    // level, rate, the details' band, the approximation's band
    const struct {
        std::int32_t Level;
        double Rate;
        double DetailLow, DetailHigh, ApproximationHigh;
    } cases[] = {
        {1, 44100, 11025, 22050, 11025},
        {4, 360, 11.25, 22.5, 11.25},
        {9, 48000, 46.875, 93.75, 46.875},
        {3, 1, 0.0625, 0.125, 0.0625},
        {2, 1e-300, 1.25e-301, 2.5e-301, 1.25e-301},
    };
    for (const auto& c : cases) {
        const TFrequencyBand details = DetailBand(c.Level, c.Rate);
        const TFrequencyBand approximation = ApproximationBand(c.Level, c.Rate);
        EXPECT_EQ(details.Low, c.DetailLow) << c.Level << " at " << c.Rate;
        EXPECT_EQ(details.High, c.DetailHigh) << c.Level << " at " << c.Rate;
        EXPECT_EQ(approximation.Low, 0.0);
        EXPECT_EQ(approximation.High, c.ApproximationHigh) << c.Level << " at " << c.Rate;
        // The bands of one analysis tile 0 .. rate/2 without a gap.
        if (c.Level > 1) {
            EXPECT_EQ(DetailBand(c.Level - 1, c.Rate).Low, details.High);
        }
    }
}

}  // namespace
