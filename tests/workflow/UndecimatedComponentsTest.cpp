#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "wavelet/Threads.h"
#include "workflow/Components.h"

namespace {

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

double Largest(const TVector& x)
{
    double largest = 0;
    for (const double v : x)
        largest = std::max(largest, std::fabs(v));
    return largest;
}

TVector RotatedLeft(const TVector& x, std::size_t s)
{
    TVector y(x.size());
    for (std::size_t i = 0; i < x.size(); ++i)
        y[i] = x[(i + s) % x.size()];
    return y;
}

// The definition: each level's decimated component (LevelComponents) of
// every shift s = 0 .. K-1 of the signal, rotated back, and their mean.
TComponents ExplicitMeanOverShifts(const TVector& signal, TWaveletFamily family, std::int32_t order,
                                   std::int32_t levels)
{
    const std::size_t n = signal.size();
    const std::size_t shifts = std::min(std::size_t{1} << levels, n);
    TComponents mean;
    for (std::size_t s = 0; s < shifts; ++s) {
        TDecomposition analysis;
        Decompose(RotatedLeft(signal, s), family, order, levels, analysis);
        const TComponents shifted = LevelComponents(analysis);
        if (s == 0) {
            mean.Names = shifted.Names;
            mean.Signals.assign(shifted.Signals.size(), TVector(n, 0.0));
        }
        for (std::size_t c = 0; c < shifted.Signals.size(); ++c)
            for (std::size_t i = 0; i < n; ++i)
                mean.Signals[c][(i + s) % n] += shifted.Signals[c][i] / static_cast<double>(shifts);
    }
    return mean;
}

// The largest difference between two views' signals, over max |x|.
double WorstDifference(const TComponents& a, const TComponents& b, double largest)
{
    double worst = 0;
    for (std::size_t c = 0; c < a.Signals.size(); ++c)
        for (std::size_t i = 0; i < a.Signals[c].size(); ++i)
            worst = std::max(worst, std::fabs(a.Signals[c][i] - b.Signals[c][i]) / largest);
    return worst;
}

struct TViewCase {
    const char* Name;
    std::size_t Length;
    TWaveletFamily Family;
    std::int32_t Order;
    std::int32_t Levels;
};

// Each path of the computation: 2^L dividing n (undecimated throughout), n =
// 2^m * odd with m < L (the deeper levels through each class's rotations), an
// odd n (every level through the rotations), and n < 2^L (all n rotations).
// Odd classes (1000 = 2^3 * 125) are the benchmark's shape: classes padded
// at two deeper levels, windows that wrap.
const TViewCase kViewCases[] = {
    {"db4_256_level4", 256, TWaveletFamily::Daubechies, 4, 4},
    {"sym3_96_level5", 96, TWaveletFamily::Symlet, 3, 5},
    {"coif1_48_level3", 48, TWaveletFamily::Coiflet, 1, 3},
    {"db2_45_level3_odd", 45, TWaveletFamily::Daubechies, 2, 3},
    {"db1_12_level5_shorter", 12, TWaveletFamily::Daubechies, 1, 5},
    {"db2_24_level3", 24, TWaveletFamily::Daubechies, 2, 3},
    {"db4_1000_level5_odd_classes", 1000, TWaveletFamily::Daubechies, 4, 5},
    {"db4_375_level5_odd", 375, TWaveletFamily::Daubechies, 4, 5},
};

class UndecimatedView : public testing::TestWithParam<TViewCase> {};

// The fast path against the definition, and the sum. The undecimated passes
// run in double rather than the engine's Extended, and form each detail
// component as a difference of two approximations' means: a few roundings of
// max |x| per level and tap (about 1e-15 seen).
TEST_P(UndecimatedView, IsTheMeanOverShiftsAndAddsUpToTheSignal)
{
    const TViewCase& c = GetParam();
    const TVector signal = RandomWalk(c.Length, static_cast<unsigned>(c.Length));
    const TComponents view = UndecimatedComponents(signal, c.Family, c.Order, c.Levels);
    const TComponents expected = ExplicitMeanOverShifts(signal, c.Family, c.Order, c.Levels);
    ASSERT_EQ(view.Names, expected.Names);
    ASSERT_EQ(view.Signals.size(), static_cast<std::size_t>(c.Levels) + 1);
    for (const TVector& component : view.Signals)
        ASSERT_EQ(component.size(), c.Length);
    const double largest = Largest(signal);
    EXPECT_LE(WorstDifference(view, expected, largest), 1e-12);
    double worstSum = 0;
    for (std::size_t i = 0; i < c.Length; ++i) {
        double sum = 0;
        for (const TVector& component : view.Signals)
            sum += component[i];
        worstSum = std::max(worstSum, std::fabs(sum - signal[i]) / largest);
    }
    EXPECT_LE(worstSum, 1e-12);
}

// Rotating the signal rotates every component where the set of shifts is
// closed under rotation: n a multiple of 2^L, or n < 2^L (all rotations).
TEST_P(UndecimatedView, RotateWithTheSignalWhereTheShiftsAreAllRotations)
{
    const TViewCase& c = GetParam();
    if (c.Length % (std::size_t{1} << c.Levels) != 0 && c.Length >= (std::size_t{1} << c.Levels))
        GTEST_SKIP() << "the 2^L shifts of this length are not closed under rotation";
    const TVector signal = RandomWalk(c.Length, 7);
    const TComponents view = UndecimatedComponents(signal, c.Family, c.Order, c.Levels);
    for (const std::size_t s : {std::size_t{1}, std::size_t{5}}) {
        const TComponents rotated = UndecimatedComponents(RotatedLeft(signal, s), c.Family, c.Order, c.Levels);
        TComponents expected = view;
        for (TVector& component : expected.Signals)
            component = RotatedLeft(component, s);
        EXPECT_LE(WorstDifference(rotated, expected, Largest(signal)), 1e-12) << "rotated by " << s;
    }
}

// Zero phase: every component of an impulse is largest there, even for
// Daubechies' far from linear-phase filters, and where no level pads an odd
// length (2^L divides n) symmetric about it: each is then a symmetric
// positive semidefinite circulant. A padded level's extra sample (the mean of
// the last and first) leaves the map a little off symmetric.
TEST_P(UndecimatedView, AnImpulseStaysWhereItIsInEveryComponent)
{
    const TViewCase& c = GetParam();
    const std::size_t at = c.Length / 3;
    TVector impulse(c.Length, 0.0);
    impulse[at] = 1;
    const TComponents view = UndecimatedComponents(impulse, c.Family, c.Order, c.Levels);
    const bool padded = c.Length % (std::size_t{1} << c.Levels) != 0;
    for (std::size_t k = 0; k < view.Signals.size(); ++k) {
        const TVector& component = view.Signals[k];
        for (std::size_t j = 1; j < c.Length; ++j) {
            EXPECT_LE(std::fabs(component[(at + j) % c.Length]), component[at] + 1e-15)
                << view.Names[k] << " at +" << j;
            if (!padded) {
                EXPECT_NEAR(component[(at + j) % c.Length], component[(at + c.Length - j) % c.Length], 1e-14)
                    << view.Names[k] << " at +-" << j;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, UndecimatedView, testing::ValuesIn(kViewCases),
                         [](const testing::TestParamInfo<TViewCase>& info) { return std::string(info.param.Name); });

// The phase classes run side by side, in groups of neighbours from 64
// classes on, and the undecimated steps split however the setting says: the
// components are the same to the last bit on any number of threads.
TEST(UndecimatedComponents, AreTheSameBitsOnAnyNumberOfThreads)
{
    struct TCase {
        const char* Name;
        std::size_t Length;
        std::int32_t Levels;
    };
    const TCase cases[] = {
        {"8 classes of 125, level 5", 1000, 5},
        {"64 classes of 9, level 8", 576, 8},
    };
    const auto sameBits = [](const TComponents& a, const TComponents& b) {
        if (a.Signals.size() != b.Signals.size())
            return false;
        for (std::size_t k = 0; k < a.Signals.size(); ++k)
            if (a.Signals[k].size() != b.Signals[k].size() ||
                std::memcmp(a.Signals[k].data(), b.Signals[k].data(), a.Signals[k].size() * sizeof(double)) != 0)
                return false;
        return true;
    };
    const TThreading machine = CurrentThreading();
    for (const TCase& c : cases) {
        const TVector signal = RandomWalk(c.Length, 11);
        SetThreading({1, 1});
        const TComponents single = UndecimatedComponents(signal, TWaveletFamily::Daubechies, 2, c.Levels);
        for (const unsigned threads : {2u, 3u, 8u}) {
            // Every level and every group shared out, however small.
            SetThreading({threads, 1});
            EXPECT_TRUE(sameBits(UndecimatedComponents(signal, TWaveletFamily::Daubechies, 2, c.Levels), single))
                << c.Name << ", " << threads << " threads";
        }
    }
    SetThreading(machine);
}

TEST(UndecimatedComponents, RefuseWhatTheAnalysisRefusesAndKeepOneShiftsView)
{
    const TVector signal = RandomWalk(40, 3);
    for (const std::int32_t level : {-1, DeepestLevel(40, 4) + 1}) {
        std::string expected;
        try {
            TDecomposition analysis;
            Decompose(signal, TWaveletFamily::Daubechies, 4, level, analysis);
        } catch (const Failure& failure) {
            expected = failure.what();
        }
        ASSERT_FALSE(expected.empty());
        try {
            UndecimatedComponents(signal, TWaveletFamily::Daubechies, 4, level);
            ADD_FAILURE() << "level " << level << " was taken";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.what(), expected);
        }
    }
    // Level 0 and a single sample have one shift: the analysis' own view.
    EXPECT_EQ(UndecimatedComponents(signal, TWaveletFamily::Daubechies, 4, 0).Signals, std::vector<TVector>{signal});
    const TComponents single = UndecimatedComponents(TVector{2.5}, TWaveletFamily::Daubechies, 1, 3);
    TDecomposition analysis;
    Decompose(TVector{2.5}, TWaveletFamily::Daubechies, 1, 3, analysis);
    EXPECT_EQ(single.Signals, LevelComponents(analysis).Signals);
}

}  // namespace
