#include "workflow/Shrinkage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "wavelet/Threads.h"
#include "wavelet/WavUtils.h"

// Scale: a level's details and sigma share one power of two 2^E, that of the
// largest of them, so the squares of NeighCoeff and BlockJs are formed on
// values in [0, 2) and neither overflow nor, but for values some 2^-450 below
// the largest, lose digits; a sum that falls below kTinySumOfSquares is
// formed again in Extended. Scaling down to [0, 2) rounds only values that
// far below the largest, and rounds them as any scale of the same details
// would; scaling back multiplies once by 2^E, so a subnormal result is
// rounded once, from the 53-bit one.
//
// Empirical Bayes: everything is a function of x = d / sigma and of w, so it
// knows no scale. The Mills ratio R(t) = Phi(-t) / phi(t) carries the
// normal tails: for t >= 0 it is sqrt(pi / 2) erfcx(t / sqrt 2) (erfcx(z) =
// exp(z^2) erfc(z), with z^2 split in two so its rounding does not reach the
// exponential, and an asymptotic series where erfc would underflow); for t <
// 0 it is Phi(-t) sqrt(2 pi) exp(t^2 / 2), which grows to infinity past t =
// -38, where the terms it enters tend to their limits (beta / (1 + w beta)
// to 1 / w).

namespace {

constexpr const char* kInvalidFloatingPointOperation = "Invalid floating point operation";

constexpr double kLaplaceScale = 0.5;  // a
constexpr double kBlockJsConstant = 4.50524;
// About the multiply-adds one 1 / beta of Empirical Bayes costs.
constexpr std::size_t kInverseBetaWork = 30;
// Below this (2^-900) a sum of squares of values in [0, 2) may have lost digits.
constexpr double kTinySumOfSquares = 0x1p-900;

constexpr double kSqrtHalf = 0.707106781186547524400844362104849039;
constexpr double kSqrtHalfPi = 1.25331413731550025120788264240552263;
constexpr double kSqrtTwoPi = 2.50662827463100050241576528481104525;
constexpr double kInvSqrtPi = 0.564189583547756286948079451560772586;

enum class TNoise { Leave, Shrink, Zero };

// What sigma asks for; NaN throws before anything changes.
TNoise NoiseCase(double sigma)
{
    if (std::isnan(sigma))
        throw Failure(kInvalidFloatingPointOperation);
    if (sigma == 0)
        return TNoise::Leave;
    if (std::isinf(sigma))
        return TNoise::Zero;
    return TNoise::Shrink;
}

void Zero(TVector& details)
{
    std::fill(details.begin(), details.end(), 0.0);
}

// Multiplying by 2^-E and by 2^E, exactly but for the one rounding of a
// result outside the normal range. 2^-E is a double for E >= -1023; below,
// (a level of subnormals) it is taken in two steps, both exact as they scale
// up.
class TPowerOfTwoScale {
public:
    // The scale of the largest of the magnitudes (positive).
    explicit TPowerOfTwoScale(double largest)
        : E(std::clamp(std::ilogb(largest), std::numeric_limits<double>::min_exponent - 53,
                       std::numeric_limits<double>::max_exponent - 1)),
          Down(std::ldexp(1.0, E < -1022 ? -E - 64 : -E)), DownRest(E < -1022 ? 0x1p64 : 1.0), Up(std::ldexp(1.0, E))
    {
    }

