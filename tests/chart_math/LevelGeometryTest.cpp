#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "chart_math/LevelGeometry.h"
#include "wavelet/WavUtils.h"

namespace {

// The placement takes the engine's delays (wavelet/LevelDelay.h, tested
// there) and places by them; unaligned, there is no delay.
TEST(LevelPlacement, PlacesByTheEngineDelays)
{
    for (const auto component : {TLevelComponent::Approximation, TLevelComponent::Details}) {
        const auto placement = TLevelPlacement::Aligned(TWaveletFamily::Symlet, 8, 3, component, 100);
        EXPECT_EQ(placement.Delay(), LevelDelay(TWaveletFamily::Symlet, 8, 3, component));
        EXPECT_EQ(placement.Position(20), CoefficientPosition(8, placement.Delay(), 20, 100));
    }
    EXPECT_EQ(TLevelPlacement::Aligned(1, 1, TLevelComponent::Details, 64).Delay(), 0.5);
    EXPECT_EQ(TLevelPlacement::Unaligned(4, 100).Delay(), 0.0);
    EXPECT_EQ(TLevelPlacement::Unaligned(4, 100).Position(3), 48.0);
    EXPECT_THROW(TLevelPlacement::Aligned(11, 1, TLevelComponent::Details, 64), Failure);
    EXPECT_THROW(TLevelPlacement::Aligned(TWaveletFamily::Coiflet, 6, 1, TLevelComponent::Details, 64), Failure);
}

TEST(LevelPlacement, NearestIndexInvertsPositionAcrossTheWrap)
{
    for (const std::size_t n : {999u, 1000u}) {
        for (std::int32_t k = 0; k <= 6; ++k) {
            const auto placement = TLevelPlacement::Aligned(10, k, TLevelComponent::Details, n);
            const std::size_t count = (n + (std::size_t{1} << k) - 1) >> k;
            for (std::size_t i = 0; i < count; ++i)
                ASSERT_EQ(placement.NearestIndex(placement.Position(static_cast<double>(i)), count), i)
                    << "n " << n << ", level " << k;
        }
    }
}

// In an extension mode a level's positions do not wrap: the first
// coefficients of a long filter sit before sample 0 and the last past the
// signal's end, each coefficient found again from its position, and a
// position outside every coefficient's reach takes the nearest end. The
// lengths are the engine's, longer than the signal's share at each level.
TEST(LevelPlacement, ExtensionModesPlaceTheEdgeCoefficientsOutsideTheSignal)
{
    const struct {
        TWaveletFamily Family;
        std::int32_t Order;
        std::size_t Length;
        bool Before;  // the first coefficients sit before sample 0 (a long filter's, at every level)
    } cases[] = {
        {TWaveletFamily::Daubechies, 10, 1000, true},  // 20 taps
        {TWaveletFamily::Coiflet, 5, 77, true},        // 30 taps, odd length
        {TWaveletFamily::Symlet, 2, 3, false},         // shorter than the filter
    };
    for (const auto& c : cases) {
        const std::size_t taps = FilterFor(c.Family, c.Order).size();
        std::size_t count = c.Length;
        for (std::int32_t k = 1; k <= 4; ++k) {
            count = LevelLength(count, taps, TBoundaryMode::Symmetric);
            SCOPED_TRACE(std::string(FamilyWord(c.Family)) + std::to_string(c.Order) + " n " +
                         std::to_string(c.Length) + " level " + std::to_string(k));
            for (const auto component : {TLevelComponent::Approximation, TLevelComponent::Details}) {
                const auto placement =
                    TLevelPlacement::Aligned(c.Family, c.Order, k, component, c.Length, TBoundaryMode::Symmetric);
                EXPECT_FALSE(placement.Wraps());
                EXPECT_EQ(placement.Delay(), LevelDelay(c.Family, c.Order, k, component, TBoundaryMode::Symmetric));
                const double last = placement.Position(static_cast<double>(count - 1));
                EXPECT_EQ(last, placement.Stride() * static_cast<double>(count - 1) + placement.Delay());
                if (c.Before) {
                    EXPECT_LT(placement.Position(0), 0.0);
                }
                EXPECT_GT(last, static_cast<double>(c.Length - 1));
                for (std::size_t i = 0; i < count; ++i)
                    ASSERT_EQ(placement.NearestIndex(placement.Position(static_cast<double>(i)), count), i);
                EXPECT_EQ(placement.NearestIndex(placement.Position(0) - 1000, count), 0u);
                EXPECT_EQ(placement.NearestIndex(last + 1000, count), count - 1);
                // A cursor outside the signal stands there, not a period away.
                const TChartKeys byIndex = TChartKeys::ByIndex(placement);
                EXPECT_EQ(byIndex.CursorKey(-3, count), byIndex.KeyAt(-3));
                EXPECT_EQ(byIndex.CursorKey(static_cast<double>(c.Length) + 2, count),
                          byIndex.KeyAt(static_cast<double>(c.Length) + 2));
            }
        }
    }
    // Periodization is the placement without a mode, wrap and all; level 0
    // is the signal in every mode.
    const auto periodized = TLevelPlacement::Aligned(TWaveletFamily::Daubechies, 10, 2, TLevelComponent::Details, 100,
                                                     TBoundaryMode::Periodization);
    const auto plain = TLevelPlacement::Aligned(TWaveletFamily::Daubechies, 10, 2, TLevelComponent::Details, 100);
    EXPECT_TRUE(periodized.Wraps());
    EXPECT_EQ(periodized.Delay(), plain.Delay());
    for (const double i : {0.0, 20.0, 24.0})
        EXPECT_EQ(periodized.Position(i), plain.Position(i));
    EXPECT_TRUE(TLevelPlacement::Aligned(TWaveletFamily::Daubechies, 10, 0, TLevelComponent::Approximation, 100,
                                         TBoundaryMode::Zero)
                    .Wraps());
}

}  // namespace
