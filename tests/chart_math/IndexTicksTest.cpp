#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>

#include "chart_math/IndexTicks.h"

namespace {

// span, wanted intervals, step
struct TStepCase {
    double Span;
    int Wanted;
    double Step;
};

TEST(IndexTickStep, NearestOneTwoFiveStepNeverBelowOne)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TStepCase cases[] = {
        // a view of a few samples: every index
        {0.4, 5, 1},
        {2, 5, 1},
        {7.5, 5, 1},
        // where the default ticker would take 2.5
        {12.5, 5, 2},
        {17.4, 5, 2},
        {17.6, 5, 5},
        {37, 5, 5},
        {37.6, 5, 10},
        {100, 5, 20},
        {4999, 5, 1000},
        {1e6, 5, 200000},
        {1e9, 4, 2e8},
        // degenerate views and requests
        {0, 5, 1},
        {-10, 5, 1},
        {inf, 5, 1},
        {nan, 5, 1},
        {100, 0, 1},
    };
    for (const TStepCase& c : cases)
        EXPECT_EQ(IndexTickStep(c.Span, c.Wanted), c.Step) << "span " << c.Span << ", " << c.Wanted << " wanted";
}

// For spans across many magnitudes: the step is whole, a 1-2-5 step, and the
// number of intervals stays near the wish; every sub-tick is whole too.
TEST(IndexTickStep, WholeStepsAndSubTicksAcrossMagnitudes)
{
    for (const int wanted : {3, 5, 8}) {
        for (double span = 0.01; span < 1e12; span *= 1.07) {
            const double step = IndexTickStep(span, wanted);
            SCOPED_TRACE(testing::Message() << "span " << span << ", " << wanted << " wanted, step " << step);
            ASSERT_GE(step, 1.0);
            ASSERT_EQ(step, std::floor(step));
            const double magnitude = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double mantissa = step / magnitude;
            ASSERT_TRUE(mantissa == 1 || mantissa == 2 || mantissa == 5);
            if (span > 1.5 * wanted) {
                EXPECT_GE(span / step, 0.7 * wanted);
                EXPECT_LT(span / step, 1.75 * wanted);
            }
            const double subStep = step / (IndexSubTickCount(step) + 1);
            EXPECT_GE(subStep, 1.0);
            EXPECT_EQ(subStep, std::floor(subStep));
        }
    }
}

TEST(IndexSubTickCount, DividesEachStepIntoWholeNumbers)
{
    // step: sub-ticks
    const std::pair<double, int> cases[] = {{1, 0}, {2, 1}, {5, 4}, {10, 4}, {20, 3}, {50, 4}, {100, 4}, {2e6, 3}};
    for (const auto& [step, count] : cases)
        EXPECT_EQ(IndexSubTickCount(step), count) << "step " << step;
}

}  // namespace
