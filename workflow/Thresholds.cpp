#include "workflow/Thresholds.h"

#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <vector>

#include "common/Failure.h"

namespace {

constexpr const char* kInvalidFloatingPointOperation = "Invalid floating point operation";
// The median absolute deviation of Gaussian noise is 0.6745 sigma.
constexpr double kGaussianMadRatio = 0.6745;

// 0, or a value a double holds with all its digits.
bool FitsNormalDouble(Extended x)
{
    return x == 0 || (x >= std::numeric_limits<double>::min() && x <= std::numeric_limits<double>::max());
}

// BayesShrink's formula from the mean square of the details, in double.
double BayesShrinkFormula(double meanSquare, double sigma)
{
    const double variance = sigma * sigma;
    const double signalSigma = std::sqrt(std::max(meanSquare - variance, 0.0));
    if (signalSigma == 0)
        return std::numeric_limits<double>::infinity();
    return variance / signalSigma;
}

// t = sigma * r (r >= 0) formed in double on sigma scaled to [1, 2) and
// scaled back: sigma * r itself wherever that is a normal double, and the
// same bits for sigma and for sigma times any power of two, a subnormal
// result included (rounded a second time there). sigma is finite and not 0.
double ScaledProduct(double sigma, double r)
{
    const int exponent = std::ilogb(sigma);
    return std::ldexp(std::ldexp(sigma, -exponent) * r, exponent);
}

// The answers every sigma-based rule shares: NaN for NaN, infinity for
// infinity, 0 for no noise; nothing for a finite positive sigma.
std::optional<double> SigmaEdge(double sigma)
{
    if (std::isnan(sigma) || std::isinf(sigma))
        return sigma;
    if (sigma == 0)
        return 0.0;
    return std::nullopt;
}

}  // namespace

double NoiseSigma(const TVector& finestDetails)
{
    if (finestDetails.empty())
        return 0;
    std::vector<double> magnitudes(finestDetails.size());
    std::transform(finestDetails.begin(), finestDetails.end(), magnitudes.begin(),
                   [](double d) { return std::abs(d); });
    const std::size_t middle = magnitudes.size() / 2;
    std::nth_element(magnitudes.begin(), magnitudes.begin() + static_cast<std::ptrdiff_t>(middle), magnitudes.end());
    double median = magnitudes[middle];
    if (magnitudes.size() % 2 == 0) {
        const double below =
            *std::max_element(magnitudes.begin(), magnitudes.begin() + static_cast<std::ptrdiff_t>(middle));
        // (a + b) / 2 as a mean is usually formed; halves first only where the sum would overflow.
        const double sum = below + median;
        median = std::isfinite(sum) ? sum / 2 : below / 2 + median / 2;
    }
    return median / kGaussianMadRatio;
}

double UniversalThreshold(double sigma, std::size_t signalLength)
{
    if (signalLength <= 1)
        return 0;
    return sigma * std::sqrt(2 * std::log(static_cast<double>(signalLength)));
}

double BayesShrinkFromMeanSquare(Extended meanSquare, double sigma, const std::function<double()>& largestMagnitude)
{
    if (FitsNormalDouble(meanSquare) && FitsNormalDouble(Extended{sigma} * sigma))
        return BayesShrinkFormula(static_cast<double>(meanSquare), sigma);

    // The squares overflow a double, or fall where it loses digits: the same
    // formula on everything scaled by the power of two that brings the
    // largest magnitude to [1, 2). Scaling by a power of two is exact, so this
    // is the threshold of the scaled coefficients scaled back.
    const int exponent = std::ilogb(std::max(sigma, largestMagnitude()));
    const double scaled =
        BayesShrinkFormula(static_cast<double>(std::ldexp(meanSquare, -2 * exponent)), std::ldexp(sigma, -exponent));
    return std::ldexp(scaled, exponent);
}

double BayesShrinkThreshold(const TVector& details, double sigma)
{
    if (std::isnan(sigma))
        return sigma;
    // Noise beyond the double range: sigma^2 / sigma_x exceeds every double,
    // since sigma_x cannot.
    if (std::isinf(sigma))
        return std::numeric_limits<double>::infinity();
    Extended sumOfSquares = 0;
    for (const double d : details)
        sumOfSquares += Extended{d} * d;
    const Extended meanSquare = details.empty() ? Extended{0} : sumOfSquares / details.size();
    return BayesShrinkFromMeanSquare(meanSquare, sigma, [&details] {
        double largest = 0;
        for (const double d : details)
            largest = std::max(largest, std::abs(d));
        return largest;
    });
}

double MinimaxThreshold(double sigma, std::size_t signalLength)
{
    if (const std::optional<double> edge = SigmaEdge(sigma))
        return *edge;
    if (signalLength <= 32)
        return 0;
    return ScaledProduct(sigma, 0.3936 + 0.1829 * std::log2(static_cast<double>(signalLength)));
}