    double Scaled(double v) const { return v * Down * DownRest; }
    double Unscaled(double v) const { return v * Up; }

private:
    int E;
    double Down;
    double DownRest;
    double Up;
};

double LargestMagnitude(const TVector& details, double sigma)
{
    double largest = std::abs(sigma);
    for (const double d : details)
        largest = std::max(largest, std::abs(d));
    return largest;
}

// max(0, 1 - lambda / S^2) for a sum of squares of scaled values; where that
// sum is too small for its digits (or 0), lambda and S^2 are formed again in
// Extended from the scaled sigma and values.
template <typename TSumOfSquares>
double ShrinkFactor(double lambda, double sumOfSquares, double lambdaPerSigmaSquared, double scaledSigma,
                    const TSumOfSquares& extendedSumOfSquares)
{
    if (sumOfSquares >= kTinySumOfSquares)
        return std::max(0.0, 1 - lambda / sumOfSquares);
    const Extended wideSum = extendedSumOfSquares();
    if (wideSum == 0)
        return 0;
    const Extended wideLambda = Extended{lambdaPerSigmaSquared} * (Extended{scaledSigma} * scaledSigma);
    return static_cast<double>(std::max(Extended{0}, 1 - wideLambda / wideSum));
}

// d / q for q >= 1 (+0 for q = infinity or d = 0), rounded once from the
// 53-bit quotient when it is subnormal, as the same d at a larger scale gives
// it scaled down.
double ShrunkBy(double d, double q)
{
    if (d == 0 || std::isinf(q))
        return 0;
    const double quotient = d / q;
    if (std::abs(quotient) >= 2 * std::numeric_limits<double>::min() || !std::isfinite(d))
        return quotient;
    const int e = std::ilogb(d);
    return std::ldexp(std::ldexp(d, -e) / q, e);
}

// t^2 as a rounded square and the rest, exactly (Dekker's product on
// Veltkamp's halves of t, |t| < 2^500): a processor without fused
// multiply-add would take std::fma's many times longer.
std::pair<double, double> ExactSquare(double t)
{
    const double split = 134217729.0 * t;  // 2^27 + 1
    const double high = split - (split - t);
    const double low = t - high;
    const double square = t * t;
    return {square, ((high * high - square) + 2 * high * low) + low * low};
}

// exp(z^2) erfc(z) for z >= 0.
double ScaledErfc(double z)
{
    if (z < 26) {
        const auto [square, rest] = ExactSquare(z);
        return std::exp(square) * std::erfc(z) * (1 + rest);
    }
    // erfc(z) underflows here: 1 / (z sqrt(pi)) * sum (-1)^k (2k - 1)!! /
    // (2 z^2)^k, whose ninth term is below 1e-19 at z = 26.
    const double inverseTwiceSquare = 1 / (2 * z * z);
    double term = 1;
    double sum = 1;
    for (int k = 1; k <= 9; ++k) {
        term *= -(2 * k - 1) * inverseTwiceSquare;
        sum += term;
    }
    return kInvSqrtPi / z * sum;
}

// exp(-t^2 / 2) with t^2 split in two, so the square's rounding does not
// reach the exponential.
double HalfSquareExp(double t, double sign)
{
    if (!(std::abs(t) < 0x1p500))
        return sign > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    const auto [square, rest] = ExactSquare(t);
    return std::exp(sign * square / 2) * (1 + sign * rest / 2);
}

// phi(t), the standard normal density.
double NormalDensity(double t)
{
    return HalfSquareExp(t, -1) / kSqrtTwoPi;
}

// Phi(t), the standard normal distribution.
double NormalDistribution(double t)
{
    return std::erfc(-t * kSqrtHalf) / 2;
}

// The Mills ratio R(t) = Phi(-t) / phi(t); infinity below about t = -38.
double MillsRatio(double t)
{
    if (t >= 0)
        return kSqrtHalfPi * ScaledErfc(t * kSqrtHalf);
    return NormalDistribution(-t) * kSqrtTwoPi * HalfSquareExp(t, 1);
}

// The z with Phi(-z) = q, for 0 < q <= 1/2 (z >= 0): a rational start
// within 5e-4, then Halley's steps on Phi(-z) - q, which triple its digits.
double UpperNormalQuantile(double q)
{
    if (q >= 0.5)
        return 0;
    const double s = std::sqrt(-2 * std::log(q));
    double z = s - (2.515517 + s * (0.802853 + s * 0.010328)) / (1 + s * (1.432788 + s * (0.189269 + s * 0.001308)));
    for (int step = 0; step < 8; ++step) {
        const double excess = std::erfc(z * kSqrtHalf) / 2 - q;
        const double u = excess / NormalDensity(z);
        if (!std::isfinite(u))
            break;
        const double change = u / (1 - u * z / 2);
        z += change;
        // Halley's error goes as the cube of the last step's.
        if (std::abs(change) <= 1e-7 * std::max(1.0, z))
            break;
    }
    return z;
}

// Phi^-1(p) for 0 < p < 1; 1 - p is exact for p >= 1/2. Within 1e-5 of
// 1/2 (the median of a strong coefficient), sqrt(2 pi) (d + (pi / 3) d^3 +
// (7 pi^2 / 30) d^5), d = p - 1/2 (exact): the series of erf^-1, whose next
// term is below 1e-24.
double NormalQuantile(double p)
{
    const double d = p - 0.5;
    if (std::abs(d) < 1e-5) {
        constexpr double pi = 3.14159265358979323846;
        const double square = d * d;
        return kSqrtTwoPi * d * (1 + square * (pi / 3 + square * (7 * pi * pi / 30)));
    }
    return p < 0.5 ? -UpperNormalQuantile(p) : UpperNormalQuantile(1 - p);
}

// 2 (1 - w) / (a w): the term the weight adds to the posterior's odds.
double PriorOdds(double weight)
{
    return 2 * (1 - weight) / (kLaplaceScale * weight);
}

// R(a - t) - R(t + a), increasing from 0 at t = 0.
double ThresholdBalance(double t)
{
    return MillsRatio(kLaplaceScale - t) - MillsRatio(t + kLaplaceScale);
}

// The t >= 0 with ThresholdBalance(t) = odds, by bisection to the last bit.
double ThresholdOfOdds(double odds)
{
    if (!(odds > 0))
        return 0;
    double low = 0;
    double high = 1;
    while (ThresholdBalance(high) < odds && high < 64)
        high *= 2;
    for (int step = 0; step < 200; ++step) {
        const double middle = low + (high - low) / 2;
        if (middle <= low || middle >= high)
            break;
        (ThresholdBalance(middle) < odds ? low : high) = middle;
    }
    return high;
}

// The weight whose threshold is sqrt(2 ln m).
double UniversalWeight(std::size_t count)
{
    if (count <= 1)
        return 1;
    const double t = std::sqrt(2 * std::log(static_cast<double>(count)));
    return 1 / (1 + kLaplaceScale / 2 * ThresholdBalance(t));
}

// beta = g / phi - 1 at m = |x|, from its Mills ratios.
double ExactBeta(double m)
{
    return kLaplaceScale / 2 * (MillsRatio(kLaplaceScale - m) + MillsRatio(m + kLaplaceScale)) - 1;
}

// beta on [0, 8), where a level's noise lies, as polynomials of degree 7
// on intervals of 1/64: each interpolates ExactBeta at the 8 Chebyshev
// points of its interval (formed once, in Extended, and held in powers of
// the interval's own variable t in [-1, 1]; 32 KiB). Measured against
// ExactBeta on a fine grid: within 4e-15 of beta where |beta| >= 1 and 2e-16
// absolute below, seven multiply-adds in place of two erfc and two exp per
// detail; the weight of a level is the same to its last digit or two.
class TBetaTable {
public:
    static constexpr double kEnd = 8;

