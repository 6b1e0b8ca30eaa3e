#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"

namespace {

TVector RandomSignal(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    TVector signal(n);
    for (double& sample : signal)
        sample = uniform(generator) + std::sin(0.01 * static_cast<double>(&sample - signal.data()));
    return signal;
}

bool SameBits(const TVector& a, const TVector& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; });
}

// The rebuild of `record` level by level through SynthesisStep, each level
// into a vector of its own: an independent path to what the engine's
// rebuild of that record gives.
TVector StepByStep(const TDecomposition& record)
{
    const TVector& h = FilterFor(record.Family, record.Order);
    TVector approx = record.Approximation;
    for (std::size_t k = record.Details.size(); k-- > 0;) {
        const std::int64_t split =
            k > 0 ? static_cast<std::int64_t>(record.Details[k - 1].size()) : record.SignalLength;
        TVector rebuilt;
        SynthesisStep(h, approx, record.Details[k], split % 2 != 0, rebuilt);
        approx = std::move(rebuilt);
    }
    return approx;
}

TEST(LevelComponents, EachIsTheRebuildOfItsLevelAlone)
{
    // signal length, order, level: even and odd lengths, padding at deep
    // levels, the first level's only, and level 0 (the signal alone); the
    // other families' components come from their own filters.
    const struct {
        std::int32_t Length, Order, Level;
        TWaveletFamily Family = TWaveletFamily::Daubechies;
    } rows[] = {{64, 1, 3},
                {1000, 3, 3},
                {1001, 10, 4},
                {4099, 2, 6},
                {37, 2, 2},
                {16, 1, 9},
                {5000, 6, 1},
                {100, 4, 0},
                {1001, 7, 4, TWaveletFamily::Symlet},
                {515, 4, 3, TWaveletFamily::Coiflet}};
    for (const auto& row : rows) {
        const std::int32_t c[3] = {row.Length, row.Order, row.Level};
        SCOPED_TRACE(::testing::Message() << c[0] << " samples, order " << c[1] << ", level " << c[2] << ", family "
                                          << static_cast<int>(row.Family));
        const TVector signal = RandomSignal(static_cast<std::size_t>(c[0]), static_cast<unsigned>(c[0] + c[1]));
        TDecomposition analysis;
        Decompose(signal, row.Family, c[1], c[2], analysis);
        const TComponents components = LevelComponents(analysis);
        ASSERT_EQ(components.Names.size(), static_cast<std::size_t>(c[2]) + 1);
        ASSERT_EQ(components.Signals.size(), components.Names.size());
        EXPECT_EQ(components.Names.front(), "A" + std::to_string(c[2]));

        // Each component: a record holding that component alone, every
        // other vector +0.0 of its length.
        for (std::size_t row = 0; row < components.Names.size(); ++row) {
            TDecomposition alone = analysis;
            const auto level = static_cast<std::size_t>(c[2]) + 1 - row;  // row 1 is D<L>
            if (row > 0) {
                EXPECT_EQ(components.Names[row], "D" + std::to_string(level));
                std::fill(alone.Approximation.begin(), alone.Approximation.end(), 0.0);
            }
            for (std::size_t k = 1; k <= alone.Details.size(); ++k)
                if (row == 0 || k != level)
                    std::fill(alone.Details[k - 1].begin(), alone.Details[k - 1].end(), 0.0);
            EXPECT_TRUE(SameBits(components.Signals[row], StepByStep(alone))) << components.Names[row];
            EXPECT_EQ(components.Signals[row].size(), signal.size());
        }
        if (c[2] == 0) {
            EXPECT_TRUE(SameBits(components.Signals.front(), signal));
        }
    }
}

