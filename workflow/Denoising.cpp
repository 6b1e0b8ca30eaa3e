#include "workflow/Denoising.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <system_error>
#include <thread>
#include <utility>

namespace {

constexpr double kNotThresholded = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kInvalidFloatingPointOperation = "Invalid floating point operation";
// The median absolute deviation of Gaussian noise is 0.6745 sigma.
constexpr double kGaussianMadRatio = 0.6745;

// x rotated left by s: y[i] = x[(i + s) mod n].
TVector RotatedLeft(const TVector& x, std::size_t s)
{
    TVector y(x.size());
    if (!x.empty())
        std::rotate_copy(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(s % x.size()), x.end(), y.begin());
    return y;
}

// The sum of the shifts' results, for their mean. The sum runs in double,
// in order of s, as the mean has always been formed. An element whose double
// sum would leave the double range (results near its limit) goes on from its
// last finite partial sum in Extended, whose exponent range no such sum can
// leave. Only those elements are held wide, so an ordinary signal pays for
// nothing but the test of each sum.
class TShiftSum {
public:
    explicit TShiftSum(TVector first) : Sum(std::move(first)) {}

    // Adds y rotated right by s (the inverse of RotatedLeft).
    void AddRotatedRight(const TVector& y, std::size_t s)
    {
        const std::size_t n = y.size();
        for (std::size_t i = 0; i < n; ++i) {
            const double v = y[(i + n - s % n) % n];
            if (!Wide.empty()) {
                if (const auto wide = Wide.find(i); wide != Wide.end()) {
                    wide->second += v;
                    continue;
                }
            }
            const double sum = Sum[i] + v;
            if (std::isfinite(sum))
                Sum[i] = sum;
            else
                Wide.emplace(i, Extended{Sum[i]} + v);
        }
    }

    // The sum divided by `shifts`, element by element.
    TVector Mean(std::size_t shifts) &&
    {
        const auto divisor = static_cast<double>(shifts);
        for (double& v : Sum)
            v /= divisor;
        for (const auto& [i, wide] : Wide)
            Sum[i] = static_cast<double>(wide / divisor);
        for (const double v : Sum)
            if (!std::isfinite(v))
                throw Failure(kFloatingPointOverflow);
        return std::move(Sum);
    }

private:
    TVector Sum;
    std::map<std::size_t, Extended> Wide;  // the elements gone on in Extended
};

// A choice the rules cannot apply: no shift at all, or a typed threshold
// that is not a positive number.
void CheckChoice(const TDetailChoice& choice)
{
    const bool badValue = choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value &&
                          !(std::isfinite(choice.Value) && choice.Value > 0);
    if (choice.Shifts < 1 || badValue)
        throw Failure(kRangeCheckError);
}

// The signal rebuilt from the record's approximation alone, which leaves the
// record as it is.
TRebuilt RebuildApproximationOnly(const TDecomposition& record)
{
    TRebuilt rebuilt;
    rebuilt.Thresholds.assign(record.Details.size(), kNotThresholded);
    ReconstructFromApproximation(record, rebuilt.Signal);
    return rebuilt;
}

// The signal rebuilt from a record of the caller's own, whose details it
// changes as the choice says, and the thresholds it used.
TRebuilt RebuildChangingRecord(TDecomposition& record, const TDetailChoice& choice)
{
    if (choice.Kept == TKeptDetails::None)
        return RebuildApproximationOnly(record);
    TRebuilt rebuilt;
    rebuilt.Thresholds = ChangeDetails(record, choice);
    Reconstruct(record, rebuilt.Signal);
    return rebuilt;
}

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

bool TDetailChoice::KeepsLevel(std::size_t level) const
{
    switch (Kept) {
    case TKeptDetails::None:
        return false;
    case TKeptDetails::All:
        return true;
    case TKeptDetails::Levels:
        return level >= 1 && level <= KeptLevels.size() && KeptLevels[level - 1];
    }
    return false;
}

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
    if (FitsNormalDouble(meanSquare) && FitsNormalDouble(Extended{sigma} * sigma))
        return BayesShrinkFormula(static_cast<double>(meanSquare), sigma);

    // The squares overflow a double, or fall where it loses digits: the same
    // formula on everything scaled by the power of two that brings the
    // largest magnitude to [1, 2). Scaling by a power of two is exact, so this
    // is the threshold of the scaled coefficients scaled back.
    double largest = sigma;
    for (const double d : details)
        largest = std::max(largest, std::abs(d));
    const int exponent = std::ilogb(largest);
    const double scaled =
        BayesShrinkFormula(static_cast<double>(std::ldexp(meanSquare, -2 * exponent)), std::ldexp(sigma, -exponent));
    return std::ldexp(scaled, exponent);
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
            d = std::abs(d) > threshold ? d : 0.0;
        return;
    case TThresholdKind::Soft:
        for (double& d : values) {
            const double shrunk = std::max(std::abs(d) - threshold, 0.0);
            d = d > 0 ? shrunk : d < 0 ? -shrunk : 0.0;
        }
        return;
    }
}

