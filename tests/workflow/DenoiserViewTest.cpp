#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "workflow/DenoiserView.h"
#include "workflow/SampleRateText.h"

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TDetailChoice Choice(TKeptDetails kept, std::vector<bool> levels, TThresholdKind kind)
{
    TDetailChoice choice;
    choice.Kept = kept;
    choice.KeptLevels = std::move(levels);
    choice.Threshold = kind;
    return choice;
}

TEST(ThresholdMarks, KeptLevelsDrawTheirThresholdAndTheRestSayZero)
{
    // Level 1 kept with t = 0.5, level 2 dropped, level 3 kept but its
    // infinite threshold took every coefficient, level 4 beyond the choice.
    const TDetailChoice choice = Choice(TKeptDetails::Levels, {true, false, true}, TThresholdKind::Soft);
    const std::vector<TLevelMark> marks = ThresholdMarks(choice, {0.5, kNaN, kInf, kNaN}, 4);
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_FALSE(marks[0].Zeroed);
    EXPECT_EQ(marks[0].Threshold, 0.5);
    for (const std::size_t k : {1u, 2u, 3u}) {
        EXPECT_TRUE(marks[k].Zeroed) << k + 1;
        EXPECT_TRUE(std::isnan(marks[k].Threshold)) << k + 1;
    }
    // Every level dropped: each one says so.
    for (const TLevelMark& mark : ThresholdMarks(Choice(TKeptDetails::None, {}, TThresholdKind::Hard), {kNaN}, 1))
        EXPECT_TRUE(mark.Zeroed);
}

TEST(ThresholdMarks, NoneWithoutThresholds)
{
    // The usual synthesis (approximation alone) and keeping levels as they
    // are draw nothing beside the rebuilt line.
    EXPECT_TRUE(ThresholdMarks(TDetailChoice{}, {kNaN, kNaN}, 2).empty());
    EXPECT_TRUE(ThresholdMarks(Choice(TKeptDetails::Levels, {true}, TThresholdKind::Off), {kNaN, kNaN}, 2).empty());
}

TEST(Residual, IsTheSignalLessTheRebuiltOneRoundingEach)
{
    const TVector signal{1.0, 1e16, -2.5, 0.1};
    const TVector rebuilt{0.75, 1.0, -2.5, 0.3};
    EXPECT_EQ(ResidualOf(signal, rebuilt), (TVector{0.25, 1e16 - 1.0, 0.0, 0.1 - 0.3}));
    EXPECT_TRUE(ResidualOf({}, {}).empty());
}

TEST(Residual, SaysAtHowManySamplesItOverflows)
{
    // Samples near the largest doubles whose rebuild took the other sign.
    const double big = 1.5e308;
    const TVector signal{big, -big, 1.0, big};
    const TVector rebuilt{-big, big, 0.5, -big};
    const TVector residual = ResidualOf(signal, rebuilt);
    EXPECT_TRUE(std::isinf(residual[0]) && std::isinf(residual[1]) && std::isinf(residual[3]));
    const struct {
        TVector Residual;
        const char* Text;
    } cases[] = {
        {{0.5, -1.0}, ""},
        {{}, ""},
        {{kInf, 1.0, 2.0}, "overflows at 1 sample"},
        {residual, "overflows at 3 samples"},
        {{-kInf, kInf}, "overflows at every sample"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResidualOverflowText(c.Residual), c.Text);
}

TEST(SampleRateText, ParsesARateInItsRangeOrNothing)
{
    EXPECT_EQ(ParseSampleRate("360"), 360.0);
    EXPECT_EQ(ParseSampleRate("  44100.5\t"), 44100.5);
    EXPECT_EQ(ParseSampleRate("1e3"), 1000.0);
    EXPECT_EQ(ParseSampleRate("1e-12"), 1e-12);
    EXPECT_EQ(ParseSampleRate("1e12"), 1e12);
    EXPECT_FALSE(ParseSampleRate(""));
    EXPECT_FALSE(ParseSampleRate("   "));
    // A subnormal rate puts every time but the first at infinity, and 1e308
    // every tick at "0"; the message names the range.
    for (const std::string bad : {"0", "-360", "abc", "360 Hz", "inf", "nan", "1e999", "0x10", "3,5", "1e-320",
                                  "9.9e-13", "1e308", "1.0000001e12"}) {
        try {
            ParseSampleRate(bad);
            ADD_FAILURE() << bad;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), "The sample rate must be a number of samples a second from 1e-12 to 1e12 (Hz), "
                                      "not '" +
                                          bad + "'");
        }
    }
}

TEST(SampleRateText, BandsReadWithAtMostThreeWholeDigits)
{
    // The bands of the ECG's rate at level 4 and of CD audio, as the
    // formula gives them: D_k from fs / 2^(k+1) to fs / 2^k, A_L from 0.
    const struct {
        TFrequencyBand Band;
        std::string Text;
    } cases[] = {
        {DetailBand(1, 360), "90\u2013180 Hz"},        {DetailBand(4, 360), "11\u201322 Hz"},
        {ApproximationBand(4, 360), "0\u201311 Hz"},   {DetailBand(1, 44100), "11\u201322 kHz"},
        {DetailBand(2, 44100), "5.5\u201311 kHz"},     {DetailBand(6, 44100), "345\u2013689 Hz"},
        {DetailBand(9, 44100), "43\u201386 Hz"},       {DetailBand(1, 2000), "0.5\u20131 kHz"},
        {ApproximationBand(9, 360), "0\u20130.35 Hz"}, {DetailBand(1, 9e8), "225\u2013450 MHz"},
        {DetailBand(1, 1e12), "250\u2013500 GHz"},     {DetailBand(1, 1e-12), "2.5e-13\u20135e-13 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BandText(c.Band), c.Text);
    EXPECT_EQ(BandText(DetailBand(4, 360), 6), "11.25\u201322.5 Hz");
    // The tooltip's six digits at the ends of the rates a signal may have,
    // and never hundreds of digits even beyond them.
    EXPECT_EQ(BandText(DetailBand(9, 1e12), 6), "0.976562\u20131.95312 GHz");
    EXPECT_EQ(BandText(ApproximationBand(1, 1e-12), 6), "0\u20132.5e-13 Hz");
    EXPECT_EQ(BandText(DetailBand(1, 1e308), 6), "2.5e+298\u20135e+298 GHz");
    EXPECT_EQ(SampleRateText(360), "360 Hz");
    EXPECT_EQ(SampleRateText(12.5), "12.5 Hz");
}

}  // namespace