    TBetaTable()
    {
        constexpr int n = kDegree + 1;
        const Extended pi = 3.141592653589793238462643383279502884L;
        for (int k = 0; k < kIntervals; ++k) {
            const double centre = (k + 0.5) * kWidth;
            std::array<Extended, n> values{};
            for (int j = 0; j < n; ++j)
                values[j] = ExactBeta(centre + static_cast<double>(std::cos(pi * (j + 0.5L) / n)) * kWidth / 2);
            // Chebyshev coefficients c_i, then sum c_i T_i(t) gathered into powers of t.
            std::array<Extended, n> power{};
            std::array<Extended, n> previous{};  // T_{i-1}
            std::array<Extended, n> current{};   // T_i
            current[0] = 1;
            for (int i = 0; i < n; ++i) {
                Extended c = 0;
                for (int j = 0; j < n; ++j)
                    c += values[j] * std::cos(pi * i * (j + 0.5L) / n);
                c *= (i == 0 ? 1.0L : 2.0L) / n;
                for (int p = 0; p < n; ++p)
                    power[p] += c * current[p];
                std::array<Extended, n> next{};
                for (int p = 0; p < n; ++p)
                    next[p] = (p > 0 ? 2 * current[p - 1] : 0) - (i > 0 ? previous[p] : 0);
                previous = current;
                current = i == 0 ? std::array<Extended, n>{0, 1} : next;
            }
            for (int p = 0; p < n; ++p)
                Powers[k][p] = static_cast<double>(power[p]);
        }
    }

