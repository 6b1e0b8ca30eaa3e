// Where each level's coefficients sit in time: the delays against an impulse
// through the real transform, and against the filter centres by hand.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "wavelet/LevelDelay.h"
#include "wavelet/WavUtils.h"

namespace {

struct TImpulseCase {
    std::size_t Length;
    std::int32_t Order;
    TWaveletFamily Family = TWaveletFamily::Daubechies;
};

std::string CaseName(const testing::TestParamInfo<TImpulseCase>& info)
{
    const char* family = info.param.Family == TWaveletFamily::Symlet    ? "_sym"
                         : info.param.Family == TWaveletFamily::Coiflet ? "_coif"
                                                                        : "";
    return "n" + std::to_string(info.param.Length) + family + "_order" + std::to_string(info.param.Order);
}

std::vector<TImpulseCase> ImpulseCases()
{
    std::vector<TImpulseCase> cases;
    for (const std::size_t length : {1024u, 1000u, 999u})
        for (std::int32_t order = 1; order <= kMaxWaveletOrder; ++order)
            cases.push_back({length, order});
    for (const TWaveletFamily family : {TWaveletFamily::Symlet, TWaveletFamily::Coiflet})
        for (std::int32_t order = OrderRange(family).Min; order <= OrderRange(family).Max; ++order)
            cases.push_back({999, order, family});
    return cases;
}

double CircularDistance(double a, double b, double period)
{
    const double d = std::fmod(std::abs(a - b), period);
    return std::min(d, period - d);
}

// A unit impulse shows as the largest detail of every level right where it
// is, within two coefficient spacings, once each level is placed at its
// cascade's centre of energy.
class AlignedImpulse : public testing::TestWithParam<TImpulseCase> {};

TEST_P(AlignedImpulse, LargestDetailOfEveryLevelLiesAtTheImpulse)
{
    const auto [n, order, family] = GetParam();
    // Six levels, or as many as the longest coiflets split.
    const std::int32_t kLevels = std::min(6, DeepestLevel(n, family, order));
    for (std::size_t s = 0; s < n; ++s) {
        TVector signal(n, 0.0);
        signal[s] = 1.0;
        TDecomposition d;
        Decompose(signal, family, order, kLevels, d);
        for (std::int32_t k = 1; k <= kLevels; ++k) {
            const TVector& details = d.Details[static_cast<std::size_t>(k - 1)];
            std::size_t largest = 0;
            for (std::size_t i = 1; i < details.size(); ++i)
                if (std::abs(details[i]) > std::abs(details[largest]))
                    largest = i;
            const double delay = LevelDelay(family, order, k, TLevelComponent::Details);
            const double position =
                CoefficientPosition(std::ldexp(1.0, k), delay, static_cast<double>(largest), static_cast<double>(n));
            ASSERT_LE(CircularDistance(position, static_cast<double>(s), static_cast<double>(n)),
                      std::ldexp(1.0, k + 1))
                << "impulse at " << s << ", level " << k << ", coefficient " << largest << " placed at " << position;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOrderAndLength, AlignedImpulse, testing::ValuesIn(ImpulseCases()), CaseName);

TEST(LevelDelay, FollowsTheFilterCentres)
{
    constexpr auto kDb = TWaveletFamily::Daubechies;
    // Haar: both taps weigh alike, c_h = c_g = 0.5.
    EXPECT_DOUBLE_EQ(LevelDelay(kDb, 1, 1, TLevelComponent::Details), 0.5);
    EXPECT_DOUBLE_EQ(LevelDelay(kDb, 1, 3, TLevelComponent::Details), 0.5 * 3 + 0.5 * 4);
    EXPECT_DOUBLE_EQ(LevelDelay(kDb, 1, 3, TLevelComponent::Approximation), 0.5 * 7);
    // The high-pass taps mirror the low-pass ones: c_g = L - 1 - c_h.
    for (std::int32_t order = 1; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = FilterForOrder(order);
        EXPECT_NEAR(CentreOfEnergy(HighPassTaps(h)), 2.0 * order - 1 - CentreOfEnergy(h), 1e-12) << order;
    }
    // Level 0 is the signal itself, wherever the filter's centre lies; a bad
    // order fails at every level.
    EXPECT_EQ(LevelDelay(kDb, 10, 0, TLevelComponent::Approximation), 0.0);
    EXPECT_THROW(LevelDelay(kDb, 11, 1, TLevelComponent::Details), Failure);
    EXPECT_THROW(LevelDelay(kDb, 11, 0, TLevelComponent::Approximation), Failure);
    // Another family's filter, its own centre; an order it lacks fails.
    const TVector& sym8 = FilterFor(TWaveletFamily::Symlet, 8);
    EXPECT_DOUBLE_EQ(LevelDelay(TWaveletFamily::Symlet, 8, 2, TLevelComponent::Approximation),
                     CentreOfEnergy(sym8) * 3);
    EXPECT_NE(CentreOfEnergy(sym8), CentreOfEnergy(FilterForOrder(8)));
    EXPECT_THROW(LevelDelay(TWaveletFamily::Coiflet, 6, 1, TLevelComponent::Details), Failure);
}

TEST(LevelDelay, PositionsWrapIntoTheSignal)
{
    // 16 * 7 + 2.5 = 114.5 lies one length past 14.5; an empty signal has
    // nothing to wrap into.
    EXPECT_EQ(CoefficientPosition(16, 2.5, 7, 100), 14.5);
    EXPECT_EQ(CoefficientPosition(16, 2.5, 7, 0), 114.5);
    EXPECT_EQ(CoefficientPosition(1, 0, 99, 100), 99.0);
    EXPECT_EQ(CoefficientPosition(1, 0, 100, 100), 0.0);
}

}  // namespace
