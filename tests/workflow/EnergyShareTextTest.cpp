#include <gtest/gtest.h>

#include <limits>
#include <utility>

#include "EnergyShareText.h"

namespace {

TEST(EnergyShareText, TwoDecimalsAndNoShareHidden)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // percent, text
    const std::pair<double, const char*> cases[] = {
        {12.3449, "12.34 %"},    {12.345, "12.35 %"},  // 12.345 is stored a little above
        {0, "0.00 %"},           {100, "100.00 %"},      {100.004, "100.00 %"},
        {0.0049, "< 0.01 %"},    {1e-300, "< 0.01 %"},   {0.005, "0.01 %"},
        {99.999, "100.00 %"},    {nan, "-"},
    };
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(EnergyShareText(percent), text) << percent;
}

TEST(EnergyShareBarFraction, ShareOfAFullBarClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // percent, fraction
    const std::pair<double, double> cases[] = {{0, 0},     {25, 0.25}, {100, 1},
                                               {100.3, 1}, {-1, 0},    {nan, 0}};
    for (const auto& [percent, fraction] : cases)
        EXPECT_EQ(EnergyShareBarFraction(percent), fraction) << percent;
}

}  // namespace
