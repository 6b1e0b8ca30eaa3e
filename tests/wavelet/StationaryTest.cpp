#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/Stationary.h"
#include "wavelet/WavUtils.h"

namespace {

using engine_test::RandomSignal;
using testing::ThrowsMessage;

double LargestMagnitude(const TVector& x)
{
    double largest = 0;
    for (const double v : x)
        largest = std::max(largest, std::abs(v));
    return largest;
}

struct TStationaryCase {
    std::int32_t Order;
    std::int32_t Levels;
    std::size_t Length;  // a multiple of 2^Levels
    TWaveletFamily Family = TWaveletFamily::Daubechies;
};

void PrintTo(const TStationaryCase& c, std::ostream* out)
{
    *out << "order " << c.Order << ", " << c.Levels << " levels, " << c.Length << " samples";
}

class StationaryTransform : public testing::TestWithParam<TStationaryCase> {};

// Level k of Decompose(x rotated left by s) is the phase class s mod 2^k of
// the undecimated level k. Both sides round each of the at most 2L products
// and sums of an element once, so per level they part by at most 2L units of
// 2^-53 of sum|h| times the largest input, which grows by sum|h| per level:
// after k levels, k * 2L * eps * (sum|h|)^k times the signal's largest value.
TEST_P(StationaryTransform, PhasesAreTheShiftedSignalsAnalyses)
{
    const TStationaryCase c = GetParam();
    const TVector x = RandomSignal(c.Length, static_cast<unsigned>(c.Order));
    const TVector& h = FilterFor(c.Family, c.Order);
    double sumOfMagnitudes = 0;
    for (const double tap : h)
        sumOfMagnitudes += std::abs(tap);

    std::vector<TVector> approximations{x};
    std::vector<TVector> details(1);
    for (std::int32_t k = 1; k <= c.Levels; ++k) {
        TVector next, detail;
        ASSERT_TRUE(StationaryAnalysisStep(approximations.back(), h, std::size_t{1} << (k - 1), next, &detail));
        approximations.push_back(next);
        details.push_back(detail);
    }
    const std::size_t period = std::size_t{1} << c.Levels;
    for (const std::size_t s : {std::size_t{0}, std::size_t{1}, period - 1, period / 2 + 1, period + 3}) {
        TVector rotated(c.Length);
        for (std::size_t i = 0; i < c.Length; ++i)
            rotated[i] = x[(i + s) % c.Length];
        TDecomposition record;
        Decompose(rotated, c.Family, c.Order, c.Levels, record);
        for (std::int32_t k = 1; k <= c.Levels; ++k) {
            const std::size_t spacing = std::size_t{1} << k;
            const double tolerance = k * 2.0 * static_cast<double>(h.size()) * std::numeric_limits<double>::epsilon() *
                                     std::pow(sumOfMagnitudes, k) * LargestMagnitude(x);
            const TVector& decimated = record.Details[static_cast<std::size_t>(k - 1)];
            ASSERT_EQ(decimated.size(), c.Length / spacing);
            for (std::size_t i = 0; i < decimated.size(); ++i)
                ASSERT_NEAR(details[static_cast<std::size_t>(k)][(spacing * i + s) % c.Length], decimated[i], tolerance)
                    << "shift " << s << ", level " << k << ", element " << i;
            if (k == c.Levels) {
                for (std::size_t i = 0; i < decimated.size(); ++i)
                    ASSERT_NEAR(approximations.back()[(spacing * i + s) % c.Length], record.Approximation[i], tolerance)
                        << "shift " << s << ", approximation " << i;
            }
        }
    }

    // The synthesis, level by level, gives the signal back to within the
    // filters' inaccuracy (the table's 14 decimals, as for Reconstruct).
    TVector rebuilt = approximations.back();
    for (std::int32_t k = c.Levels; k >= 1; --k) {
        TVector finer;
        ASSERT_TRUE(StationarySynthesisStep(h, rebuilt, &details[static_cast<std::size_t>(k)],
                                            std::size_t{1} << (k - 1), finer));
        rebuilt = finer;
    }
    for (std::size_t i = 0; i < c.Length; ++i)
        ASSERT_NEAR(rebuilt[i], x[i], 1e-10) << i;
}

INSTANTIATE_TEST_SUITE_P(OrdersAndLevels, StationaryTransform,
                         testing::Values(TStationaryCase{1, 1, 2}, TStationaryCase{1, 4, 48}, TStationaryCase{2, 3, 64},
                                         TStationaryCase{4, 5, 512}, TStationaryCase{10, 3, 160},
                                         TStationaryCase{10, 2, 40},
                                         // The other families, coiflet 5 with the longest filter.
                                         TStationaryCase{8, 3, 256, TWaveletFamily::Symlet},
                                         TStationaryCase{5, 2, 120, TWaveletFamily::Coiflet}),
                         [](const testing::TestParamInfo<TStationaryCase>& info) {
                             const char* family = info.param.Family == TWaveletFamily::Symlet    ? "Symlet"
                                                  : info.param.Family == TWaveletFamily::Coiflet ? "Coiflet"
                                                                                                 : "";
                             return family + std::string("Order") + std::to_string(info.param.Order) + "Level" +
                                    std::to_string(info.param.Levels) + "Length" + std::to_string(info.param.Length);
                         });

TEST(StationaryTransform, NoDetailIsZeros)
{
    const TVector a = RandomSignal(96, 3);
    const TVector zeros(96, 0.0);
    const TVector& h = FilterForOrder(3);
    TVector withZeros, without;
    ASSERT_TRUE(StationarySynthesisStep(h, a, &zeros, 4, withZeros));
    ASSERT_TRUE(StationarySynthesisStep(h, a, nullptr, 4, without));
    EXPECT_EQ(withZeros, without);
    // Without a detail vector the analysis leaves it alone.
    TVector next;
    ASSERT_TRUE(StationaryAnalysisStep(a, h, 2, next, nullptr));
    EXPECT_EQ(next.size(), a.size());
}

TEST(StationaryTransform, ValuesBeyondTheRangeAreReportedNotThrown)
{
    const double big = std::numeric_limits<double>::max();
    const TVector x{big, big, big, big, -big, big, big, -big};
    const TVector& h = FilterForOrder(2);
    TVector next, detail;
    EXPECT_FALSE(StationaryAnalysisStep(x, h, 1, next, &detail));
    EXPECT_EQ(next.size(), x.size());
    TVector output;
    EXPECT_FALSE(StationarySynthesisStep(h, x, &x, 1, output));
    const TVector half(8, 0.5 * big);
    EXPECT_TRUE(StationarySynthesisStep(h, half, &half, 1, output));
}

TEST(StationaryTransform, BadArgumentsFailBeforeAnyOutputChanges)
{
    const TVector x = RandomSignal(16, 4);
    const TVector& h = FilterForOrder(2);
    const TVector shortDetail(8, 0.0);
    TVector next{7.0};
    TVector detail{7.0};
    const auto untouched = [&] { return next == TVector{7.0} && detail == TVector{7.0}; };
    EXPECT_THAT(
        [&] {
            StationaryAnalysisStep(x, TVector{1.0, 2.0, 3.0}, 1, next, &detail);
        },
        ThrowsMessage<Failure>(kInvalidWaveletOrder));
    EXPECT_THAT([&] { StationaryAnalysisStep(x, h, 0, next, &detail); }, ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_THAT([&] { StationaryAnalysisStep(next, h, 1, next, &detail); }, ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_THAT([&] { StationaryAnalysisStep(x, h, 1, next, &next); }, ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_THAT([&] { StationarySynthesisStep(TVector{}, x, &x, 1, next); },
                ThrowsMessage<Failure>(kInvalidWaveletOrder));
    EXPECT_THAT([&] { StationarySynthesisStep(h, x, &shortDetail, 1, next); },
                ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_THAT([&] { StationarySynthesisStep(h, x, &detail, 1, detail); }, ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_THAT([&] { StationarySynthesisStep(h, x, nullptr, 0, next); }, ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_TRUE(untouched());
}

}  // namespace