    // beta(m) for 0 <= m < kEnd.
    double operator()(double m) const
    {
        const auto k = static_cast<int>(m * (1 / kWidth));
        const double t = (m - (k + 0.5) * kWidth) * (2 / kWidth);
        const std::array<double, kDegree + 1>& c = Powers[k];
        double sum = c[kDegree];
        for (int p = kDegree - 1; p >= 0; --p)
            sum = sum * t + c[p];
        return sum;
    }

private:
    static constexpr int kDegree = 7;
    static constexpr double kWidth = 1.0 / 64;
    static constexpr int kIntervals = static_cast<int>(kEnd / kWidth);
    std::array<std::array<double, kDegree + 1>, kIntervals> Powers{};
};

// 1 / beta(x), for the score's terms 1 / (w + 1 / beta): beta > -0.79 for
// every x, so the denominators never pass through 0; an infinite beta gives
// 0, a zero one infinity (a term of 0). From 8 on, beta is its leading term
// (a / 2) sqrt(2 pi) exp((m - a)^2 / 2) - 1, within 4e-14 of it (Phi(m - a)
// taken as 1, R(m + a) - R(m - a) as 0): there 1 / beta < 3e-12, while w,
// never below the weight of sqrt(2 ln m), exceeds 1e-8 for any level of
// fewer than 10^9 details, so the score's terms 1 / (w + 1 / beta) are the
// same to their last bit.
double InverseBeta(double x, const TBetaTable& table)
{
    const double m = std::abs(x);
    if (m < TBetaTable::kEnd)
        return 1 / table(m);
    return 1 / (kLaplaceScale / 2 * kSqrtTwoPi * HalfSquareExp(m - kLaplaceScale, 1) - 1);
}

// The root in [low, 1] of the score S(w) = sum 1 / (w + u_i), decreasing in
// w. Newton's steps go on w S(w), close to a line in w where the strong
// details' terms, each about 1 / w, outweigh the rest (on S itself they
// would only double w a step from a small start); a step that would leave
// the bracket of the root is a bisection of it instead. It ends when a step
// is within a few bits of w, or the bracket is.
double MaximumLikelihoodWeight(const TVector& inverseBetas, double low)
{
    // Four running sums, of every fourth term, so the additions need not
    // wait on each other; they are added in a fixed order at the end.
    const auto score = [&inverseBetas](double w, double* slope) {
        std::array<double, 4> sums{};
        std::array<double, 4> sumsOfSquares{};
        const std::size_t m = inverseBetas.size();
        std::size_t i = 0;
        for (; i + 4 <= m; i += 4) {
            for (std::size_t j = 0; j < 4; ++j) {
                const double term = 1 / (w + inverseBetas[i + j]);
                sums[j] += term;
                sumsOfSquares[j] += term * term;
            }
        }
        for (; i < m; ++i) {
            const double term = 1 / (w + inverseBetas[i]);
            sums[0] += term;
            sumsOfSquares[0] += term * term;
        }
        if (slope)
            *slope = -((sumsOfSquares[0] + sumsOfSquares[1]) + (sumsOfSquares[2] + sumsOfSquares[3]));
        return (sums[0] + sums[1]) + (sums[2] + sums[3]);
    };
    if (score(1, nullptr) >= 0)
        return 1;
    if (low >= 1 || score(low, nullptr) <= 0)
        return std::min(low, 1.0);
    double high = 1;
    double w = std::sqrt(low);  // between low and 1 on a logarithmic scale
    for (int step = 0; step < 100; ++step) {
        double slope = 0;
        const double s = score(w, &slope);
        if (s == 0)
            return w;
        (s > 0 ? low : high) = w;
        const double newton = w - w * s / (s + w * slope);
        const double tolerance = 4 * std::numeric_limits<double>::epsilon() * w;
        if (std::abs(newton - w) <= tolerance)
            return std::clamp(newton, low, high);
        w = newton > low && newton < high ? newton : low + (high - low) / 2;
        if (high - low <= tolerance)
            return w;
    }
    return w;
}

double CheckedWeight(double weight)
{
    if (!(weight > 0 && weight <= 1))
        throw Failure(kRangeCheckError);
    return weight;
}

// The posterior median of x above the threshold, as its declaration says;
// `odds` = PriorOdds(w). 0 where P reaches Phi(|x| - a) by rounding.
double PosteriorMedianAboveThreshold(double x, double odds)
{
    const double m = std::abs(x);
    if (m >= 0x1p53)
        return x;
    const double y = m - kLaplaceScale;
    const double lower = NormalDistribution(y);
    const double p = (lower + NormalDensity(y) * (MillsRatio(m + kLaplaceScale) + odds)) / 2;
    const double median = p < lower ? y - NormalQuantile(p) : 0;
    return median > 0 ? std::copysign(median, x) : 0.0;
}

// sigma * mu, rounded once from the 53-bit product when subnormal.
double TimesSigma(double mu, double sigma)
{
    const int e = std::ilogb(sigma);
    return std::ldexp(mu * std::ldexp(sigma, -e), e);
}

}  // namespace

