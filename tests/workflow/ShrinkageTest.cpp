#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "workflow/Shrinkage.h"

namespace {

using testing::ThrowsMessage;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

bool SameBits(const TVector& a, const TVector& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

TVector Gaussian(std::size_t m, unsigned seed, double spread = 1)
{
    std::mt19937_64 random(seed);
    std::normal_distribution<double> normal(0.0, spread);
    TVector x(m);
    for (double& v : x)
        v = normal(random);
    return x;
}

// The four rules on one level, with n = 2048 and, for Wiener, a fixed pilot
// of the level's own size: what every rule must share.
struct TRule {
    std::string Name;
    std::function<void(TVector&, const TVector& pilot, double sigma)> Shrink;
};

const std::vector<TRule>& Rules()
{
    static const std::vector<TRule> rules{
        {"NeighCoeff", [](TVector& d, const TVector&, double s) { NeighCoeffShrink(d, s, 2048); }},
        {"BlockJs", [](TVector& d, const TVector&, double s) { BlockJsShrink(d, s, 2048); }},
        {"EmpiricalBayes", [](TVector& d, const TVector&, double s) { EmpiricalBayesShrink(d, s); }},
        {"Wiener", [](TVector& d, const TVector& p, double s) { WienerShrink(d, p, s); }},
    };
    return rules;
}

// Noise of sigma 1 with a few strong coefficients, and a pilot near it.
TVector SparseLevel(std::size_t m, unsigned seed)
{
    TVector d = Gaussian(m, seed);
    for (std::size_t i = 0; i < m; i += 7)
        d[i] += (i % 2 ? -1 : 1) * (4.0 + static_cast<double>(i % 5));
    return d;
}

TVector PilotOf(const TVector& d)
{
    TVector p(d.size());
    for (std::size_t i = 0; i < d.size(); ++i)
        p[i] = std::abs(d[i]) > 3 ? d[i] * 0.9 : d[i] * 0.1;
    return p;
}

// NeighCoeff's and BlockJs's factors, from the hand-made sums of squares of
// each table row.
double Factor(double lambda, double sumOfSquares)
{
    return sumOfSquares == 0 ? 0 : std::max(0.0, 1 - lambda / sumOfSquares);
}

TEST(NeighCoeff, SumsThreeSquaresWrappingWithinTheLevel)
{
    const double sigma = 1;
    const double lambda = 2 * std::log(8.0);  // n = 8: 4.159
    struct TCase {
        const char* Name;
        TVector Details;
        std::vector<double> SumsOfSquares;  // worked by hand
    };
    const TCase cases[] = {
        // d_4 is d_0's left neighbour and d_0 d_4's right one.
        {"wraps at both ends", {3, 1, 0, 0, -2}, {4 + 9 + 1, 9 + 1 + 0, 1 + 0 + 0, 0 + 0 + 4, 0 + 4 + 9}},
        {"a level of one", {-2}, {4 + 4 + 4}},
        {"a level of two", {1, 2}, {4 + 1 + 4, 1 + 4 + 1}},
        // S^2 = 0 around the zeros far from the 5; below lambda the factor is 0.
        {"zero sums", {0, 0, 0, 5, 0, 0, 0}, {0, 0, 25, 25, 25, 0, 0}},
        {"small sums", {1, -1, 1, 0.5}, {0.25 + 1 + 1, 1 + 1 + 1, 1 + 1 + 0.25, 1 + 0.25 + 1}},
    };
    for (const TCase& c : cases) {
        TVector d = c.Details;
        NeighCoeffShrink(d, sigma, 8);
        for (std::size_t i = 0; i < d.size(); ++i)
            EXPECT_DOUBLE_EQ(d[i], c.Details[i] * Factor(lambda, c.SumsOfSquares[i])) << c.Name << " at " << i;
    }
    // Details far below the level's largest, with noise as small: their
    // squares fall where doubles lose digits, their ratios do not.
    const TVector small{1, 1e-160, 2e-160, 1e-160, 0};
    TVector d = small;
    NeighCoeffShrink(d, 1e-160, 8);
    EXPECT_DOUBLE_EQ(d[1], 1e-160);  // beside the 1: S^2 is about 1
    EXPECT_DOUBLE_EQ(d[2], 2e-160 * Factor(lambda, 1 + 4 + 1));
    EXPECT_DOUBLE_EQ(d[3], 1e-160 * Factor(lambda, 4 + 1 + 0));
    // n = 1: 2 ln n = 0, and n = 0 has no logarithm: nothing changes.
    for (const std::size_t n : {0, 1}) {
        TVector d{0.1, -0.2};
        NeighCoeffShrink(d, 5, n);
        EXPECT_TRUE(SameBits(d, {0.1, -0.2})) << n;
    }
}

TEST(BlockJs, BlockLengthIsTheWholePartOfLnN)
{
    //                           n:  0  1  2  3  7  8  20 21 2048  10^6
    const std::size_t lengths[][2] = {{0, 1}, {1, 1},  {2, 1},  {3, 1},    {7, 1},
                                      {8, 2}, {20, 2}, {21, 3}, {2048, 7}, {1000000, 13}};
    for (const auto& [n, length] : lengths)
        EXPECT_EQ(BlockJsLength(n), length) << n;
}

TEST(BlockJs, ShrinksEachBlockByItsSumOfSquares)
{
    const double sigma = 0.5;
    struct TCase {
        const char* Name;
        std::size_t N;
        TVector Details;
        // Per detail: its block's size b and sum of squares, by hand.
        std::vector<std::pair<double, double>> Blocks;
    };
    const TCase cases[] = {
        // B = 7: one short block of 3.
        {"a level shorter than a block", 2048, {3, -4, 0}, {{3, 25}, {3, 25}, {3, 25}}},
        // B = 3: a full block, then the rest (2).
        {"the short last block", 21, {1, 2, -2, 3, 4}, {{3, 9}, {3, 9}, {3, 9}, {2, 25}, {2, 25}}},
        {"a zero block", 21, {0, 0, 0, 2, 0, 0}, {{3, 0}, {3, 0}, {3, 0}, {3, 4}, {3, 4}, {3, 4}}},
        // B = 1 (floor(ln 5) = 1): each detail its own block.
        {"blocks of one", 5, {1, -3, 0.5}, {{1, 1}, {1, 9}, {1, 0.25}}},
    };
    for (const TCase& c : cases) {
        TVector d = c.Details;
        BlockJsShrink(d, sigma, c.N);
        for (std::size_t i = 0; i < d.size(); ++i) {
            const auto [b, sumOfSquares] = c.Blocks[i];
            EXPECT_DOUBLE_EQ(d[i], c.Details[i] * Factor(4.50524 * b * sigma * sigma, sumOfSquares))
                << c.Name << " at " << i;
        }
    }
}

TEST(BlockJs, TinyBlocksBesideALargeOne)
{
    // B = 3; the second block's squares (about 1e-320) lose their digits.
    TVector d{1, 0, 0, 1e-160, 2e-160, 2e-160};
    BlockJsShrink(d, 0.5e-160, 21);
    EXPECT_EQ(d[0], 1.0);  // its factor is 1 - about 1e-320
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_DOUBLE_EQ(d[i], (i == 3 ? 1e-160 : 2e-160) * Factor(4.50524 * 3 * 0.25, 9)) << i;
}

TEST(Wiener, MultipliesByThePilotsShareOfItsPower)
{
    //                        d    p  sigma  result
    const double rows[][4] = {{6, 2, 2, 3},      // p = sigma: half
                              {-5, 4, 2, -4},    // 16 / 20
                              {3, 0, 1, 0},      // no pilot: nothing kept
                              {3, 0, 0, 3},      // no noise: all kept, even without a pilot
                              {2, -1, 3, 0.2}};  // the pilot's sign does not count
    for (const auto& [d, p, sigma, result] : rows) {
        TVector details{d};
        WienerShrink(details, {p}, sigma);
        EXPECT_DOUBLE_EQ(details[0], result) << d << " " << p << " " << sigma;
    }
    TVector details{1, 2};
    EXPECT_THAT([&] { WienerShrink(details, {1}, 1.0); }, ThrowsMessage<Failure>(std::string(kRangeCheckError)));
    EXPECT_TRUE(SameBits(details, {1, 2}));
}

// ---- Empirical Bayes against a numerical integration of its posterior ----

constexpr double kA = 0.5;

// The posterior of mu given x under (1 - w) delta_0 + w (a / 2) exp(-a |mu|):
// an atom at 0 and a density, integrated by Simpson's rule with steps of at
// most 1/128 (an error near 1e-11 on these smooth pieces; 0 is always an
// end, so the kink of |mu| never falls inside a panel).
struct TNumericPosterior {
    double X;
    double W;

    double Density(double mu) const
    {
        return W * kA / 2 * std::exp(-kA * std::abs(mu)) * std::exp(-(X - mu) * (X - mu) / 2) / std::sqrt(2 * M_PI);
    }
    double Atom() const { return (1 - W) * std::exp(-X * X / 2) / std::sqrt(2 * M_PI); }
    double Integral(double from, double to) const
    {
        const int panels = std::max(2, 2 * static_cast<int>(std::ceil((to - from) * 64)));
        const double h = (to - from) / panels;
        double sum = Density(from) + Density(to);
        for (int k = 1; k < panels; ++k)
            sum += (k % 2 ? 4 : 2) * Density(from + k * h);
        return sum * h / 3;
    }
    // The median for x >= 0 (the posterior of -x is the mirror image).
    double Median() const
    {
        const double far = X + 14;
        const double above = Integral(0, far);
        const double half = (Atom() + Integral(-14, 0) + above) / 2;
        if (above <= half)
            return 0;
        double low = 0;
        double high = far;
        for (int step = 0; step < 60; ++step) {
            const double middle = (low + high) / 2;
            (Integral(middle, far) > half ? low : high) = middle;
        }
        return (low + high) / 2;
    }
    // Whether more than half the posterior lies above 0.
    bool Positive() const { return Integral(0, X + 14) > (Atom() + Integral(-14, 0) + Integral(0, X + 14)) / 2; }
};

double NumericThreshold(double w)
{
    double low = 0;
    double high = 20;
    for (int step = 0; step < 60; ++step) {
        const double middle = (low + high) / 2;
        (TNumericPosterior{middle, w}.Positive() ? high : low) = middle;
    }
    return (low + high) / 2;
}

TEST(EmpiricalBayes, PosteriorMedianIsTheNumericalPosteriorsMedian)
{
    for (const double w : {1.0, 0.5, 0.05, 1e-3, 1e-6}) {
        const double t = LaplacePosteriorMedianThreshold(w);
        EXPECT_NEAR(t, NumericThreshold(w), 1e-8) << w;
        for (const double x : {0.0, 0.2, 0.7, 1.5, 2.5, 3.5, 5.0, 7.0, 12.0, 40.0}) {
            // Just above the threshold the median rises steeply; both sides
            // are checked away from it.
            if (std::abs(x - t) < 0.05)
                continue;
            const double numeric = TNumericPosterior{x, w}.Median();
            EXPECT_NEAR(LaplacePosteriorMedian(x, w), numeric, 1e-8) << "x " << x << ", w " << w;
            EXPECT_EQ(LaplacePosteriorMedian(-x, w), -LaplacePosteriorMedian(x, w)) << "x " << x << ", w " << w;
        }
    }
    // Far out the median is x - a to the last bit, and beyond 2^53 x itself.
    EXPECT_EQ(LaplacePosteriorMedian(1e6, 1e-3), 1e6 - 0.5);
    EXPECT_EQ(LaplacePosteriorMedian(-1e300, 1e-3), -1e300);
    EXPECT_EQ(LaplacePosteriorMedian(kInf, 1e-3), kInf);
    for (const double w : {0.0, -0.5, 1.5, kNaN})
        EXPECT_THROW(LaplacePosteriorMedianThreshold(w), Failure) << w;
}

TEST(EmpiricalBayes, ThresholdFallsAsTheWeightRises)
{
    double previous = kInf;
    for (double w = 1e-12; w < 1; w *= 1.5) {
        const double t = LaplacePosteriorMedianThreshold(w);
        EXPECT_LT(t, previous) << w;
        previous = t;
    }
    EXPECT_EQ(LaplacePosteriorMedianThreshold(1), 0.0);
}

// log of the marginal likelihood of the level's x at w, with the Laplace
// part's density integrated numerically.
double NumericLogLikelihood(const TVector& x, double w)
{
    double sum = 0;
    for (const double v : x) {
        const TNumericPosterior whole{v, 1};
        const double laplace = whole.Integral(-14 - std::abs(v), 0) + whole.Integral(0, 14 + std::abs(v));
        sum += std::log((1 - w) * std::exp(-v * v / 2) / std::sqrt(2 * M_PI) + w * laplace);
    }
    return sum;
}

TEST(EmpiricalBayes, WeightMaximisesTheLikelihoodAboveTheUniversalBound)
{
    const double sigma = 3;
    // Noise and a tenth of strong coefficients: an interior maximum.
    TVector level = SparseLevel(200, 11);
    for (double& d : level)
        d *= sigma;
    const double w = EmpiricalBayesWeight(level, sigma);
    const double t = std::sqrt(2 * std::log(200.0));
    // Inside its range: above the bound (a threshold below sqrt(2 ln m)) and below 1.
    ASSERT_LT(LaplacePosteriorMedianThreshold(w), t);
    ASSERT_LT(w, 1);
    TVector x = level;
    for (double& v : x)
        v /= sigma;
    const double best = NumericLogLikelihood(x, w);
    EXPECT_GE(best, NumericLogLikelihood(x, w * 0.999));
    EXPECT_GE(best, NumericLogLikelihood(x, w * 1.001));

    // Each detail is sigma times its posterior median at that weight.
    TVector shrunk = level;
    EmpiricalBayesShrink(shrunk, sigma);
    for (std::size_t i = 0; i < level.size(); ++i) {
        const double m = TNumericPosterior{std::abs(x[i]), w}.Median();
        if (std::abs(std::abs(x[i]) - LaplacePosteriorMedianThreshold(w)) > 0.05) {
            EXPECT_NEAR(shrunk[i], std::copysign(sigma * m, x[i]), 1e-7) << i;
        }
    }
    EXPECT_DOUBLE_EQ(EmpiricalBayesThreshold(level, sigma), sigma * LaplacePosteriorMedianThreshold(w));

    // Noise alone pulls w to its bound, whose threshold is sqrt(2 ln m),
    // also for a level of zeros; everything goes.
    for (const TVector& quiet : {Gaussian(1000, 12, 0.3), TVector(1000, 0.0)}) {
        EXPECT_NEAR(EmpiricalBayesThreshold(quiet, 2), 2 * std::sqrt(2 * std::log(1000.0)), 1e-12);
        TVector d = quiet;
        EmpiricalBayesShrink(d, 2);
        EXPECT_TRUE(SameBits(d, TVector(1000, 0.0)));
    }
    // Every coefficient strong: w = 1, no threshold, and one detail alone
    // has the universal threshold sqrt(2 ln 1) = 0.
    EXPECT_EQ(EmpiricalBayesWeight(TVector(64, 30.0), 1), 1.0);
    EXPECT_EQ(EmpiricalBayesThreshold(TVector(64, 30.0), 1), 0.0);
    EXPECT_EQ(EmpiricalBayesThreshold({0.1}, 1), 0.0);
}

// ---- What every rule shares ----

TEST(Shrinkage, NoiseOfZeroInfinityOrNaN)
{
    const TVector level = SparseLevel(40, 3);
    const TVector pilot = PilotOf(level);
    for (const TRule& rule : Rules()) {
        TVector d = level;
        rule.Shrink(d, pilot, 0.0);
        EXPECT_TRUE(SameBits(d, level)) << rule.Name << ": no noise leaves every detail";
        rule.Shrink(d, pilot, kInf);
        EXPECT_TRUE(SameBits(d, TVector(level.size(), 0.0))) << rule.Name << ": infinite noise leaves none";
        d = level;
        EXPECT_THAT([&] { rule.Shrink(d, pilot, kNaN); },
                    ThrowsMessage<Failure>(std::string("Invalid floating point operation")))
            << rule.Name;
        EXPECT_TRUE(SameBits(d, level)) << rule.Name << ": nothing changed before the failure";
        TVector empty;
        rule.Shrink(empty, {}, 1.0);
        EXPECT_TRUE(empty.empty());
    }
    EXPECT_EQ(EmpiricalBayesThreshold(level, 0.0), 0.0);
    EXPECT_EQ(EmpiricalBayesThreshold({}, 1.0), 0.0);
    EXPECT_EQ(EmpiricalBayesThreshold(level, kInf), kInf);
    EXPECT_THROW(EmpiricalBayesThreshold(level, kNaN), Failure);
}

TEST(Shrinkage, ScaleEquivariantBitForBitAtEveryPowerOfTwo)
{
    // At scale 1 every value and result is a normal double, so the scaled
    // results are those results scaled, rounded once where subnormal.
    TVector level = SparseLevel(96, 5);
    level[10] = 0;
    level[11] = 1e-3;
    const TVector pilot = PilotOf(level);
    const double sigma = 1.25;
    for (const TRule& rule : Rules()) {
        for (int e = -1060; e <= 1000; ++e) {
            TVector d(level.size()), p(level.size()), unscaled(level.size()), unscaledPilot(level.size());
            for (std::size_t i = 0; i < level.size(); ++i) {
                d[i] = std::ldexp(level[i], e);
                p[i] = std::ldexp(pilot[i], e);
                // The values as scaling made them (rounded where subnormal), at scale 1.
                unscaled[i] = std::ldexp(d[i], -e);
                unscaledPilot[i] = std::ldexp(p[i], -e);
            }
            const double s = std::ldexp(sigma, e);
            rule.Shrink(d, p, s);
            rule.Shrink(unscaled, unscaledPilot, std::ldexp(s, -e));
            for (double& v : unscaled)
                v = std::ldexp(v, e);
            ASSERT_TRUE(SameBits(d, unscaled)) << rule.Name << " at 2^" << e;
        }
        // Any other factor: the same to within rounding.
        const double factor = 3.7;
        TVector d = level, scaled = level, p = pilot, scaledPilot = pilot;
        for (std::size_t i = 0; i < level.size(); ++i) {
            scaled[i] *= factor;
            scaledPilot[i] *= factor;
        }
        rule.Shrink(d, p, sigma);
        rule.Shrink(scaled, scaledPilot, sigma * factor);
        // Empirical Bayes's median rises steeply just above its threshold,
        // so a rounding of x there moves it by more than one of d.
        for (std::size_t i = 0; i < level.size(); ++i)
            EXPECT_NEAR(scaled[i], factor * d[i], 1e-9 * factor * 10) << rule.Name << " at " << i;
    }
}

TEST(Shrinkage, NeverNaNAtTheEndsOfTheDoubleRange)
{
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double least = std::numeric_limits<double>::min();
    const std::vector<TVector> levels{{big, -big, big, 0, tiny},
                                      {tiny, -tiny, tiny, tiny, 0, tiny},
                                      {least, 1, -big, 1e-300, 1e300},
                                      {0, 0, 0, 0},
                                      {big},
                                      {tiny, big}};
    for (const TRule& rule : Rules()) {
        for (const TVector& level : levels) {
            for (const double sigma : {tiny, least, 1e-300, 1.0, 1e300, big}) {
                TVector d = level;
                rule.Shrink(d, level, sigma);
                for (std::size_t i = 0; i < d.size(); ++i) {
                    EXPECT_TRUE(std::isfinite(d[i])) << rule.Name << " sigma " << sigma << " at " << i;
                    EXPECT_LE(std::abs(d[i]), std::abs(level[i])) << rule.Name << " sigma " << sigma << " at " << i;
                }
            }
        }
    }
}

}  // namespace
