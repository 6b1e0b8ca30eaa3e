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

}  // namespace
