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

// One shift's analysis, of the caller's own, changed as the choice says
// (against the same shift's pilot analysis, if any) and rebuilt.
TVector RebuildShift(TDecomposition& shifted, const TDetailChoice& choice, const TDecomposition* pilot)
{
    TVector rebuilt;
    if (choice.Kept == TKeptDetails::None) {
        ReconstructFromApproximation(shifted, rebuilt);
    } else {
        if (pilot != nullptr)
            ChangeDetailsAgainstPilot(shifted, choice, pilot);
        else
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
                       std::size_t shifts, TVector unshifted, const TVector* pilot)
{
    const std::size_t batch = WorkThreads();
    const std::size_t work = RebuildWork(signal.size(), FilterFor(record.Family, record.Order).size());
    TShiftSum sum(std::move(unshifted));
    std::vector<TVector> results(batch);
    for (std::size_t first = 1; first < shifts; first += batch) {
        const std::size_t count = std::min(batch, shifts - first);
        RunSideBySide(count, work, [&](std::size_t slot) {
            const auto levels = static_cast<std::int32_t>(record.Details.size());
            TDecomposition shifted;
            Decompose(RotatedLeft(signal, first + slot), record.Family, record.Order, levels, shifted);
            if (pilot == nullptr) {
                results[slot] = RebuildShift(shifted, choice, nullptr);
                return;
            }
            TDecomposition shiftedPilot;
            Decompose(RotatedLeft(*pilot, first + slot), record.Family, record.Order, levels, shiftedPilot);
            results[slot] = RebuildShift(shifted, choice, &shiftedPilot);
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
    std::vector<double> thresholds(phases, std::numeric_limits<double>::quiet_NaN());
    switch (choice.Rule) {
    case TThresholdRule::Universal:
        for (std::size_t r = 0; r < phases; ++r)
            thresholds[r] = UniversalThreshold(sigmas[r % 2], details.size());
        break;
    case TThresholdRule::Value:
        std::fill(thresholds.begin(), thresholds.end(), choice.Value);
        break;
    default:
        break;  // not a rule of this path (ThresholdsInPlace): NaN, refused below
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

// Whether a level's phase classes can take the thresholds of PhaseThresholds
// in place: the rules that have always had that path, with the finest
// sigma. Every other rule gathers each class, changes it as its shift's own
// level and scatters it back (ChangePhaseClasses): the same arithmetic as the
// shift's analysis, element for element.
bool ThresholdsInPlace(const TDetailChoice& choice)
{
    const bool oldRule = choice.Rule == TThresholdRule::Universal || choice.Rule == TThresholdRule::BayesShrink ||
                         choice.Rule == TThresholdRule::Value;
    return oldRule && choice.Noise == TNoiseEstimate::Finest;
}

// Each phase class r of an undecimated level (P = `phases` classes, class r
// holding details[r + P i] in order of i) changed as shift r's analysis
// changes its own level: its sigma the level-1 class r mod 2's (`sigmas`),
// or with EachLevel its own; Wiener's against the pilot's class r. The
// classes run side by side; a failure is the lowest class's.
//
// Shift s = r + P q reads class r rotated left by q. Every rule but BlockJs
// changes a rotated level as the rotated change of the level (a threshold
// from the level's values regardless of order, a factor per place, or
// neighbours that wrap), so class r changed once stands for all its shifts.
// BlockJs's blocks start at the level's index 0 wherever the rotation puts
// it, so its class is changed at each of its Q = `shifts` / P rotations,
// rotated back and averaged: the mean of those shifts' changed levels,
// which is all the synthesis takes of them, since it is linear.
void ChangePhaseClasses(TVector& details, std::size_t phases, std::size_t shifts, const TDetailChoice& choice,
                        const std::array<double, 2>& sigmas, const TVector* pilot)
{
    const std::size_t count = details.size() / phases;
    const std::size_t n = details.size();
    const std::size_t rotations =
        choice.Rule == TThresholdRule::BlockJs ? std::max<std::size_t>(shifts / phases, 1) : 1;
    // Gathering costs a pass each way; the rules' own work is some tens of
    // operations a detail (SURE's and FDR's sorts more).
    const std::size_t work = 64 * count * rotations;
    RunSideBySide(phases, work, [&](std::size_t r) {
        TVector level(count);
        for (std::size_t i = 0; i < count; ++i)
            level[i] = details[r + phases * i];
        TVector pilotLevel;
        if (pilot != nullptr) {
            pilotLevel.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                pilotLevel[i] = (*pilot)[r + phases * i];
        }
        const double sigma = LevelSigma(level, sigmas[r % 2], choice);
        const double threshold = LevelThreshold(level, sigma, n, choice);
        if (rotations > 1) {
            TShiftSum sum(TVector(count, 0.0));
            for (std::size_t q = 0; q < rotations; ++q) {
                TVector rotated = RotatedLeft(level, q);
                ChangeLevel(rotated, threshold, sigma, n, choice, nullptr);
                sum.AddRotatedRight(rotated, q);
            }
            level = std::move(sum).Mean(rotations);
        } else {
            ChangeLevel(level, threshold, sigma, n, choice, pilot != nullptr ? &pilotLevel : nullptr);
        }
        for (std::size_t i = 0; i < count; ++i)
            details[r + phases * i] = level[i];
    });
}

// The levels below the undecimated ones, for a length n = 2^m * odd with m
// below the level count L. Shift s = c + 2^m q reads the level-m phase class
// c (A_m[2^m i + c], an odd number of samples) rotated left by q, and
// analyses it on from there with the engine as its own record would: levels
// m+1 .. L, changed as the choice says with sigma of the level-1 class c mod
// 2 (or, with EachLevel, of each level of that analysis), rebuilt to level m
// and rotated back; Wiener's against the pilot's level-m class c rotated
// alike and analysed the same way. Each class of A_m is replaced by the mean
// of its `rotations` shifts (q = 0 .. rotations-1). Returns false when a
// mean is not finite.
bool AverageDeeperLevels(TVector& approx, const TVector* pilotApprox, std::size_t m, std::size_t levels,
                         TWaveletFamily family, std::int32_t order, std::size_t rotations, const TDetailChoice& choice,
                         const std::array<double, 2>& sigmas)
{
    const std::size_t n = approx.size();
    const std::size_t classes = std::size_t{1} << m;
    const std::size_t length = n >> m;
    const auto deeper = static_cast<std::int32_t>(levels - m);
    const std::size_t work =
        (pilotApprox != nullptr ? 2 : 1) * rotations * RebuildWork(length, FilterFor(family, order).size());
    std::vector<TVector> mean = MeanOverPhaseClassRotations(
        approx, m, rotations, 1, work,
        [&](std::size_t c, std::size_t q, const TVector& rotated, std::vector<TVector>& rebuilt) {
            TDecomposition record;
            Decompose(rotated, family, order, deeper, record);
            TDecomposition pilot;
            if (pilotApprox != nullptr) {
                TVector pilotRotated(length);
                for (std::size_t i = 0; i < length; ++i)
                    pilotRotated[i] = (*pilotApprox)[classes * ((i + q) % length) + c];
                Decompose(pilotRotated, family, order, deeper, pilot);
            }
            const std::vector<double> sigmasHere = LevelSigmas(record.Details, sigmas[c % 2], choice);
            const std::vector<double> thresholds = LevelThresholds(record.Details, m, sigmasHere, n, choice);
            ChangeLevels(record.Details, m, thresholds, sigmasHere, n, choice,
                         pilotApprox != nullptr ? &pilot.Details : nullptr);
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
// changed, for the synthesis, which frees each once it has used it. Wiener's
// pilot goes through the same analysis beside the signal, its kept levels'
// details held only until the signal's level is changed.
std::optional<TVector> MeanOverAllShiftsUndecimated(const TVector& signal, TWaveletFamily family, std::int32_t order,
                                                    std::size_t levels, const TDetailChoice& choice,
                                                    const TVector* pilot)
{
    const TVector& h = FilterFor(family, order);
    const std::size_t n = signal.size();
    const std::size_t m = std::min<std::size_t>(levels, static_cast<std::size_t>(std::countr_zero(n)));
    const bool changes = choice.Denoises();
    const bool needsSigma = changes && choice.Rule != TThresholdRule::Value;
    const bool againstPilot = changes && pilot != nullptr;
    std::array<double, 2> sigmas{};
    std::vector<TVector> details(m);
    TVector approx;
    TVector next;
    TVector pilotApprox;
    TVector pilotNext;
    TVector pilotDetail;
    for (std::size_t k = 1; k <= m; ++k) {
        const bool kept = choice.KeepsLevel(k);
        const std::size_t step = std::size_t{1} << (k - 1);
        TVector* detail = kept || (k == 1 && needsSigma) ? &details[k - 1] : nullptr;
        if (!StationaryAnalysisStep(k == 1 ? signal : approx, h, step, next, detail))
            return std::nullopt;
        std::swap(approx, next);
        if (againstPilot) {
            if (!StationaryAnalysisStep(k == 1 ? *pilot : pilotApprox, h, step, pilotNext,
                                        kept ? &pilotDetail : nullptr))
                return std::nullopt;
            std::swap(pilotApprox, pilotNext);
        }
        if (k == 1 && needsSigma) {
            TVector phase(n / 2);
            for (std::size_t r = 0; r < 2; ++r) {
                for (std::size_t i = 0; i < phase.size(); ++i)
                    phase[i] = details[0][2 * i + r];
                sigmas[r] = NoiseSigma(phase);
            }
        }
        const std::size_t phases = std::size_t{1} << k;
        if (!kept)
            details[k - 1] = TVector();
        else if (changes && ThresholdsInPlace(choice))
            ApplyPhaseThresholds(details[k - 1], PhaseThresholds(details[k - 1], phases, choice, sigmas),
                                 choice.Threshold);
        else if (changes)
            ChangePhaseClasses(details[k - 1], phases, ShiftCount(choice, n, levels), choice, sigmas,
                               againstPilot ? &pilotDetail : nullptr);
    }
    pilotNext = TVector();
    pilotDetail = TVector();
    if (m < levels) {
        const std::size_t rotations = ShiftCount(choice, n, levels) >> m;
        try {
            if (!AverageDeeperLevels(approx, againstPilot ? &pilotApprox : nullptr, m, levels, family, order, rotations,
                                     choice, sigmas))
                return std::nullopt;
        } catch (const Failure&) {
            return std::nullopt;
        }
    }
    pilotApprox = TVector();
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