TEST(LevelComponents, AddUpToTheSignal)
{
    // The synthesis is linear: the components add up to the rebuild of the
    // whole analysis within a few roundings (6.7e-16 of the largest sample
    // measured, over every order and level here), and so to the signal as
    // closely as the rebuild itself, which the stored filters' orthonormality
    // bounds (1e-10 measured, at order 9 and level 9).
    double worstToRebuild = 0;
    double worstToSignal = 0;
    for (std::int32_t order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        for (const std::size_t n : {4096u, 4097u}) {
            const TVector signal = RandomSignal(n, static_cast<unsigned>(order * 7 + n));
            const std::int32_t deepest = std::min(DeepestLevel(n, order), 9);
            for (std::int32_t level = 1; level <= deepest; ++level) {
                TDecomposition analysis;
                Decompose(signal, order, level, analysis);
                TVector rebuilt;
                Reconstruct(analysis, rebuilt);
                const TComponents components = LevelComponents(analysis);
                double largest = 0;
                for (const double x : signal)
                    largest = std::max(largest, std::fabs(x));
                for (std::size_t i = 0; i < n; ++i) {
                    double sum = 0;
                    for (const TVector& component : components.Signals)
                        sum += component[i];
                    worstToRebuild = std::max(worstToRebuild, std::fabs(sum - rebuilt[i]) / largest);
                    worstToSignal = std::max(worstToSignal, std::fabs(sum - signal[i]) / largest);
                }
            }
        }
    }
    EXPECT_LE(worstToRebuild, 2e-15);
    EXPECT_LE(worstToSignal, 3e-10);
}

TEST(LevelComponents, TableHasASampleColumnAndTheTimeWithARate)
{
    TComponents components;
    components.Names = {"A1", "D1"};
    components.Signals = {{0.1, -2.5, 1e-300}, {1.0 / 3, 0.0, -0.0}};
    const auto table = [&](double rate) {
        std::string text;
        WriteComponentTable(components, rate, [&text](std::string_view part) { text += part; });
        return text;
    };
    EXPECT_EQ(table(0), "sample,A1,D1\r\n"
                        "0,0.1,0.3333333333333333\r\n"
                        "1,-2.5,0\r\n"
                        "2,1e-300,-0\r\n");
    EXPECT_EQ(table(8000), "sample,time,A1,D1\r\n"
                           "0,0,0.1,0.3333333333333333\r\n"
                           "1,0.000125,-2.5,0\r\n"
                           "2,0.00025,1e-300,-0\r\n");

    // Rows beyond one flush of the sink arrive whole and in order.
    components.Signals = {TVector(20000, 0.25), TVector(20000, -1.0 / 7)};
    const std::string text = table(0);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 20001);
    EXPECT_NE(text.find("\r\n19999,0.25,-0.14285714285714285\r\n"), std::string::npos);
}

}  // namespace

namespace {

TDetailChoice Thresholded(TKeptDetails kept, std::vector<bool> levels, TThresholdKind kind, TThresholdRule rule,
                          double value = 0)
{
    TDetailChoice choice;
    choice.Kept = kept;
    choice.KeptLevels = std::move(levels);
    choice.Threshold = kind;
    choice.Rule = rule;
    choice.Value = value;
    return choice;
}

}  // namespace

