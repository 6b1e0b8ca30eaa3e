#include "workflow/ShiftAveraging.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <utility>

#include "common/Failure.h"
#include "wavelet/Stationary.h"
#include "wavelet/Threads.h"
#include "workflow/PhaseClassMeans.h"
#include "workflow/SignalExtension.h"

namespace {

constexpr const char* kInvalidFloatingPointOperation = "Invalid floating point operation";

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

// One shift's analysis, of the caller's own, changed as the choice says and
// rebuilt.
TVector RebuildShift(TDecomposition& shifted, const TDetailChoice& choice)
{
    TVector rebuilt;
    if (choice.Kept == TKeptDetails::None) {
        ReconstructFromApproximation(shifted, rebuilt);
    } else {
        ChangeDetails(shifted, choice);
        Reconstruct(shifted, rebuilt);
    }
    return rebuilt;
}

// About the multiply-adds of one analysis and rebuild of `length` samples
// with a filter of `taps` taps: each pass over all levels costs some 2 * taps
// per sample, analysis and synthesis alike.
std::size_t RebuildWork(std::size_t length, std::size_t taps)
{
    return 4 * length * taps;
}

}  // namespace

// The mean of `shifts` rebuilds, shift s (from 0) rebuilding the signal
// rotated left by s, given shift 0's result `unshifted` (rebuilt from the
// record). The shifts are independent: a batch of them runs side by side, as
// many as there are threads to work on, and their results are added in order
// of s, so the sum is the same whatever the batch size.
TVector MeanOverShifts(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice,
                       std::size_t shifts, TVector unshifted)
{
    const std::size_t batch = WorkThreads();
    const std::size_t work = RebuildWork(signal.size(), FilterFor(record.Family, record.Order).size());
    TShiftSum sum(std::move(unshifted));
    std::vector<TVector> results(batch);
    for (std::size_t first = 1; first < shifts; first += batch) {
        const std::size_t count = std::min(batch, shifts - first);
        RunSideBySide(count, work, [&](std::size_t slot) {
            TDecomposition shifted;
            Decompose(RotatedLeft(signal, first + slot), record.Family, record.Order,
                      static_cast<std::int32_t>(record.Details.size()), shifted);
            results[slot] = RebuildShift(shifted, choice);
        });
        for (std::size_t slot = 0; slot < count; ++slot)
            sum.AddRotatedRight(results[slot], first + slot);
    }
    return std::move(sum).Mean(shifts);
}

namespace {

// The thresholds of the phase classes r = 0 .. P-1 of an undecimated
// level's details (P = 2^k at level k; class r holds details[r + P i], in
// order of i, the details of shift r's analysis), by the choice's rule;
// `sigmas` are those of the level-1 classes 0 and 1.
std::vector<double> PhaseThresholds(const TVector& details, std::size_t phases, const TDetailChoice& choice,
                                    const std::array<double, 2>& sigmas)
{
    std::vector<double> thresholds(phases);
    switch (choice.Rule) {
    case TThresholdRule::Universal:
        for (std::size_t r = 0; r < phases; ++r)
            thresholds[r] = UniversalThreshold(sigmas[r % 2], details.size());
        break;
    case TThresholdRule::Value:
        std::fill(thresholds.begin(), thresholds.end(), choice.Value);
        break;
    default:
        throw Failure("This rule is not built yet");
    case TThresholdRule::BayesShrink: {
        // BayesShrinkThreshold of each class without gathering it: each
        // class's sum of squares runs in order of i, as over its own vector,
        // a stretch of the details (in the first-level cache) at a time, two
        // classes side by side.
        const std::size_t count = details.size() / phases;
        const std::size_t stretch = std::max<std::size_t>(phases, 4096);
        std::vector<Extended> sumsOfSquares(phases, 0);
        for (std::size_t first = 0; first < details.size(); first += stretch) {
            const std::size_t last = std::min(details.size(), first + stretch);
            for (std::size_t r = 0; r < phases; r += 2) {
                Extended even = sumsOfSquares[r];
                Extended odd = sumsOfSquares[r + 1];
                for (std::size_t j = first + r; j < last; j += phases) {
                    even += Extended{details[j]} * details[j];
                    odd += Extended{details[j + 1]} * details[j + 1];
                }
                sumsOfSquares[r] = even;
                sumsOfSquares[r + 1] = odd;
            }
        }
        for (std::size_t r = 0; r < phases; ++r) {
            const double sigma = sigmas[r % 2];
            if (std::isnan(sigma) || std::isinf(sigma)) {
                thresholds[r] = std::isnan(sigma) ? sigma : std::numeric_limits<double>::infinity();
                continue;
            }
            thresholds[r] = BayesShrinkFromMeanSquare(sumsOfSquares[r] / count, sigma, [&] {
                double largest = 0;
                for (std::size_t j = r; j < details.size(); j += phases)
                    largest = std::max(largest, std::abs(details[j]));
                return largest;
            });
        }
        break;
    }
    }
    if (std::any_of(thresholds.begin(), thresholds.end(), [](double t) { return std::isnan(t); }))
        throw Failure(kInvalidFloatingPointOperation);
    return thresholds;
}

// Each detail thresholded with its phase class's threshold.
void ApplyPhaseThresholds(TVector& details, const std::vector<double>& thresholds, TThresholdKind kind)
{
    const std::size_t phases = thresholds.size();
    for (std::size_t block = 0; block < details.size(); block += phases) {
        double* d = details.data() + block;
        if (kind == TThresholdKind::Hard) {
            for (std::size_t r = 0; r < phases; ++r)
                d[r] = HardThresholded(d[r], thresholds[r]);
        } else {
            for (std::size_t r = 0; r < phases; ++r)
                d[r] = SoftThresholded(d[r], thresholds[r]);
        }
    }
}

// The levels below the undecimated ones, for a length n = 2^m * odd with m
// below the level count L. Shift s = c + 2^m q reads the level-m phase class
// c (A_m[2^m i + c], an odd number of samples) rotated left by q, and
// analyses it on from there with the engine as its own record would: levels
// m+1 .. L, changed as the choice says with sigma of the level-1 class c mod
// 2, rebuilt to level m and rotated back. Each class of A_m is replaced by
// the mean of its `rotations` shifts (q = 0 .. rotations-1). Returns false
// when a mean is not finite.
bool AverageDeeperLevels(TVector& approx, std::size_t m, std::size_t levels, TWaveletFamily family, std::int32_t order,
                         std::size_t rotations, const TDetailChoice& choice, const std::array<double, 2>& sigmas)
{
    const std::size_t n = approx.size();
    const auto deeper = static_cast<std::int32_t>(levels - m);
    const std::size_t work = rotations * RebuildWork(n >> m, FilterFor(family, order).size());
    std::vector<TVector> mean = MeanOverPhaseClassRotations(
        approx, m, rotations, 1, work, [&](std::size_t c, const TVector& rotated, std::vector<TVector>& rebuilt) {
            TDecomposition record;
            Decompose(rotated, family, order, deeper, record);
            const std::vector<double> thresholds = LevelThresholds(record.Details, m, sigmas[c % 2], n, choice);
            ChangeLevels(record.Details, m, thresholds, choice);
            Reconstruct(record, rebuilt[0]);
        });
    approx = std::move(mean[0]);
    return std::all_of(approx.begin(), approx.end(), [](double v) { return std::isfinite(v); });
}

}  // namespace

