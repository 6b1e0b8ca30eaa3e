#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "workflow/Components.h"
#include "workflow/Denoising.h"
#include "workflow/SignalExtension.h"

namespace {

TEST(ShiftExtension, ReachesALevelsCoefficientAndRoundsToItsPeriod)
{
    // db10 (20 taps), level 9: 19 * 511 = 9709 before; 10^7 + 2 * 9709 =
    // 10019418, and 10019840 is the next multiple of 512.
    const TShiftExtension widths = ShiftExtension(10'000'000, 20, 9);
    EXPECT_EQ(widths.Before, 9709u);
    EXPECT_EQ(widths.After, 9709u + 422u);
    EXPECT_EQ(ShiftExtension(7, 2, 1).After, 1u + 1u);
}

TVector RandomWalk(std::size_t n, unsigned seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<double> step(0.0, 1.0);
    TVector signal(n);
    double x = 0;
    for (double& sample : signal)
        sample = x += step(generator);
    return signal;
}

TVector RotatedLeft(const TVector& x, std::size_t s)
{
    TVector y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = x[(i + s) % x.size()];
    return y;
}

double Largest(const TVector& x)
{
    double largest = 0;
    for (const double v : x)
        largest = std::max(largest, std::fabs(v));
    return largest;
}

// The definition of K shifts in an extension mode, spelt out: the signal
// extended by ShiftExtension's widths, each rotation s < K of it decomposed
// in periodization and handed to `make` (which gives signals of the extended
// length), rotated back, averaged, and cropped to the signal.
template <typename TMake>
std::vector<TVector> ExplicitExtendedMean(const TVector& signal, TWaveletFamily family, std::int32_t order,
                                          std::int32_t levels, TBoundaryMode mode, std::size_t shifts,
                                          const TMake& make)
{
    const TShiftExtension widths =
        ShiftExtension(signal.size(), FilterFor(family, order).size(), static_cast<std::size_t>(levels));
    const TVector extended = ExtendedSignal(signal, widths.Before, widths.After, mode);
    const std::size_t N = extended.size();
    std::vector<TVector> mean;
    for (std::size_t s = 0; s < shifts; ++s) {
        TDecomposition analysis;
        Decompose(RotatedLeft(extended, s), family, order, levels, analysis);
        const std::vector<TVector> made = make(analysis);
        mean.resize(made.size(), TVector(N, 0.0));
        for (std::size_t c = 0; c < made.size(); ++c)
            for (std::size_t i = 0; i < N; ++i)
                mean[c][(i + s) % N] += made[c][i] / static_cast<double>(shifts);
    }
    for (TVector& m : mean)
        m = TVector(m.begin() + static_cast<std::ptrdiff_t>(widths.Before),
                    m.begin() + static_cast<std::ptrdiff_t>(widths.Before + signal.size()));
    return mean;
}

const TBoundaryMode kExtensionModes[] = {TBoundaryMode::Symmetric, TBoundaryMode::Zero, TBoundaryMode::Smooth,
                                         TBoundaryMode::Antireflect};

// The undecimated components in an extension mode are the mean of the
// extended signal's 2^L shifts' components, cropped, and add up to the
// signal; within the undecimated pass's rounding (see Components.h).
TEST(UndecimatedComponents, InAnExtensionModeAreTheExtendedSignalsShiftsCropped)
{
    const TVector signal = RandomWalk(37, 2);
    for (const TBoundaryMode mode : kExtensionModes) {
        const TComponents view = UndecimatedComponents(signal, TWaveletFamily::Symlet, 2, 3, mode);
        const std::vector<TVector> expected =
            ExplicitExtendedMean(signal, TWaveletFamily::Symlet, 2, 3, mode, 8,
                                 [](const TDecomposition& analysis) { return LevelComponents(analysis).Signals; });
        ASSERT_EQ(view.Signals.size(), expected.size());
        const double largest = Largest(signal);
        for (std::size_t c = 0; c < expected.size(); ++c) {
            ASSERT_EQ(view.Signals[c].size(), signal.size());
            for (std::size_t i = 0; i < signal.size(); ++i)
                EXPECT_NEAR(view.Signals[c][i], expected[c][i], 1e-12 * largest) << ModeWord(mode) << " " << c;
        }
        for (std::size_t i = 0; i < signal.size(); ++i) {
            double sum = 0;
            for (const TVector& component : view.Signals)
                sum += component[i];
            EXPECT_NEAR(sum, signal[i], 1e-12 * largest) << ModeWord(mode) << " at " << i;
        }
    }
}

// Shifts of a rebuild in an extension mode, fast path against the
// definition: a few shifts one by one, and all of them (the undecimated pass);
// one shift is the record's own rebuild in the mode, bit for bit.
TEST(RebuildSignal, ShiftsInAnExtensionModeAreThoseOfTheExtendedSignal)
{
    const TVector signal = RandomWalk(45, 4);
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Threshold = TThresholdKind::Soft;
    choice.Rule = TThresholdRule::BayesShrink;
    for (const TBoundaryMode mode : kExtensionModes) {
        TDecomposition record;
        Decompose(signal, TWaveletFamily::Daubechies, 3, 2, record, mode);
        TDecomposition changed = record;
        ChangeDetails(changed, choice);
        TVector own;
        Reconstruct(changed, own);
        choice.Shifts = 1;
        EXPECT_EQ(RebuildSignal(signal, TWaveletFamily::Daubechies, 3, 2, choice, mode).Signal, own) << ModeWord(mode);
        for (const std::int32_t shifts : {3, kAllShifts}) {
            choice.Shifts = shifts;
            const TRebuilt rebuilt = RebuildSignal(signal, TWaveletFamily::Daubechies, 3, 2, choice, mode);
            const std::vector<TVector> expected =
                ExplicitExtendedMean(signal, TWaveletFamily::Daubechies, 3, 2, mode, shifts == kAllShifts ? 4 : 3,
                                     [&](TDecomposition& analysis) {
                                         ChangeDetails(analysis, choice);
                                         TVector out;
                                         Reconstruct(analysis, out);
                                         return std::vector<TVector>{out};
                                     });
            ASSERT_EQ(rebuilt.Signal.size(), signal.size());
            for (std::size_t i = 0; i < signal.size(); ++i)
                EXPECT_NEAR(rebuilt.Signal[i], expected[0][i], 1e-12 * Largest(signal))
                    << ModeWord(mode) << " " << shifts << " at " << i;
            EXPECT_EQ(rebuilt.Thresholds, DetailThresholds(record, choice)) << ModeWord(mode);
        }
    }
    choice.Shifts = kAllShifts;
    EXPECT_EQ(ShiftCount(choice, 3, 2, TBoundaryMode::Symmetric), 4u);
    EXPECT_EQ(ShiftCount(choice, 3, 2, TBoundaryMode::Periodization), 3u);
}

}  // namespace
