// Every rule through the choice: one record, shift by shift, all shifts in
// the undecimated pass, kept levels, the noise estimate of each level, and
// the choices the rules refuse.
//
// The rules with a shrinkage of their own (NeighCoeff, BlockJS, Empirical
// Bayes, Wiener) run here through their functions in Shrinkage.h; the cases
// that use them are named "Own..." and fail while those functions are
// placeholders.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "workflow/Components.h"
#include "workflow/DenoiserView.h"
#include "workflow/Denoising.h"
#include "workflow/DetailChoiceText.h"

namespace {

using enum TThresholdRule;

constexpr TThresholdRule kAllRules[] = {Universal, BayesShrink, Value,   Minimax,        Sure,
                                        Fdr,       NeighCoeff,  BlockJs, EmpiricalBayes, Wiener};

// A ramp with steps and Gaussian noise whose deviation grows toward the
// coarse levels when `coloured` (white noise filtered by a short moving
// sum), so that each level's sigma differs from the finest level's.
TVector NoisySignal(std::size_t n, unsigned seed, bool coloured = false)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(0.0, 0.1);
    TVector white(n + 8);
    for (double& v : white)
        v = noise(random);
    TVector x(n);
    for (std::size_t i = 0; i < n; ++i) {
        double e = white[i];
        if (coloured)
            for (std::size_t j = 1; j < 8; ++j)
                e += white[i + j];
        x[i] = std::sin(6.0 * static_cast<double>(i) / static_cast<double>(n)) + (i % 97 < 30 ? 1.0 : 0.0) + e;
    }
    return x;
}

TDetailChoice ChoiceOf(TThresholdRule rule, TNoiseEstimate noise = TNoiseEstimate::Finest)
{
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Rule = rule;
    choice.Threshold = HasOwnShrinkage(rule) ? TThresholdKind::Off : TThresholdKind::Soft;
    choice.Value = 0.3;
    choice.Noise = noise;
    choice.WienerFamily = TWaveletFamily::Daubechies;
    choice.WienerOrder = 6;
    return choice;
}

std::string RuleWord(TThresholdRule rule)
{
    std::string word = (HasOwnShrinkage(rule) ? "Own" : "") + RuleName(rule);
    word.erase(std::remove(word.begin(), word.end(), ' '), word.end());
    return word;
}

