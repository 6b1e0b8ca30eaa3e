// Minimax, SURE and FDR on levels worked by hand, their edges, and their
// scale equivariance; the normal quantile they use.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "common/Failure.h"
#include "workflow/Thresholds.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Results formed through erfc, a quantile and a product: a few units in the
// last place of each; 8 eps relative leaves room for none of a rule's faults.
constexpr double kFewUlps = 8 * std::numeric_limits<double>::epsilon();

struct TRuleCase {
    const char* Name;
    TVector Level;
    double Sigma;
    double Expected;
};

void ExpectNearRelative(double actual, double expected, const std::string& name)
{
    if (std::isinf(expected) || expected == 0)
        EXPECT_EQ(actual, expected) << name;
    else
        EXPECT_NEAR(actual, expected, kFewUlps * std::abs(expected)) << name;
}

TEST(Minimax, ZeroUpTo32SamplesThenTheFormula)
{
    EXPECT_EQ(MinimaxThreshold(3.0, 32), 0.0);
    EXPECT_EQ(MinimaxThreshold(3.0, 1), 0.0);
    ExpectNearRelative(MinimaxThreshold(1.0, 33), 0.3936 + 0.1829 * std::log2(33.0), "n 33");
    ExpectNearRelative(MinimaxThreshold(2.5, 1024), 2.5 * (0.3936 + 0.1829 * 10), "n 1024");
}

TEST(Sure, HandWorkedLevels)
{
    // sigma = 1 unless said; a = sorted (d / sigma)^2, m = 4 gives u =
    // sqrt(2 ln 4) and eta = 2^1.5 / 2.
    const std::vector<TRuleCase> cases = {
        // s^2 = (1 - 4) / 4 <= eta: the universal threshold of the level.
        {"sparse level takes u", {0.5, -0.5, 0.5, -0.5}, 1.0, 1.6651092223153954},
        // a = .01 .04 9 16: risks .51 .0325 4.0125 5.2625, least at j = 2.
        {"least risk inside", {3, -0.1, 4, 0.2}, 1.0, 0.2},
        // a = 0 .5625 1.5625 16: risks .5 .421875 .421875 3.53: the first of
        // the tie, sqrt(a_2) = .75 (the last would give 1.25).
        {"tie goes to the first j", {1.25, 0, -0.75, 4}, 1.0, 0.75},
        // m = 2, x = 2 3: least risk at j = 1, sqrt(4) above u = sqrt(2 ln 2).
        {"capped at u", {0.5 * 3, 0.5 * 2}, 0.5, 0.5887050112577373},
        {"a single detail: u = 0", {7.0}, 1.0, 0.0},
        {"empty level", {}, 1.0, 0.0},
    };
    for (const TRuleCase& c : cases)
        ExpectNearRelative(SureThreshold(c.Level, c.Sigma), c.Expected, c.Name);
}

TEST(Fdr, HandWorkedLevels)
{
    struct TFdrCase {
        TRuleCase Rule;
        double Q;
    };
    const std::vector<TFdrCase> cases = {
        // p = erfc(|d| / sqrt 2): one tiny p, three near 1: k = 1.
        {{"one discovery", {0.1, 5, -0.2, 0.3}, 1.0, 2.4977054744123737}, 0.05},
        // No p at or below i q / m: the level is zeroed.
        {{"no discovery", {0.1, 0.2, -0.3, 0.4}, 1.0, kInf}, 0.05},
        // Every p tiny: k = m, t = PhiInverse(1 - q / 2).
        {{"k at the end", {5, 6, -7, 8}, 1.0, 1.9599639845400536}, 0.05},
        // p = .0093 .298 .322 .904 against .125 .25 .375 .5: the second fails
        // but the third passes; k is the largest, 3.
        {{"largest i, not the first failure", {1.04, -2.6, 0.12, 0.99}, 1.0, 0.8871465590188758}, 0.5},
        // The same level at sigma = 2, the details twice: t twice.
        {{"sigma scales t", {2.08, -5.2, 0.24, 1.98}, 2.0, 2 * 0.8871465590188758}, 0.5},
        {{"empty level", {}, 1.0, kInf}, 0.05},
    };
    for (const TFdrCase& c : cases)
        ExpectNearRelative(FdrThreshold(c.Rule.Level, c.Rule.Sigma, c.Q), c.Rule.Expected, c.Rule.Name);

    TVector zeroed{0.1, 0.2, -0.3, 0.4};
    ApplyThreshold(zeroed, FdrThreshold(zeroed, 1.0, 0.05), TThresholdKind::Hard);
    EXPECT_EQ(zeroed, TVector(4, 0.0));
    for (const double q : {0.0, 1.0, -0.1, std::nan("")})
        EXPECT_THROW(FdrThreshold({1.0}, 1.0, q), Failure) << q;
}

