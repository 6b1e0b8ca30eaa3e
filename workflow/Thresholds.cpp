#include "workflow/Thresholds.h"

#include <limits>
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
