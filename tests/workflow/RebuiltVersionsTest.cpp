#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "workflow/RebuiltVersions.h"
#include "workflow/VersionText.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kLargest = std::numeric_limits<double>::max();

struct TMeasureCase {
    const char* Name;
    TVector Reference, Version;
    double Rmse, SnrDb;
};

// Worked by hand; the SNR within 1e-12 dB, the RMSE exact but for the last
// bit of its root.
const TMeasureCase kMeasureCases[] = {
    // errors +-1: RMSE 1, SNR 10 log10(30 / 4)
    {"Plain", {1, 2, 3, 4}, {2, 1, 4, 3}, 1, 8.750612633917001},
    {"Equal", {1, 2, 3, 4}, {1, 2, 3, 4}, 0, kInf},
    {"ZeroReferenceMatched", {0, 0}, {0, 0}, 0, kInf},
    {"ZeroReferenceMissed", {0, 0}, {3, 4}, std::sqrt(12.5), -kInf},
    // squares beyond the double range: 10 log10(2e600 / 8e600)
    {"Huge", {1e300, 1e300}, {-1e300, -1e300}, 2e300, -6.020599913279624},
    // squares below it: the SNR of a version of zeros is 0 dB
    {"Tiny", {3e-300, 4e-300}, {0, 0}, 3.5355339059327378e-300, 0},
    {"Overflowing", {-kLargest, 0}, {kLargest, 0}, kInf, -kInf},
    {"Empty", {}, {}, 0, kInf},
};

class VersionMeasures : public testing::TestWithParam<TMeasureCase> {};

TEST_P(VersionMeasures, RmseAndSnrAreTheDefinitionsNeverNaN)
{
    const TMeasureCase& c = GetParam();
    const double rmse = RmsDifference(c.Version, c.Reference);
    const double snr = SignalToNoiseDb(c.Reference, c.Version);
    EXPECT_FALSE(std::isnan(rmse));
    EXPECT_FALSE(std::isnan(snr));
    if (std::isinf(c.Rmse))
        EXPECT_EQ(rmse, c.Rmse);
    else
        EXPECT_NEAR(rmse, c.Rmse, c.Rmse * 2 * std::numeric_limits<double>::epsilon());
    if (std::isinf(c.SnrDb))
        EXPECT_EQ(snr, c.SnrDb);
    else
        EXPECT_NEAR(snr, c.SnrDb, 1e-12);
    EXPECT_EQ(RmsDifference(c.Reference, c.Version), rmse);  // either order
}

INSTANTIATE_TEST_SUITE_P(ByHand, VersionMeasures, testing::ValuesIn(kMeasureCases),
                         [](const testing::TestParamInfo<TMeasureCase>& info) { return std::string(info.param.Name); });

TRebuiltVersion Made(double value)
{
    TRebuiltVersion version;
    version.Rebuilt = std::make_shared<const TVector>(4, value);
    return version;
}

std::vector<std::uint32_t> Numbers(const TRebuiltVersions& versions)
{
    std::vector<std::uint32_t> numbers;
    for (const TRebuiltVersion& version : versions.All())
        numbers.push_back(version.Number);
    return numbers;
}

std::vector<std::size_t> Slots(const TRebuiltVersions& versions)
{
    std::vector<std::size_t> slots;
    for (const TRebuiltVersion& version : versions.All())
        slots.push_back(version.ColourSlot);
    return slots;
}

TEST(RebuiltVersions, EachNewOneIsSelectedAndTheNinthDropsTheOldest)
{
    using testing::ElementsAre;
    TRebuiltVersions versions;
    EXPECT_EQ(versions.SelectedVersion(), nullptr);
    for (int i = 1; i <= 8; ++i) {
        EXPECT_FALSE(versions.Add(Made(i)));
        EXPECT_EQ(versions.SelectedIndex(), static_cast<std::size_t>(i - 1));
    }
    EXPECT_THAT(Slots(versions), ElementsAre(0, 1, 2, 3, 4, 5, 6, 7));
    versions.Select(2);
    EXPECT_EQ(versions.Add(Made(9)), 1u);
    EXPECT_THAT(Numbers(versions), ElementsAre(2, 3, 4, 5, 6, 7, 8, 9));
    EXPECT_EQ(versions.SelectedVersion()->Number, 9u);
    // The one that went leaves its slot to the new one; the rest keep theirs.
    EXPECT_THAT(Slots(versions), ElementsAre(1, 2, 3, 4, 5, 6, 7, 0));
    EXPECT_EQ((*versions.SelectedVersion()->Rebuilt)[0], 9);
}

TEST(RebuiltVersions, RemovingSelectsTheLatestLeftAndClearingRestartsTheCount)
{
    using testing::ElementsAre;
    TRebuiltVersions versions;
    for (int i = 1; i <= 4; ++i)
        versions.Add(Made(i));
    versions.Select(1);
    versions.Select(7);  // none there: nothing changes
    EXPECT_EQ(versions.SelectedIndex(), 1u);
    versions.RemoveSelected();
    EXPECT_THAT(Numbers(versions), ElementsAre(1, 3, 4));
    EXPECT_EQ(versions.SelectedVersion()->Number, 4u);
    versions.Add(Made(5));  // the freed slot, 1
    EXPECT_THAT(Slots(versions), ElementsAre(0, 2, 3, 1));
    versions.SetShown(0, false);
    EXPECT_FALSE(versions.All()[0].Shown);
    EXPECT_TRUE(versions.All()[1].Shown);
    for (int i = 0; i < 4; ++i)
        versions.RemoveSelected();
    EXPECT_TRUE(versions.Empty());
    versions.RemoveSelected();  // nothing to remove
    versions.Add(Made(1));
    versions.Clear();
    versions.Add(Made(1));
    EXPECT_THAT(Numbers(versions), ElementsAre(1));
}