// The edges every threshold rule shares, on levels of zeros, subnormals and
// values near the largest double: no noise keeps everything (t = 0),
// infinite noise removes everything, a NaN sigma is passed on for the
// caller to refuse, and nothing else is ever NaN.
TEST(ThresholdRules, SigmaEdgesAndNeverNaN)
{
    const double big = std::numeric_limits<double>::max();
    const double tiny = std::numeric_limits<double>::denorm_min();
    const std::vector<TVector> levels = {
        {0, -0.0, 0, 0}, {tiny, -tiny, 3 * tiny}, {big, -big, big / 3, 1}, {1e-300, -2e300, 0, 5}, {}};
    const auto rules = [](const TVector& level, double sigma) {
        return std::vector<double>{MinimaxThreshold(sigma, 4096), SureThreshold(level, sigma),
                                   FdrThreshold(level, sigma, 0.05)};
    };
    for (const TVector& level : levels) {
        for (const double t : rules(level, 0.0))
            EXPECT_EQ(t, 0.0);
        for (const double t : rules(level, kInf))
            EXPECT_EQ(t, kInf);
        for (const double t : rules(level, std::nan("")))
            EXPECT_TRUE(std::isnan(t));
        for (const double sigma : {tiny, 1e-300, 1.0, 1e300, big})
            for (const double t : rules(level, sigma))
                EXPECT_FALSE(std::isnan(t)) << sigma;
    }
}

// A level and sigma scaled by 2^e (exactly: few-bit values) give every
// threshold scaled by 2^e to the bit, from where the values are subnormal
// to near the largest doubles.
TEST(ThresholdRules, ScaleEquivariantToTheBitAtEveryMagnitude)
{
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> sixteenths(-160, 160);
    std::vector<TVector> levels;
    for (const std::size_t m : {7u, 64u, 333u}) {
        TVector level(m);
        for (double& d : level)
            d = sixteenths(random) / 16.0;
        levels.push_back(level);
    }
    levels.push_back({0.5, -0.5, 0.5, -0.5});  // SURE's sparse branch
    levels.push_back({9, -8, 7.5, 8.25});      // FDR: k at the end
    const double sigma = 2.75;
    for (const TVector& level : levels) {
        const double minimax = MinimaxThreshold(sigma, 1000);
        const double sure = SureThreshold(level, sigma);
        const double fdr = FdrThreshold(level, sigma, 0.05);
        for (const int e : {-1060, -1040, -1022, -1000, -600, -520, -300, 300, 520, 600, 900, 1000}) {
            TVector scaled = level;
            for (double& d : scaled)
                d = std::ldexp(d, e);
            const double scaledSigma = std::ldexp(sigma, e);
            EXPECT_EQ(MinimaxThreshold(scaledSigma, 1000), std::ldexp(minimax, e)) << e;
            EXPECT_EQ(SureThreshold(scaled, scaledSigma), std::ldexp(sure, e)) << e << " m " << level.size();
            EXPECT_EQ(FdrThreshold(scaled, scaledSigma, 0.05), std::ldexp(fdr, e)) << e << " m " << level.size();
        }
        // Any other factor: equal within the rounding of the scaled inputs.
        TVector scaled = level;
        for (double& d : scaled)
            d *= 3.7;
        ExpectNearRelative(SureThreshold(scaled, sigma * 3.7), sure * 3.7, "SURE times 3.7");
        ExpectNearRelative(FdrThreshold(scaled, sigma * 3.7, 0.05), fdr * 3.7, "FDR times 3.7");
    }
}

TEST(NormalQuantile, KnownValuesTailsAndEdges)
{
    // p (a double), PhiInverse of that double to 17 digits (40-digit arithmetic)
    const double rows[][2] = {{0.5, 0.0},
                              {0.975, 1.9599639845400539},
                              {0.025, -1.9599639845400542},
                              {0.8125, 0.88714655901887606},
                              {1e-10, -6.3613409024040562},
                              {1e-300, -37.047096299361199},
                              {1 - 0x1p-40, 7.0477002566644087}};
    for (const auto& row : rows) {
        if (row[1] == 0)
            EXPECT_EQ(NormalQuantile(row[0]), 0.0);
        else
            EXPECT_NEAR(NormalQuantile(row[0]), row[1], 4e-16 * std::abs(row[1])) << row[0];
    }
    EXPECT_EQ(NormalQuantile(0.0), -kInf);
    EXPECT_EQ(NormalQuantile(1.0), kInf);
    EXPECT_TRUE(std::isnan(NormalQuantile(-0.5)));
    EXPECT_TRUE(std::isnan(NormalQuantile(std::nan(""))));
}

}  // namespace
