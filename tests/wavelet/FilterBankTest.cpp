// The coefficient table, the filters built from it, and FilterForOrder.
#include <climits>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/WavInternals.h"

namespace {

using ::testing::ThrowsMessage;

// sqrt(2) to the 113-bit significand of __float128, by Newton's method from
// the double estimate (each step doubles the correct bits: 53 -> 106 -> 113).
__float128 QuadSqrt2()
{
    __float128 r = 1.4142135623730951;
    for (int step = 0; step < 3; ++step) {
        r = r - (r * r - 2) / (2 * r);
    }
    return r;
}

TEST(WaveletFilters, EveryTapIsTheCorrectlyRoundedProductOfSqrt2AndTheTableValue)
{
    // Independent of the engine's Extended route: the product with a 113-bit
    // sqrt(2) is rounded to double once more, which can only differ from the
    // exact rounding for a product within 2^-60 ulp of a tie.
    const __float128 sqrt2 = QuadSqrt2();
    int checked = 0;
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& filter = WaveletFilters[order];
        ASSERT_EQ(filter.size(), 2u * order);
        ASSERT_EQ(ScalingCoefficients[order].size(), 2u * order);
        for (std::size_t k = 0; k < filter.size(); ++k) {
            const double expected = static_cast<double>(sqrt2 * static_cast<__float128>(ScalingCoefficients[order][k]));
            EXPECT_EQ(filter[k], expected) << "order " << order << ", tap " << k;
            ++checked;
        }
    }
    EXPECT_EQ(checked, 110);
}

TEST(WaveletFilters, HoldTheStoredTableValuesNotTheExactFilters)
{
    EXPECT_EQ(WaveletFilters[1], (TVector{0.7071067811865476, 0.7071067811865476}));
    EXPECT_EQ(WaveletFilters[2],
              (TVector{0.4829629131446902, 0.836516303737469, 0.22414386804185732, -0.12940952255092145}));
    // (1 + sqrt 3) / (4 sqrt 2), the exact first tap of order 2, rounded to double.
    EXPECT_NE(WaveletFilters[2][0], 0.48296291314453416);
}

// The filters' stated inaccuracy, per order: squares add up to 1 and even
// shifts are orthogonal to within these (order 1 to within rounding).
double OrthonormalityTolerance(int order)
{
    if (order == 1) {
        return 2e-16;
    }
    return order == 9 ? 3e-11 : 5e-12;
}

TEST(WaveletFilters, AreOrthonormalWithinTheTablesInaccuracy)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = WaveletFilters[order];
        const std::size_t L = h.size();
        // Summed in Extended: a double sum of the order-1 squares is already
        // 2.2e-16 from 1, while the exact sum is 1.37e-16 from it.
        Extended sum = 0;
        for (double tap : h) {
            sum += tap;
        }
        EXPECT_NEAR(static_cast<double>(sum - std::sqrt(static_cast<Extended>(2))), 0.0, 1.5e-14) << "order " << order;
        for (std::size_t shift = 0; shift < L; shift += 2) {
            Extended product = 0;
            for (std::size_t k = 0; k + shift < L; ++k) {
                product += static_cast<Extended>(h[k]) * h[k + shift];
            }
            const Extended expected = shift == 0 ? 1 : 0;
            EXPECT_NEAR(static_cast<double>(product - expected), 0.0, OrthonormalityTolerance(order))
                << "order " << order << ", shift " << shift;
        }
    }
    Extended order9Energy = 0;
    for (double tap : WaveletFilters[9]) {
        order9Energy += static_cast<Extended>(tap) * tap;
    }
    EXPECT_NEAR(static_cast<double>(order9Energy - 1), -2.959e-11, 0.001e-11);
}

TEST(ScalingCoefficients, EachRowAddsUpToOne)
{
    // The rows of orders 5 and 8 miss 1 by 1.004e-14 and 1.006e-14, so the
    // bound is 1.1e-14 rather than a round 1e-14.
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        Extended sum = 0;
        for (double tap : ScalingCoefficients[order]) {
            sum += tap;
        }
        EXPECT_NEAR(static_cast<double>(sum), 1.0, 1.1e-14) << "order " << order;
    }
}

TEST(FilterForOrder, GivesTheFilterOfEveryOrder)
{
    // Each order's own row, not a neighbour's: an order of N has 2N taps.
    for (std::int32_t order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        EXPECT_EQ(FilterForOrder(order).size(), 2u * static_cast<std::size_t>(order)) << "order " << order;
        EXPECT_EQ(FilterForOrder(order), WaveletFilters[static_cast<std::size_t>(order)]) << "order " << order;
    }
    EXPECT_EQ(FilterForOrder(1), (TVector{0.7071067811865476, 0.7071067811865476}));
}

TEST(FilterForOrder, RejectsOrdersOutsideOneToTen)
{
    for (std::int32_t order : {0, 11, -1, INT_MIN, INT_MAX}) {
        EXPECT_THAT([order] { FilterForOrder(order); }, ThrowsMessage<Failure>(kInvalidWaveletOrder))
            << "order " << order;
    }
}

}  // namespace