TEST(RebuiltVersions, ScoresFollowTheReference)
{
    TRebuiltVersions versions;
    versions.Add(Made(1));
    versions.Add(Made(3));
    const TVector reference(4, 2);
    versions.Score(&reference);
    for (const TRebuiltVersion& version : versions.All()) {
        ASSERT_TRUE(version.Score);
        EXPECT_EQ(version.Score->Rmse, 1);
        EXPECT_NEAR(version.Score->SnrDb, 20 * std::log10(2.0), 1e-12);
    }
    versions.Score(nullptr);
    EXPECT_FALSE(versions.All()[0].Score);
}

TDetailChoice Choice(TKeptDetails kept, TThresholdKind kind = TThresholdKind::Off,
                     TThresholdRule rule = TThresholdRule::Universal, std::int32_t shifts = 1)
{
    TDetailChoice choice;
    choice.Kept = kept;
    choice.Threshold = kind;
    choice.Rule = rule;
    choice.Shifts = shifts;
    return choice;
}

TRebuiltVersion Described(TWaveletFamily family, std::int32_t order, std::int32_t level, TDetailChoice choice,
                          TBoundaryMode mode = TBoundaryMode::Periodization)
{
    TRebuiltVersion version;
    version.Family = family;
    version.Order = order;
    version.Level = level;
    version.Mode = mode;
    version.Choice = std::move(choice);
    return version;
}

TEST(VersionText, SaysWhatMadeTheVersionInOneLine)
{
    using enum TKeptDetails;
    using enum TThresholdKind;
    using enum TThresholdRule;
    const auto db = TWaveletFamily::Daubechies;
    TDetailChoice sureEach = Choice(All, Soft, Sure, kAllShifts);
    sureEach.Noise = TNoiseEstimate::EachLevel;
    TDetailChoice wiener = Choice(All, Off, Wiener, kAllShifts);
    TDetailChoice fdr = Choice(Levels, Hard, Fdr);
    fdr.FdrQ = 0.1;
    fdr.KeptLevels = {true, false, true};
    TDetailChoice value = Choice(All, Soft, Value, 4);
    value.Value = 0.25;
    value.Noise = TNoiseEstimate::EachLevel;  // no sigma in a value: not said
    TDetailChoice oneLevel = Choice(Levels);
    oneLevel.KeptLevels = {false, true, false, true};  // level 4 beyond the analysis
    TDetailChoice noLevel = Choice(Levels);
    TDetailChoice ebayesOnTwo = Choice(Levels, Off, EmpiricalBayes);
    ebayesOnTwo.KeptLevels = {true, true};
    TDetailChoice kindless = Choice(All, Off, Sure);  // a threshold rule with thresholding off

    const struct {
        TRebuiltVersion Version;
        std::size_t Length;
        std::string Text;
    } cases[] = {
        {Described(db, 4, 5, sureEach), 2048, "db4, level 5: soft SURE, noise each level, all 32 shifts"},
        {Described(TWaveletFamily::Symlet, 8, 3, Choice(None), TBoundaryMode::Symmetric), 2048,
         "sym8, level 3, symmetric: approximation alone"},
        {Described(db, 4, 5, wiener), 2048, "db4, level 5: Wiener (sym8), all 32 shifts"},
        {Described(db, 4, 5, wiener), 20, "db4, level 5: Wiener (sym8), all 20 shifts"},  // n < 2^level
        {Described(db, 2, 3, fdr), 64, "db2, level 3: hard FDR q = 0.1 on details 1 and 3"},
        {Described(TWaveletFamily::Coiflet, 1, 2, Choice(All, Off, Universal, 4)), 64,
         "coif1, level 2: all details, 4 shifts"},
        {Described(db, 3, 3, value), 64, "db3, level 3: soft t = 0.25, 4 shifts"},
        {Described(db, 3, 3, oneLevel), 64, "db3, level 3: detail 2"},
        {Described(db, 3, 3, noLevel), 64, "db3, level 3: no details"},
        {Described(db, 3, 2, ebayesOnTwo), 64, "db3, level 2: Empirical Bayes on details 1 and 2"},
        {Described(db, 3, 2, Choice(All, Hard, BayesShrink)), 64, "db3, level 2: hard BayesShrink"},
        {Described(db, 3, 2, kindless), 64, "db3, level 2: all details"},
        {Described(db, 3, 2, Choice(None, Off, Universal, 3)), 64, "db3, level 2: approximation alone, 3 shifts"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VersionText(c.Version, c.Length), c.Text);
}

TEST(VersionText, FiguresHaveFourDigitsAndInfinitiesInWords)
{
    TRebuiltVersion version;
    version.ResidualRms = 0.30712345;
    EXPECT_EQ(VersionFiguresText(version), "residual RMS 0.3071");
    version.Score = TVersionScore{0.120149, 18.7249};
    EXPECT_EQ(VersionFiguresText(version), "residual RMS 0.3071; RMSE 0.1201, SNR 18.72 dB");
    version.Score = TVersionScore{0, kInf};
    version.ResidualRms = 1.5e-7;
    EXPECT_EQ(VersionFiguresText(version), "residual RMS 1.5e-07; RMSE 0, SNR ∞ dB");
    version.Score = TVersionScore{kInf, -kInf};
    version.ResidualRms = kInf;
    EXPECT_EQ(VersionFiguresText(version), "residual RMS ∞; RMSE ∞, SNR -∞ dB");
}

}  // namespace