void NeighCoeffShrink(TVector& details, double sigma, std::size_t signalLength)
{
    const TNoise noise = NoiseCase(sigma);
    if (noise == TNoise::Leave || signalLength <= 1 || details.empty())
        return;
    if (noise == TNoise::Zero)
        return Zero(details);
    const TPowerOfTwoScale scale(LargestMagnitude(details, sigma));
    const double s = scale.Scaled(sigma);
    const double twoLogN = 2 * std::log(static_cast<double>(signalLength));
    const double lambda = twoLogN * (s * s);
    const std::size_t m = details.size();
    // The scaled values at i - 1, i and i + 1, read before d_i changes; the
    // last wraps to the first.
    const double first = scale.Scaled(details[0]);
    double before = scale.Scaled(details[m - 1]);
    double here = first;
    for (std::size_t i = 0; i < m; ++i) {
        const double after = i + 1 < m ? scale.Scaled(details[i + 1]) : first;
        const double sumOfSquares = before * before + here * here + after * after;
        const double f = ShrinkFactor(lambda, sumOfSquares, twoLogN, s, [&] {
            return Extended{before} * before + Extended{here} * here + Extended{after} * after;
        });
        details[i] = f == 0 ? 0.0 : scale.Unscaled(here * f);
        before = here;
        here = after;
    }
}

std::size_t BlockJsLength(std::size_t signalLength)
{
    if (signalLength < 3)
        return 1;
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(std::log(static_cast<double>(signalLength)))));
}

