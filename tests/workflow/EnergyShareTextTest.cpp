/*
 * Checks the texts and bar lengths that present how a signal's energy splits over its components.
 * Single numbers come first: a percentage, its bar and a frequency band. The later tests pass
 * whole lists of shares, because the tooltip and the note depend on the sum, on padding and on the
 * boundary mode together. Tooltips are mostly searched for phrases, both ones that must appear and
 * ones that must not.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "workflow/EnergyShareText.h"

namespace {

// A share above 0 that would round to 0.00 reads "< 0.01 %", so it cannot be mistaken for a true
// 0. The switch lies at 0.005, whose stored value is a little above and rounds up to 0.01. NaN, a
// share without a value, becomes a dash.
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

// Shares can exceed 100 when padding or an extension adds energy, so the bar stops at 1. NaN must
// give 0 here, since it would slip through a clamp made of plain comparisons.
TEST(EnergyShareBarFraction, ShareOfAFullBarClamped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // percent, fraction
    const std::pair<double, double> cases[] = {{0, 0}, {25, 0.25}, {100, 1}, {100.3, 1}, {-1, 0}, {nan, 0}};
    for (const auto& [percent, fraction] : cases)
        EXPECT_EQ(EnergyShareBarFraction(percent), fraction) << percent;
}

// Detail level j spans rate/2^(j+1) to rate/2^j, so level 4 at 360 Hz is 11.25 to 22.5. The upper
// end picks the unit for both ends, and does so after rounding: 999.7 becomes 1000 at three digits
// and moves on to 1.00 kHz, while 999.4 stays in Hz. GHz is the largest unit, so 4e12 Hz falls
// back to an exponent.
TEST(EnergyBandText, ThreeSignificantDigitsInTheUnitOfTheUpperEnd)
{
    // band, text: exact ends drop their zeros, rounded ones keep them; ties
    // go to even on the exact value (11.25 is exact, 11.025 a little below).
    const struct {
        TFrequencyBand Band;
        const char* Text;
    } cases[] = {
        {ApproximationBand(4, 360), "0\u201311.2 Hz"},
        {DetailBand(4, 360), "11.2\u201322.5 Hz"},
        {DetailBand(1, 360), "90\u2013180 Hz"},
        {ApproximationBand(9, 360), "0\u20130.352 Hz"},
        {DetailBand(1, 44100), "11.0\u201322.1 kHz"},
        {DetailBand(5, 44100), "0.689\u20131.38 kHz"},
        {DetailBand(6, 44100), "345\u2013689 Hz"},
        {DetailBand(9, 44100), "43.1\u201386.1 Hz"},
        {DetailBand(1, 48000), "12\u201324 kHz"},
        {DetailBand(1, 2000), "0.5\u20131 kHz"},
        {{0, 999.4}, "0\u2013999 Hz"},
        {{0, 999.7}, "0\u20131.00 kHz"},
        {DetailBand(1, 9e8), "225\u2013450 MHz"},
        {DetailBand(1, 1e10), "2.5\u20135 GHz"},
        {DetailBand(1, 8e12), "2e+03\u20134e+03 GHz"},
        {ApproximationBand(1, 1e-4), "0\u20132.5e-05 Hz"},
        {DetailBand(3, 1e-3), "6.25e-05\u20130.000125 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnergyBandText(c.Band), c.Text) << c.Band.Low << " " << c.Band.High;
}

TEST(EnergyShareTexts, MarkAndToolTipsSayWhatTheSharesAre)
{
    const std::vector<TEnergyShare> even{{"A2", 80}, {"D2", 15}, {"D1", 5}};
    // The third field is the level from which odd-length input was padded; left out, it is 0 and
    // the row has no mark. These shares sum to 563.25 + 70 + 6.75 + 5 = 645.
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

    // Padding whose samples hold next to no energy leaves a sum that reads
    // 100.00 %: the tooltip says 100 %, never "100.00 %, not 100 %".
    for (const double sum : {100.0, 100.004, 99.9999}) {
        // A3 takes what the other rows leave, so the list adds up to sum.
        const std::vector<TEnergyShare> faint{{"A3", sum - 90, 2}, {"D3", 0, 2}, {"D2", 5, 2}, {"D1", 85}};
        const std::string faintTip = EnergySharesToolTip(faint);
        EXPECT_NE(faintTip.find("marked *"), std::string::npos) << faintTip;
        EXPECT_NE(faintTip.find("add up to 100 % (up to rounding)"), std::string::npos) << faintTip;
        EXPECT_EQ(faintTip.find("not 100 %"), std::string::npos) << faintTip;
    }
    // The sum is 100.006, which two decimals show as 100.01, so the tooltip must now name it.
    const std::vector<TEnergyShare> justShown{{"A3", 10.006, 2}, {"D3", 0, 2}, {"D2", 5, 2}, {"D1", 85}};
    EXPECT_NE(EnergySharesToolTip(justShown).find("add up to 100.01 %, not 100 %"), std::string::npos);

    const std::string silentTip = EnergySharesToolTip(silent);
    EXPECT_NE(silentTip.find("no energy, so every share is 0"), std::string::npos) << silentTip;
    EXPECT_EQ(silentTip.find("100 %"), std::string::npos) << silentTip;

    // A marked row says first which padding it holds; the others say what the table says.
    EXPECT_EQ(EnergyShareToolTip(padded[1], padded),
              "D5* holds energy of samples added by padding, from the odd-length input of level 5 on, so its "
              "share is no part of the signal's energy.\n\n" +
                  paddedTip);
    // D4 lies above the padded levels, so its row gets the common tooltip without a lead sentence.
    EXPECT_EQ(EnergyShareToolTip(padded[2], padded), paddedTip);
}

// In an extension mode the shares need not add up to 100 %: the note and the
// tooltip give the sum and the reason, with or without energy to split.
TEST(EnergyShareTexts, AnExtensionModeSaysWhatTheSharesAddUpTo)
{
    constexpr TBoundaryMode kSymmetric = TBoundaryMode::Symmetric;
    // No row is padded here; the mode alone explains the sum, 80.2 + 15.1 + 5.07 = 100.37.
    const std::vector<TEnergyShare> extended{
        {"A2", 80.2, 0, kSymmetric}, {"D2", 15.1, 0, kSymmetric}, {"D1", 5.07, 0, kSymmetric}};
    const std::string note = "The shares add up to 100.37 %: in symmetric mode the coefficients include the extension.";
    EXPECT_EQ(EnergyModeNote(extended), note);
    const std::string tip = EnergySharesToolTip(extended);
    // The spaces on both sides prove that the note stands inside the tooltip as a whole sentence
    // between others.
    EXPECT_NE(tip.find(" " + note + " "), std::string::npos) << tip;
    EXPECT_NE(tip.find("periodization gives a split that adds up to 100 %"), std::string::npos) << tip;
    EXPECT_EQ(tip.find("(up to rounding)"), std::string::npos) << tip;
    EXPECT_EQ(EnergyShareToolTip(extended[1], extended), tip);

    std::vector<TEnergyShare> zeroMode = extended;
    for (TEnergyShare& share : zeroMode)
        share.Mode = TBoundaryMode::Zero;
    EXPECT_EQ(EnergyModeNote(zeroMode),
              "The shares add up to 100.37 %: in zero mode the coefficients include the extension.");

    // The shares still sum to 100.37, yet the note is empty: the mode decides whether there is
    // one, not the sum.
    std::vector<TEnergyShare> periodic = extended;
    for (TEnergyShare& share : periodic)
        share.Mode = TBoundaryMode::Periodization;
    EXPECT_EQ(EnergyModeNote(periodic), "");
    // Without energy there is no sum worth explaining, so even an extension mode gives no note.
    const std::vector<TEnergyShare> silent{{"A1", 0, 0, kSymmetric}, {"D1", 0, 0, kSymmetric}};
    EXPECT_EQ(EnergyModeNote(silent), "");
    EXPECT_NE(EnergySharesToolTip(silent).find("no energy"), std::string::npos);
}

}  // namespace