double LargestDifference(const TVector& a, const TVector& b)
{
    double worst = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

double LargestMagnitude(const TVector& x)
{
    double largest = 0;
    for (const double v : x)
        largest = std::max(largest, std::abs(v));
    return largest;
}

// All shifts through the undecimated pass against the explicit mean of the
// same shifts (Shifts = the count), each rule on each phase class as on its
// shift's own level. Both rebuild the same definition, the one in double,
// the other in the engine's Extended: within 1e-12 of the largest sample.
struct TRuleShiftsCase {
    TThresholdRule Rule;
    std::size_t Length;  // 512 = 2^9: one pass; 360 = 2^3 * 45: levels 4 and 5 per shift
    bool SomeLevels;     // levels 2 and 4 dropped
    TNoiseEstimate Noise;
};

void PrintTo(const TRuleShiftsCase& c, std::ostream* out)
{
    *out << RuleWord(c.Rule) << " n " << c.Length;
}

class RuleAllShifts : public testing::TestWithParam<TRuleShiftsCase> {};

TEST_P(RuleAllShifts, UndecimatedPassIsTheMeanOfEachShift)
{
    const TRuleShiftsCase& c = GetParam();
    const std::int32_t level = 5;
    const TVector x = NoisySignal(c.Length, static_cast<unsigned>(c.Length), c.Noise == TNoiseEstimate::EachLevel);
    TDetailChoice all = ChoiceOf(c.Rule, c.Noise);
    if (c.SomeLevels) {
        all.Kept = TKeptDetails::Levels;
        all.KeptLevels = {true, false, true, false, true};
    }
    all.Shifts = kAllShifts;
    TDetailChoice explicitShifts = all;
    explicitShifts.Shifts = 32;

    const TRebuilt fast = RebuildSignal(x, TWaveletFamily::Daubechies, 4, level, all);
    const TRebuilt expected = RebuildSignal(x, TWaveletFamily::Daubechies, 4, level, explicitShifts);
    ASSERT_EQ(fast.Signal.size(), x.size());
    EXPECT_LE(LargestDifference(fast.Signal, expected.Signal), 1e-12 * LargestMagnitude(x));
    // The rule did something: the mean is not the signal itself.
    EXPECT_GT(LargestDifference(fast.Signal, x), 1e-3);
}

std::vector<TRuleShiftsCase> RuleShiftsCases()
{
    std::vector<TRuleShiftsCase> cases;
    for (const TThresholdRule rule : kAllRules) {
        cases.push_back({rule, 512, false, TNoiseEstimate::Finest});
        cases.push_back({rule, 360, true, TNoiseEstimate::EachLevel});
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Rules, RuleAllShifts, testing::ValuesIn(RuleShiftsCases()),
                         [](const testing::TestParamInfo<TRuleShiftsCase>& info) {
                             const TRuleShiftsCase& c = info.param;
                             return RuleWord(c.Rule) + "_" + std::to_string(c.Length) +
                                    (c.SomeLevels ? "_SomeLevels" : "") +
                                    (c.Noise == TNoiseEstimate::EachLevel ? "_NoiseEach" : "");
                         });

class EveryRule : public testing::TestWithParam<TThresholdRule> {};

// Kept levels: a dropped level is zeroed and shows no threshold, whatever
// the rule; a kept one is changed as the rule changes it alone.
TEST_P(EveryRule, DropsTheLevelsItDoesNotKeep)
{
    const TVector x = NoisySignal(512, 3);
    TDecomposition record;
    Decompose(x, TWaveletFamily::Daubechies, 4, 3, record);
    TDetailChoice choice = ChoiceOf(GetParam());
    choice.Kept = TKeptDetails::Levels;
    choice.KeptLevels = {true, false, true};
    TDecomposition all = record;
    TDetailChoice keepAll = choice;
    keepAll.Kept = TKeptDetails::All;
    const std::vector<double> allThresholds = ChangeDetails(all, keepAll);

    TDecomposition some = record;
    const std::vector<double> thresholds = ChangeDetails(some, choice);
    ASSERT_EQ(thresholds.size(), 3u);
    EXPECT_TRUE(std::isnan(thresholds[1]));
    EXPECT_EQ(some.Details[1], TVector(record.Details[1].size(), 0.0));
    if (GetParam() != Wiener) {  // Wiener's pilot keeps the choice's levels too
        EXPECT_EQ(some.Details[0], all.Details[0]);
        EXPECT_EQ(some.Details[2], all.Details[2]);
    }
    EXPECT_NE(some.Details[2], record.Details[2]);
    // A threshold wherever the rule has one to show, never NaN there.
    const bool shows = !HasOwnShrinkage(GetParam()) || GetParam() == EmpiricalBayes;
    EXPECT_EQ(std::isnan(thresholds[0]), !shows);
    EXPECT_TRUE(allThresholds[0] == thresholds[0] || (std::isnan(allThresholds[0]) && std::isnan(thresholds[0])));
}

// A signal times a factor gives the rebuilt signal and thresholds times it,
// at the extremes of the range and by a factor that is no power of two,
// within the engine's rounding (1e-9 of the largest leaves no rule's fault).
TEST_P(EveryRule, RebuildScalesWithTheSignal)
{
    const TVector x = NoisySignal(999, 7);
    TDetailChoice choice = ChoiceOf(GetParam(), TNoiseEstimate::EachLevel);
    const TRebuilt plain = RebuildSignal(x, 4, 4, choice);
    for (const double scale : {3.7, std::ldexp(1.0, -1000), std::ldexp(1.0, 1000), 1e-300, 1e300}) {
        TVector scaled = x;
        for (double& v : scaled)
            v *= scale;
        TDetailChoice scaledChoice = choice;
        scaledChoice.Value = choice.Value * scale;
        const TRebuilt rebuilt = RebuildSignal(scaled, 4, 4, scaledChoice);
        for (std::size_t k = 0; k < plain.Thresholds.size(); ++k) {
            if (std::isnan(plain.Thresholds[k]) || std::isinf(plain.Thresholds[k]))
                EXPECT_EQ(std::isnan(rebuilt.Thresholds[k]), std::isnan(plain.Thresholds[k])) << scale;
            else
                EXPECT_NEAR(rebuilt.Thresholds[k] / scale, plain.Thresholds[k], 1e-9 * plain.Thresholds[k]) << scale;
        }
        double worst = 0;
        for (std::size_t i = 0; i < x.size(); ++i)
            worst = std::max(worst, std::abs(rebuilt.Signal[i] / scale - plain.Signal[i]));
        EXPECT_LE(worst, 1e-9 * LargestMagnitude(plain.Signal)) << scale;
    }
}

// The noise estimate of each level: on coloured noise each level's sigma is
// its own, so the result differs from the finest level's; where every
// level's median is the finest one's, it is the same to the bit.
TEST_P(EveryRule, NoiseOfEachLevelIsItsOwn)
{
    const TThresholdRule rule = GetParam();
    const TVector x = NoisySignal(1024, 9, true);
    const TRebuilt finest = RebuildSignal(x, 4, 4, ChoiceOf(rule, TNoiseEstimate::Finest));
    const TRebuilt each = RebuildSignal(x, 4, 4, ChoiceOf(rule, TNoiseEstimate::EachLevel));
    if (rule == Value)
        EXPECT_EQ(each.Signal, finest.Signal);  // no sigma in it
    else
        EXPECT_GT(LargestDifference(each.Signal, finest.Signal), 1e-6);

    // Every level: median |d| = 1 (the ones) below a few large details.
    TDecomposition record;
    Decompose(x, TWaveletFamily::Daubechies, 4, 4, record);
    for (TVector& level : record.Details)
        for (std::size_t i = 0; i < level.size(); ++i)
            level[i] = i % 8 == 3 ? 9.0 * (1 + static_cast<double>(i % 5)) : (i % 2 == 0 ? 1.0 : -1.0);
    TDecomposition sameFinest = record;
    TDecomposition sameEach = record;
    if (rule == Wiener)
        return;  // its pilot comes from the whole signal, not from these levels alone
    const std::vector<double> t1 = ChangeDetails(sameFinest, ChoiceOf(rule, TNoiseEstimate::Finest));
    const std::vector<double> t2 = ChangeDetails(sameEach, ChoiceOf(rule, TNoiseEstimate::EachLevel));
    for (std::size_t k = 0; k < record.Details.size(); ++k) {
        EXPECT_EQ(sameEach.Details[k], sameFinest.Details[k]) << "level " << k + 1;
        EXPECT_TRUE(t1[k] == t2[k] || (std::isnan(t1[k]) && std::isnan(t2[k]))) << "level " << k + 1;
    }
}

// Noise per level on one record: each level's threshold is the rule's with
// that level's own sigma (Universal: sigma_k sqrt(2 ln n)).
TEST(NoiseEachLevel, UniversalTakesEachLevelsSigma)
{
    const TVector x = NoisySignal(1024, 4, true);
    TDecomposition record;
    Decompose(x, TWaveletFamily::Daubechies, 4, 4, record);
    const std::vector<double> each = DetailThresholds(record, ChoiceOf(Universal, TNoiseEstimate::EachLevel));
    const std::vector<double> finest = DetailThresholds(record, ChoiceOf(Universal));
    for (std::size_t k = 0; k < record.Details.size(); ++k) {
        EXPECT_EQ(each[k], UniversalThreshold(NoiseSigma(record.Details[k]), 1024)) << k + 1;
        EXPECT_EQ(finest[k], UniversalThreshold(NoiseSigma(record.Details[0]), 1024)) << k + 1;
    }
    EXPECT_GT(each[3], 1.5 * each[0]);  // the coloured noise grows toward the coarse levels
}

TEST(RuleChoice, RefusedBeforeAnyWork)
{
    const TVector x = NoisySignal(256, 2);
    for (const double q : {0.0, 1.0, -0.5, std::nan("")}) {
        TDetailChoice choice = ChoiceOf(Fdr);
        choice.FdrQ = q;
        EXPECT_THAT([&] { RebuildSignal(x, 4, 3, choice); }, testing::ThrowsMessage<Failure>(kRangeCheckError)) << q;
    }
    TDetailChoice wiener = ChoiceOf(Wiener);
    wiener.WienerFamily = TWaveletFamily::Symlet;
    wiener.WienerOrder = 1;  // no symlet of order 1
    EXPECT_THAT([&] { RebuildSignal(x, 4, 3, wiener); }, testing::ThrowsMessage<Failure>(kInvalidWaveletOrder));
    // The rate and the second wavelet matter only to their rules.
    TDetailChoice universal = ChoiceOf(Universal);
    universal.FdrQ = 2;
    universal.WienerOrder = 1;
    EXPECT_NO_THROW(RebuildSignal(x, 4, 3, universal));
}

// The detail charts' marks of a rule of its own shrinkage: dropped levels
// zeroed; a line where the rule has a threshold (Empirical Bayes), none
// where it has a factor per coefficient.
TEST(OwnShrinkageMarks, ZeroedLevelsAndEmpiricalBayesLine)
{
    const TVector x = NoisySignal(512, 13);
    TDecomposition record;
    Decompose(x, TWaveletFamily::Daubechies, 4, 3, record);
    for (const TThresholdRule rule : {NeighCoeff, EmpiricalBayes}) {
        TDetailChoice choice = ChoiceOf(rule);
        choice.Kept = TKeptDetails::Levels;
        choice.KeptLevels = {true, false, true};
        const std::vector<TLevelMark> marks = ThresholdMarks(choice, DetailThresholds(record, choice), 3);
        ASSERT_EQ(marks.size(), 3u) << RuleName(rule);
        EXPECT_TRUE(marks[1].Zeroed);
        EXPECT_FALSE(marks[0].Zeroed);
        EXPECT_EQ(std::isnan(marks[0].Threshold), rule == NeighCoeff) << RuleName(rule);
    }
}

// Wiener on a record alone takes the record's own wavelet for the second
// pass: with that wavelet chosen as the second one, the rebuild of the
// whole signal is the same to rounding.
TEST(OwnWiener, OnARecordTheSecondWaveletIsTheRecords)
{
    const TVector x = NoisySignal(512, 6);
    TDecomposition record;
    Decompose(x, TWaveletFamily::Symlet, 6, 4, record);
    TDetailChoice choice = ChoiceOf(Wiener);
    choice.WienerFamily = TWaveletFamily::Symlet;
    choice.WienerOrder = 6;
    TDecomposition changed = record;
    ChangeDetails(changed, choice);
    TVector fromRecord;
    Reconstruct(changed, fromRecord);
    const TRebuilt rebuilt = RebuildFromRecord(x, record, choice);
    EXPECT_LE(LargestDifference(fromRecord, rebuilt.Signal), 1e-12 * LargestMagnitude(x));
    // And the second wavelet is what it says: another one changes the result.
    choice.WienerFamily = TWaveletFamily::Daubechies;
    choice.WienerOrder = 2;
    EXPECT_GT(LargestDifference(RebuildFromRecord(x, record, choice).Signal, rebuilt.Signal), 1e-6);
}

// In an extension mode every rule, all shifts: finite, the signal's length,
// and with one shift the record's own.
TEST_P(EveryRule, WorksInAnExtensionMode)
{
    const TVector x = NoisySignal(300, 8);
    TDetailChoice choice = ChoiceOf(GetParam());
    choice.Shifts = kAllShifts;
    const TRebuilt rebuilt = RebuildSignal(x, TWaveletFamily::Daubechies, 3, 3, choice, TBoundaryMode::Symmetric);
    ASSERT_EQ(rebuilt.Signal.size(), x.size());
    EXPECT_TRUE(std::all_of(rebuilt.Signal.begin(), rebuilt.Signal.end(), [](double v) { return std::isfinite(v); }));
    EXPECT_LT(LargestDifference(rebuilt.Signal, x), 1.0);
}

// The parts each level keeps (the window's kept components) and the
// approximation's component add up to the one-shift rebuild, for every rule:
// the record's change is the rebuild's. Wiener's second wavelet is the
// record's own here, as on a record alone; its pilot comes from the record's
// rebuild there and from the signal here, the same to rounding.
TEST_P(EveryRule, KeptComponentsAddUpToTheRebuild)
{
    const TVector x = NoisySignal(1000, 12);
    TDecomposition analysis;
    Decompose(x, TWaveletFamily::Daubechies, 3, 4, analysis);
    TDetailChoice choice = ChoiceOf(GetParam());
    choice.WienerOrder = 3;
    const std::vector<TVector> kept = KeptDetailComponents(analysis, choice);
    ASSERT_EQ(kept.size(), 4u);
    const TVector approximation = LevelComponents(analysis).Signals.front();
    const TVector rebuilt = RebuildFromRecord(x, analysis, choice).Signal;
    TVector sum = approximation;
    for (const TVector& part : kept)
        for (std::size_t i = 0; i < sum.size(); ++i)
            sum[i] += part[i];
    // Wiener's two pilots differ by the rounding of the record's rebuild,
    // which the factor p^2 / (p^2 + sigma^2) passes on times up to |d| /
    // sigma: some 1e-12 seen; the other rules' parts are the rebuild's own.
    const double tolerance = GetParam() == Wiener ? 1e-10 : 1e-12;
    EXPECT_LE(LargestDifference(sum, rebuilt), tolerance * LargestMagnitude(x));
}

INSTANTIATE_TEST_SUITE_P(Rules, EveryRule, testing::ValuesIn(kAllRules),
                         [](const testing::TestParamInfo<TThresholdRule>& info) { return RuleWord(info.param); });

}  // namespace