// The mean over all shifts (ShiftCount of them) of a signal that Decompose
// splits to `levels` levels, with n = 2^m * odd and m >= 1: levels 1 .. m
// (m at most L) in one pass of the undecimated transform, the others by
// AverageDeeperLevels. Nothing when a value on the way is not finite or the
// engine fails on one of the deeper analyses. The analysis runs level by
// level over two approximation vectors; the details of the kept levels wait,
// thresholded, for the synthesis, which frees each once it has used it.
std::optional<TVector> MeanOverAllShiftsUndecimated(const TVector& signal, TWaveletFamily family, std::int32_t order,
                                                    std::size_t levels, const TDetailChoice& choice)
{
    const TVector& h = FilterFor(family, order);
    const std::size_t n = signal.size();
    const std::size_t m = std::min<std::size_t>(levels, static_cast<std::size_t>(std::countr_zero(n)));
    const bool thresholds = choice.Threshold != TThresholdKind::Off && choice.Kept != TKeptDetails::None;
    const bool needsSigma = thresholds && choice.Rule != TThresholdRule::Value;
    std::array<double, 2> sigmas{};
    std::vector<TVector> details(m);
    TVector approx;
    TVector next;
    for (std::size_t k = 1; k <= m; ++k) {
        const bool kept = choice.KeepsLevel(k);
        TVector* detail = kept || (k == 1 && needsSigma) ? &details[k - 1] : nullptr;
        if (!StationaryAnalysisStep(k == 1 ? signal : approx, h, std::size_t{1} << (k - 1), next, detail))
            return std::nullopt;
        std::swap(approx, next);
        if (k == 1 && needsSigma) {
            TVector phase(n / 2);
            for (std::size_t r = 0; r < 2; ++r) {
                for (std::size_t i = 0; i < phase.size(); ++i)
                    phase[i] = details[0][2 * i + r];
                sigmas[r] = NoiseSigma(phase);
            }
        }
        if (!kept) {
            details[k - 1] = TVector();
        } else if (thresholds) {
            const std::size_t phases = std::size_t{1} << k;
            ApplyPhaseThresholds(details[k - 1], PhaseThresholds(details[k - 1], phases, choice, sigmas),
                                 choice.Threshold);
        }
    }
    if (m < levels) {
        const std::size_t rotations = ShiftCount(choice, n, levels) >> m;
        try {
            if (!AverageDeeperLevels(approx, m, levels, family, order, rotations, choice, sigmas))
                return std::nullopt;
        } catch (const Failure&) {
            return std::nullopt;
        }
    }
    for (std::size_t k = m; k >= 1; --k) {
        const TVector* detail = details[k - 1].empty() ? nullptr : &details[k - 1];
        if (!StationarySynthesisStep(h, approx, detail, std::size_t{1} << (k - 1), next))
            return std::nullopt;
        std::swap(approx, next);
        details[k - 1] = TVector();
    }
    return approx;
}

// The mean over the shifts of the signal extended by the record's mode
// ("Shifts in an extension mode" in the header), cropped back to the signal.
TVector MeanOverExtendedShifts(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice)
{
    const std::size_t levels = record.Details.size();
    const TShiftExtension widths = ShiftExtension(signal.size(), FilterFor(record.Family, record.Order).size(), levels);
    TVector extended = ExtendedSignal(signal, widths.Before, widths.After, record.Mode);
    TDecomposition periodic;
    Decompose(extended, record.Family, record.Order, static_cast<std::int32_t>(levels), periodic);
    const TVector mean = RebuildFromRecord(extended, periodic, choice).Signal;
    const auto first = mean.begin() + static_cast<std::ptrdiff_t>(widths.Before);
    return TVector(first, first + static_cast<std::ptrdiff_t>(signal.size()));
}