std::vector<double> DetailThresholds(const TDecomposition& decomposition, const TDetailChoice& choice)
{
    CheckChoice(choice);
    const std::size_t levels = decomposition.Details.size();
    std::vector<double> thresholds(levels, kNotThresholded);
    if (choice.Threshold == TThresholdKind::Off || levels == 0)
        return thresholds;
    const double sigma = NoiseSigma(decomposition.Details[0]);
    for (std::size_t k = 1; k <= levels; ++k) {
        if (!choice.KeepsLevel(k))
            continue;
        switch (choice.Rule) {
        case TThresholdRule::Universal:
            thresholds[k - 1] = UniversalThreshold(sigma, static_cast<std::size_t>(decomposition.SignalLength));
            break;
        case TThresholdRule::BayesShrink:
            thresholds[k - 1] = BayesShrinkThreshold(decomposition.Details[k - 1], sigma);
            break;
        case TThresholdRule::Value:
            thresholds[k - 1] = choice.Value;
            break;
        }
        // NaN marks a level left alone; a rule that made one must not pass
        // for "keep everything".
        if (std::isnan(thresholds[k - 1]))
            throw Failure(kInvalidFloatingPointOperation);
    }
    return thresholds;
}

std::vector<double> ChangeDetails(TDecomposition& decomposition, const TDetailChoice& choice)
{
    std::vector<double> thresholds = DetailThresholds(decomposition, choice);
    for (std::size_t k = 1; k <= decomposition.Details.size(); ++k) {
        TVector& details = decomposition.Details[k - 1];
        if (!choice.KeepsLevel(k))
            std::fill(details.begin(), details.end(), 0.0);
        else if (choice.Threshold != TThresholdKind::Off)
            ApplyThreshold(details, thresholds[k - 1], choice.Threshold);
    }
    return thresholds;
}

TRebuilt RebuildFromRecord(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice)
{
    CheckChoice(choice);
    TRebuilt rebuilt;
    if (choice.Kept == TKeptDetails::None) {
        rebuilt = RebuildApproximationOnly(record);
    } else {
        TDecomposition copy = record;
        rebuilt = RebuildChangingRecord(copy, choice);
    }
    if (choice.Shifts == 1)
        return rebuilt;

    // The shifts are independent: a batch of them runs side by side, one per
    // core, and their results are added in order of s, so the sum is the same
    // whatever the batch size.
    const auto shifts = static_cast<std::size_t>(choice.Shifts);
    const std::size_t batch = std::max(1u, std::thread::hardware_concurrency());
    TShiftSum sum(std::move(rebuilt.Signal));
    std::vector<TVector> results(batch);
    std::vector<std::exception_ptr> failures(batch);
    const auto rebuildShift = [&](std::size_t s, std::size_t slot) {
        try {
            TDecomposition shifted;
            Decompose(RotatedLeft(signal, s), record.Order, static_cast<std::int32_t>(record.Details.size()), shifted);
            results[slot] = RebuildChangingRecord(shifted, choice).Signal;
        } catch (...) {
            failures[slot] = std::current_exception();
        }
    };
    for (std::size_t first = 1; first < shifts; first += batch) {
        const std::size_t count = std::min(batch, shifts - first);
        std::vector<std::thread> workers;
        for (std::size_t slot = 1; slot < count; ++slot) {
            try {
                workers.emplace_back(rebuildShift, first + slot, slot);
            } catch (const std::system_error&) {
                rebuildShift(first + slot, slot);
            }
        }
        rebuildShift(first, 0);
        for (std::thread& worker : workers)
            worker.join();
        for (std::size_t slot = 0; slot < count; ++slot) {
            if (failures[slot])
                std::rethrow_exception(failures[slot]);
            sum.AddRotatedRight(results[slot], first + slot);
        }
    }
    rebuilt.Signal = std::move(sum).Mean(shifts);
    return rebuilt;
}

TRebuilt RebuildSignal(const TVector& signal, std::int32_t order, std::int32_t level, const TDetailChoice& choice)
{
    CheckChoice(choice);
    TDecomposition record;
    Decompose(signal, order, level, record);
    return RebuildFromRecord(signal, record, choice);
}
