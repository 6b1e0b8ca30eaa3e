#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "chart_math/LevelCharts.h"
#include "common/Failure.h"

namespace {

struct TScaleCase {
    const char* Name;
    std::int32_t Level;
    double Scale;
};

TEST(LevelScale, IsTheNearestDouble)
{
    const TScaleCase cases[] = {
        {"negative level unscaled", -3, 1.0}, {"level 0 unscaled", 0, 1.0},
        {"level 1", 1, 0.7071067811865476},   {"level 2 exact", 2, 0.5},
        {"level 3", 3, 0.3535533905932738},   {"level 8 exact", 8, 0.0625},
        {"level 9", 9, 0.04419417382415922},
    };
    for (const auto& c : cases) {
        // Bit-exact: the scale must be the nearest double, not within a tolerance.
        const double actual = LevelScale(c.Level);
        EXPECT_EQ(std::memcmp(&c.Scale, &actual, sizeof(double)), 0) << c.Name << ": " << actual;
    }
}

TEST(LevelScale, MatchesExtendedPrecisionForEveryUsableLevel)
{
    for (std::int32_t level = 1; level <= 60; ++level) {
        const long double exact = std::pow(2.0L, -level / 2.0L);
        EXPECT_EQ(LevelScale(level), static_cast<double>(exact)) << level;
    }
}

// The signal's chart is keyed by sample index whatever the mode; a level's
// chart keeps the filters' delay in both modes (the zoom and the read-out map
// through it) and only the aligned one draws its points at the positions.
TEST(AnalysisChartKeys, SignalByIndexLevelsByModeWithTheFilterDelay)
{
    for (const bool aligned : {false, true}) {
        const TChartKeys signal = AnalysisChartKeys(4, 0, TLevelComponent::Details, 1000, aligned);
        EXPECT_FALSE(signal.KeysArePositions());
        EXPECT_EQ(signal.Placement().Level(), 0);
        EXPECT_EQ(signal.Placement().Delay(), 0.0);
        EXPECT_EQ(signal.Placement().Stride(), 1.0);

        for (const auto component : {TLevelComponent::Approximation, TLevelComponent::Details}) {
            const TChartKeys keys = AnalysisChartKeys(4, 3, component, 1000, aligned);
            const TLevelPlacement expected = TLevelPlacement::Aligned(4, 3, component, 1000);
            EXPECT_EQ(keys.KeysArePositions(), aligned);
            EXPECT_EQ(keys.Placement().Level(), 3);
            EXPECT_EQ(keys.Placement().Stride(), 8.0);
            EXPECT_EQ(keys.Placement().Delay(), expected.Delay());
            EXPECT_GT(keys.Placement().Delay(), 0.0);
        }
    }
    EXPECT_THROW(AnalysisChartKeys(11, 1, TLevelComponent::Details, 64, true), Failure);
}

}  // namespace