double SureThreshold(const TVector& details, double sigma)
{
    if (const std::optional<double> edge = SigmaEdge(sigma))
        return *edge;
    const std::size_t m = details.size();
    if (m == 0)
        return 0;
    // Sorted by |d| in double (x^2 in Extended is as monotone in |d|, so the
    // order is that of the a, and a sort of doubles is the quicker).
    std::vector<double> magnitudes(m);
    for (std::size_t i = 0; i < m; ++i)
        magnitudes[i] = std::abs(details[i]);
    std::sort(magnitudes.begin(), magnitudes.end());
    // x = |d| times 1 / sigma, one division for the level (in Extended, so
    // the product scales with sigma exactly as a quotient would).
    const Extended inverse = 1 / Extended{sigma};
    std::vector<Extended> a(m);
    for (std::size_t i = 0; i < m; ++i) {
        const Extended x = magnitudes[i] * inverse;
        a[i] = x * x;
    }
    const auto count = static_cast<Extended>(m);
    const Extended u = std::sqrt(2 * std::log(count));
    Extended sum = 0;
    for (const Extended square : a)
        sum += square;
    const Extended spread = (sum - count) / count;
    const Extended eta = std::pow(std::log2(count), Extended{1.5}) / std::sqrt(count);
    if (spread <= eta)
        return ScaledProduct(sigma, static_cast<double>(u));

    // m risk_j over j = 1 .. m with the running sum; the first least one
    // wins. The common factor 1 / m is left out: it orders the risks alike
    // and its rounding could only make two of them equal.
    Extended partial = 0;
    Extended leastRisk = std::numeric_limits<Extended>::infinity();
    std::size_t best = 0;
    for (std::size_t j = 1; j <= m; ++j) {
        partial += a[j - 1];
        const auto jj = static_cast<Extended>(j);
        const Extended risk = count - 2 * jj + partial + (count - jj) * a[j - 1];
        if (risk < leastRisk) {
            leastRisk = risk;
            best = j;
        }
    }
    return ScaledProduct(sigma, static_cast<double>(std::min(std::sqrt(a[best - 1]), u)));
}

double FdrThreshold(const TVector& details, double sigma, double q)
{
    if (!(q > 0 && q < 1))
        throw Failure(kRangeCheckError);
    if (const std::optional<double> edge = SigmaEdge(sigma))
        return *edge;
    const std::size_t m = details.size();
    // Only a detail whose p is at most q can be the k-th: p <= k q / m <= q.
    // Those are the |d| / sigma at or above PhiInverse(1 - q / 2), taken here
    // with a margin far beyond any rounding of erfc or the quantile, so that
    // no detail left out could pass; erfc is formed for the candidates alone,
    // which on noise are a few in a hundred. p falls as |d| grows, so the
    // candidates sorted by |d| descending are the first of the p ascending.
    const double least = -NormalQuantile(q / 2) * (1 - 1e-6);
    std::vector<double> ratios;
    for (const double d : details) {
        const double ratio = std::abs(d) / sigma;
        if (ratio >= least)
            ratios.push_back(ratio);
    }
    std::sort(ratios.begin(), ratios.end(), std::greater<>());
    std::size_t k = 0;
    for (std::size_t i = ratios.size(); i >= 1; --i) {
        const double p = std::erfc(ratios[i - 1] / std::numbers::sqrt2);
        if (p <= static_cast<double>(i) * q / static_cast<double>(m)) {
            k = i;
            break;
        }
    }
    if (k == 0)
        return std::numeric_limits<double>::infinity();
    const double tail = static_cast<double>(k) * q / (2 * static_cast<double>(m));
    return ScaledProduct(sigma, -NormalQuantile(tail));
}

double NormalQuantile(double p)
{
    if (std::isnan(p) || p < 0 || p > 1)
        return std::numeric_limits<double>::quiet_NaN();
    if (p == 0)
        return -std::numeric_limits<double>::infinity();
    if (p == 1)
        return std::numeric_limits<double>::infinity();
    // Acklam's approximation: a rational function of p - 1/2 in the middle,
    // of sqrt(-2 ln p) in the tails (of 1 - p in the upper one).
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double low = 0.02425;
    const auto tail = [&](double r) {
        const double t = std::sqrt(-2 * std::log(r));
        return (((((c[0] * t + c[1]) * t + c[2]) * t + c[3]) * t + c[4]) * t + c[5]) /
               ((((d[0] * t + d[1]) * t + d[2]) * t + d[3]) * t + 1);
    };
    double x;
    if (p < low) {
        x = tail(p);
    } else if (p <= 1 - low) {
        const double r = p - 0.5;
        const double r2 = r * r;
        x = (((((a[0] * r2 + a[1]) * r2 + a[2]) * r2 + a[3]) * r2 + a[4]) * r2 + a[5]) * r /
            (((((b[0] * r2 + b[1]) * r2 + b[2]) * r2 + b[3]) * r2 + b[4]) * r2 + 1);
    } else {
        x = -tail(1 - p);
    }
    // One Halley step on Phi(x) - p: in the middle on erf, whose small values
    // keep their digits, as p - 1/2 does; in the tails on erfc, the upper one
    // as 1 - Phi(x), so that no side loses digits to 1 - a small number.
    const double scale = std::sqrt(2 * std::numbers::pi) * std::exp(x * x / 2);
    double error;
    if (p >= low && p <= 1 - low)
        error = 0.5 * std::erf(x / std::numbers::sqrt2) - (p - 0.5);
    else if (p < low)
        error = 0.5 * std::erfc(-x / std::numbers::sqrt2) - p;
    else
        error = (1 - p) - 0.5 * std::erfc(x / std::numbers::sqrt2);
    const double step = error * scale;
    // A subnormal p has too few digits for the step to mend anything.
    if (std::isfinite(step) && p >= std::numeric_limits<double>::min())
        x -= step / (1 + x * step / 2);
    return x;
}

void ApplyThreshold(TVector& values, double threshold, TThresholdKind kind)
{
    if (std::isnan(threshold) && kind != TThresholdKind::Off)
        throw Failure(kInvalidFloatingPointOperation);
    switch (kind) {
    case TThresholdKind::Off:
        return;
    case TThresholdKind::Hard:
        for (double& d : values)
            d = HardThresholded(d, threshold);
        return;
    case TThresholdKind::Soft:
        for (double& d : values)
            d = SoftThresholded(d, threshold);
        return;
    }
}