void BlockJsShrink(TVector& details, double sigma, std::size_t signalLength)
{
    const TNoise noise = NoiseCase(sigma);
    if (noise == TNoise::Leave || details.empty())
        return;
    if (noise == TNoise::Zero)
        return Zero(details);
    const TPowerOfTwoScale scale(LargestMagnitude(details, sigma));
    const double s = scale.Scaled(sigma);
    const std::size_t length = BlockJsLength(signalLength);
    for (std::size_t first = 0; first < details.size(); first += length) {
        const std::size_t last = std::min(details.size(), first + length);
        const double perSigmaSquared = kBlockJsConstant * static_cast<double>(last - first);
        double sumOfSquares = 0;
        for (std::size_t i = first; i < last; ++i) {
            const double v = scale.Scaled(details[i]);
            sumOfSquares += v * v;
        }
        const double f = ShrinkFactor(perSigmaSquared * (s * s), sumOfSquares, perSigmaSquared, s, [&] {
            Extended sum = 0;
            for (std::size_t i = first; i < last; ++i) {
                const double v = scale.Scaled(details[i]);
                sum += Extended{v} * v;
            }
            return sum;
        });
        for (std::size_t i = first; i < last; ++i)
            details[i] = f == 0 ? 0.0 : scale.Unscaled(scale.Scaled(details[i]) * f);
    }
}

double LaplacePosteriorMedianThreshold(double weight)
{
    return ThresholdOfOdds(PriorOdds(CheckedWeight(weight)));
}

double LaplacePosteriorMedian(double x, double weight)
{
    const double odds = PriorOdds(CheckedWeight(weight));
    if (std::abs(x) <= ThresholdOfOdds(odds))
        return 0;
    return PosteriorMedianAboveThreshold(x, odds);
}

double EmpiricalBayesWeight(const TVector& details, double sigma)
{
    const TNoise noise = NoiseCase(sigma);
    if (noise == TNoise::Leave || details.empty())
        return 1;
    const double low = UniversalWeight(details.size());
    if (noise == TNoise::Zero)
        return low;
    // Each 1 / beta costs some ten times a step of the score's sums (and a
    // strong detail's exact one far more), so they are formed side by side, a
    // stretch at a time; the sums run in order.
    TVector inverseBetas(details.size());
    const std::size_t stretch = 1 << 15;
    const std::size_t stretches = (details.size() + stretch - 1) / stretch;
    static const TBetaTable table;
    RunSideBySide(stretches, stretch * kInverseBetaWork, [&](std::size_t k) {
        const std::size_t last = std::min(details.size(), (k + 1) * stretch);
        for (std::size_t i = k * stretch; i < last; ++i)
            inverseBetas[i] = InverseBeta(details[i] / sigma, table);
    });
    return MaximumLikelihoodWeight(inverseBetas, low);
}

void EmpiricalBayesShrink(TVector& details, double sigma)
{
    const TNoise noise = NoiseCase(sigma);
    if (noise == TNoise::Leave || details.empty())
        return;
    if (noise == TNoise::Zero)
        return Zero(details);
    const double odds = PriorOdds(EmpiricalBayesWeight(details, sigma));
    const double threshold = ThresholdOfOdds(odds);
    for (double& d : details) {
        const double x = d / sigma;
        if (std::abs(x) <= threshold)
            d = 0;
        else if (std::abs(x) < 0x1p53)
            d = TimesSigma(PosteriorMedianAboveThreshold(x, odds), sigma);
    }
}

double EmpiricalBayesThreshold(const TVector& details, double sigma)
{
    const TNoise noise = NoiseCase(sigma);
    if (noise == TNoise::Leave || details.empty())
        return 0;
    if (noise == TNoise::Zero)
        return std::numeric_limits<double>::infinity();
    return TimesSigma(LaplacePosteriorMedianThreshold(EmpiricalBayesWeight(details, sigma)), sigma);
}

void WienerShrink(TVector& details, const TVector& pilot, double sigma)
{
    const TNoise noise = NoiseCase(sigma);
    if (pilot.size() != details.size())
        throw Failure(kRangeCheckError);
    if (noise == TNoise::Leave)
        return;
    if (noise == TNoise::Zero)
        return Zero(details);
    for (std::size_t i = 0; i < details.size(); ++i) {
        const double r = sigma / pilot[i];
        details[i] = ShrunkBy(details[i], 1 + r * r);
    }
}
