#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "workflow/EnergyShareText.h"

namespace {

TEST(EnergyShareText, TwoDecimalsAndNoShareHidden)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // percent, text
    const std::pair<double, const char*> cases[] = {
        {12.3449, "12.34 %"}, {12.345, "12.35 %"},  // 12.345 is stored a little above
        {0, "0.00 %"},        {100, "100.00 %"},   {100.004, "100.00 %"}, {0.0049, "< 0.01 %"},
        {1e-300, "< 0.01 %"}, {0.005, "0.01 %"},   {99.999, "100.00 %"},  {nan, "-"},
    };
    for (const auto& [percent, text] : cases)
        EXPECT_EQ(EnergyShareText(percent), text) << percent;
}

TEST(EnergyShareBarFraction, ShareOfAFullBarClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // percent, fraction
    const std::pair<double, double> cases[] = {{0, 0}, {25, 0.25}, {100, 1}, {100.3, 1}, {-1, 0}, {nan, 0}};
    for (const auto& [percent, fraction] : cases)
        EXPECT_EQ(EnergyShareBarFraction(percent), fraction) << percent;
}

TEST(EnergyShareTexts, MarkAndToolTipsSayWhatTheSharesAre)
{
    const std::vector<TEnergyShare> even{{"A2", 80}, {"D2", 15}, {"D1", 5}};
    const std::vector<TEnergyShare> padded{{"A9", 563.25, 5}, {"D5", 70, 5}, {"D4", 6.75}, {"D1", 5}};
    const std::vector<TEnergyShare> silent{{"A3", 0, 1}, {"D3", 0, 1}, {"D2", 0, 1}, {"D1", 0, 1}};

    EXPECT_EQ(EnergyComponentText(padded[0]), "A9*");
    EXPECT_EQ(EnergyComponentText(padded[2]), "D4");

    const std::string evenTip = EnergySharesToolTip(even);
    EXPECT_NE(evenTip.find("add up to 100 % (up to rounding)"), std::string::npos) << evenTip;
    EXPECT_EQ(evenTip.find('*'), std::string::npos) << evenTip;

    // The sum is told as it is, 645.00 %, never as "slightly more than 100 %".
    const std::string paddedTip = EnergySharesToolTip(padded);
    EXPECT_NE(paddedTip.find("add up to 645.00 %, not 100 %"), std::string::npos) << paddedTip;
    EXPECT_NE(paddedTip.find("marked *"), std::string::npos) << paddedTip;
    EXPECT_EQ(paddedTip.find("slightly"), std::string::npos) << paddedTip;

    const std::string silentTip = EnergySharesToolTip(silent);
    EXPECT_NE(silentTip.find("no energy, so every share is 0"), std::string::npos) << silentTip;
    EXPECT_EQ(silentTip.find("100 %"), std::string::npos) << silentTip;

    // A marked row says first which padding it holds; the others say what the table says.
    EXPECT_EQ(EnergyShareToolTip(padded[1], padded),
              "D5* holds energy of samples added by padding, from the odd-length input of level 5 on, so its "
              "share is no part of the signal's energy.\n\n" +
                  paddedTip);
    EXPECT_EQ(EnergyShareToolTip(padded[2], padded), paddedTip);
}

}  // namespace