TEST(KeptDetailComponents, WithTheApproximationTheyAddUpToTheRebuiltSignal)
{
    // A level the choice drops keeps nothing (+0.0 everywhere), and so does
    // one whose threshold exceeds every coefficient; otherwise the parts and
    // the approximation's component add up to the rebuild within a few
    // roundings, as the components add up to the rebuild of all details.
    // Jumps, which every level sees, in a little noise, which the
    // thresholds take.
    TVector signal = RandomSignal(1000, 21);
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = 0.05 * signal[i] + ((i / 97) % 2 == 0 ? 1.0 : -1.0);
    TDecomposition analysis;
    Decompose(signal, 3, 4, analysis);
    const TVector approximation = LevelComponents(analysis).Signals.front();
    const struct {
        const char* Name;
        TDetailChoice Choice;
        std::vector<bool> Nothing;  // level k - 1: nothing kept
    } cases[] = {
        {"hard universal, level 2 dropped",
         Thresholded(TKeptDetails::Levels, {true, false, true, true}, TThresholdKind::Hard, TThresholdRule::Universal),
         {false, true, false, false}},
        {"soft BayesShrink",
         Thresholded(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::BayesShrink),
         {false, false, false, false}},
        {"a value above every coefficient",
         Thresholded(TKeptDetails::All, {}, TThresholdKind::Hard, TThresholdRule::Value, 1e3),
         {true, true, true, true}},
    };
    for (const auto& c : cases) {
        const std::vector<TVector> kept = KeptDetailComponents(analysis, c.Choice);
        ASSERT_EQ(kept.size(), 4u) << c.Name;
        const TVector rebuilt = RebuildFromRecord(signal, analysis, c.Choice).Signal;
        double worst = 0;
        for (std::size_t i = 0; i < signal.size(); ++i) {
            double sum = approximation[i];
            for (const TVector& part : kept)
                sum += part[i];
            worst = std::max(worst, std::fabs(sum - rebuilt[i]));
        }
        EXPECT_LE(worst, 4e-15) << c.Name;  // the signal's samples lie within +-1.1
        for (std::size_t k = 0; k < kept.size(); ++k) {
            ASSERT_EQ(kept[k].size(), signal.size());
            if (c.Nothing[k])
                EXPECT_TRUE(SameBits(kept[k], TVector(signal.size(), 0.0))) << c.Name << ", level " << k + 1;
            else
                EXPECT_TRUE(std::any_of(kept[k].begin(), kept[k].end(), [](double x) { return x != 0; }))
                    << c.Name << ", level " << k + 1;
        }
    }
}

// Every mode's components rebuild in that mode (the record's), so they add
// up to the signal, and the kept parts with the approximation's component to
// the rebuilt signal: within the rebuild's accuracy, as in periodization.
TEST(LevelComponents, AddUpInEveryMode)
{
    const TVector signal = RandomSignal(45, 3);
    TDetailChoice choice = Thresholded(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::BayesShrink);
    for (const TBoundaryMode mode : kBoundaryModes) {
        TDecomposition analysis;
        Decompose(signal, TWaveletFamily::Symlet, 3, 2, analysis, mode);
        const TComponents components = LevelComponents(analysis);
        const std::vector<TVector> kept = KeptDetailComponents(analysis, choice);
        const TVector rebuilt = RebuildFromRecord(signal, analysis, choice).Signal;
        ASSERT_EQ(kept.size(), 2u);
        for (std::size_t i = 0; i < signal.size(); ++i) {
            double sum = 0;
            for (const TVector& component : components.Signals)
                sum += component[i];
            EXPECT_NEAR(sum, signal[i], 1e-10) << ModeWord(mode) << " at " << i;
            EXPECT_NEAR(components.Signals.front()[i] + kept[0][i] + kept[1][i], rebuilt[i], 1e-12)
                << ModeWord(mode) << " at " << i;
        }
    }
}

TEST(KeptDetailComponents, AreThoseOfTheAnalysisOnShowWhateverTheShifts)
{
    const TVector signal = RandomSignal(512, 5);
    TDecomposition analysis;
    Decompose(signal, 2, 3, analysis);
    TDetailChoice choice = Thresholded(TKeptDetails::All, {}, TThresholdKind::Hard, TThresholdRule::BayesShrink);
    const std::vector<TVector> unshifted = KeptDetailComponents(analysis, choice);
    for (const std::int32_t shifts : {4, kAllShifts}) {
        choice.Shifts = shifts;
        const std::vector<TVector> kept = KeptDetailComponents(analysis, choice);
        ASSERT_EQ(kept.size(), unshifted.size());
        for (std::size_t k = 0; k < kept.size(); ++k)
            EXPECT_TRUE(SameBits(kept[k], unshifted[k])) << shifts;
    }
    // Without a threshold a level is kept whole or dropped: nothing to show.
    EXPECT_TRUE(KeptDetailComponents(analysis, TDetailChoice{}).empty());
    EXPECT_TRUE(KeptDetailComponents(analysis,
                                     Thresholded(TKeptDetails::All, {}, TThresholdKind::Off, TThresholdRule::Universal))
                    .empty());
}
