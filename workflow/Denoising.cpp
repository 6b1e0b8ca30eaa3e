#include "workflow/Denoising.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <optional>
#include <utility>

#include "common/Failure.h"
#include "workflow/ShiftAveraging.h"

namespace {

constexpr double kNotThresholded = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kInvalidFloatingPointOperation = "Invalid floating point operation";

// A choice the rules cannot apply: no shift at all (nor all of them), or a
// typed threshold that is not a positive number.
void CheckChoice(const TDetailChoice& choice)
{
    const bool badValue = choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value &&
                          !(std::isfinite(choice.Value) && choice.Value > 0);
    if ((choice.Shifts < 1 && choice.Shifts != kAllShifts) || badValue)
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

}  // namespace

bool HasOwnShrinkage(TThresholdRule rule)
{
    return rule == TThresholdRule::NeighCoeff || rule == TThresholdRule::BlockJs ||
           rule == TThresholdRule::EmpiricalBayes || rule == TThresholdRule::Wiener;
}

bool TDetailChoice::Denoises() const
{
    return Kept != TKeptDetails::None && (Threshold != TThresholdKind::Off || HasOwnShrinkage(Rule));
}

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

std::vector<double> LevelThresholds(const std::vector<TVector>& details, std::size_t firstLevel, double sigma,
                                    std::size_t signalLength, const TDetailChoice& choice)
{
    std::vector<double> thresholds(details.size(), kNotThresholded);
    if (choice.Threshold == TThresholdKind::Off)
        return thresholds;
    for (std::size_t j = 1; j <= details.size(); ++j) {
        if (!choice.KeepsLevel(firstLevel + j))
            continue;
        switch (choice.Rule) {
        case TThresholdRule::Universal:
            thresholds[j - 1] = UniversalThreshold(sigma, signalLength);
            break;
        case TThresholdRule::BayesShrink:
            thresholds[j - 1] = BayesShrinkThreshold(details[j - 1], sigma);
            break;
        case TThresholdRule::Value:
            thresholds[j - 1] = choice.Value;
            break;
        default:
            throw Failure("This rule is not built yet");
        }
        // NaN marks a level left alone; a rule that made one must not pass
        // for "keep everything".
        if (std::isnan(thresholds[j - 1]))
            throw Failure(kInvalidFloatingPointOperation);
    }
    return thresholds;
}

void ChangeLevels(std::vector<TVector>& details, std::size_t firstLevel, const std::vector<double>& thresholds,
                  const TDetailChoice& choice)
{
    for (std::size_t j = 1; j <= details.size(); ++j) {
        TVector& level = details[j - 1];
        if (!choice.KeepsLevel(firstLevel + j))
            std::fill(level.begin(), level.end(), 0.0);
        else if (choice.Threshold != TThresholdKind::Off)
            ApplyThreshold(level, thresholds[j - 1], choice.Threshold);
    }
}

std::vector<double> DetailThresholds(const TDecomposition& decomposition, const TDetailChoice& choice)
{
    CheckChoice(choice);
    const std::vector<TVector>& details = decomposition.Details;
    if (choice.Threshold == TThresholdKind::Off || details.empty())
        return std::vector<double>(details.size(), kNotThresholded);
    return LevelThresholds(details, 0, NoiseSigma(details[0]), static_cast<std::size_t>(decomposition.SignalLength),
                           choice);
}

std::vector<double> ChangeDetails(TDecomposition& decomposition, const TDetailChoice& choice)
{
    std::vector<double> thresholds = DetailThresholds(decomposition, choice);
    ChangeLevels(decomposition.Details, 0, thresholds, choice);
    return thresholds;
}

std::size_t ShiftCount(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels)
{
    if (choice.Shifts != kAllShifts)
        return static_cast<std::size_t>(std::max(choice.Shifts, 1));
    const std::size_t rotations = std::max<std::size_t>(signalLength, 1);
    return levels < 63 ? std::min(std::size_t{1} << levels, rotations) : rotations;
}

std::size_t ShiftCount(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels, TBoundaryMode mode)
{
    if (mode == TBoundaryMode::Periodization || choice.Shifts != kAllShifts)
        return ShiftCount(choice, signalLength, levels);
    // The extended signal's length is a multiple of 2^levels.
    return levels < 63 ? std::size_t{1} << levels : std::numeric_limits<std::size_t>::max();
}

namespace {

// The signal rebuilt from the record (shift 0), a copy of it changed as the
// choice says unless it keeps no detail.
TRebuilt RebuildUnshifted(const TDecomposition& record, const TDetailChoice& choice)
{
    if (choice.Kept == TKeptDetails::None)
        return RebuildApproximationOnly(record);
    TDecomposition copy = record;
    return RebuildChangingRecord(copy, choice);
}

}  // namespace

TRebuilt RebuildFromRecord(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice)
{
    CheckChoice(choice);
    const std::size_t levels = record.Details.size();
    if (record.Mode != TBoundaryMode::Periodization) {
        if (ShiftCount(choice, signal.size(), levels, record.Mode) == 1)
            return RebuildUnshifted(record, choice);
        TRebuilt rebuilt;
        rebuilt.Thresholds = DetailThresholds(record, choice);
        rebuilt.Signal = MeanOverExtendedShifts(signal, record, choice);
        return rebuilt;
    }
    const std::size_t shifts = ShiftCount(choice, signal.size(), levels);
    if (choice.Shifts == kAllShifts && shifts > 1 && signal.size() % 2 == 0) {
        TRebuilt rebuilt;
        rebuilt.Thresholds = DetailThresholds(record, choice);
        if (std::optional<TVector> mean =
                MeanOverAllShiftsUndecimated(signal, record.Family, record.Order, levels, choice)) {
            rebuilt.Signal = std::move(*mean);
            return rebuilt;
        }
        // A value left the double range, or a deeper analysis failed: the
        // shifts one by one fail, or stay finite, as the explicit mean does.
    }
    TRebuilt rebuilt = RebuildUnshifted(record, choice);
    if (shifts > 1)
        rebuilt.Signal = MeanOverShifts(signal, record, choice, shifts, std::move(rebuilt.Signal));
    return rebuilt;
}

TRebuilt RebuildSignal(const TVector& signal, std::int32_t order, std::int32_t level, const TDetailChoice& choice)
{
    return RebuildSignal(signal, TWaveletFamily::Daubechies, order, level, choice);
}

TRebuilt RebuildSignal(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t level,
                       const TDetailChoice& choice)
{
    return RebuildSignal(signal, family, order, level, choice, TBoundaryMode::Periodization);
}

TRebuilt RebuildSignal(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t level,
                       const TDetailChoice& choice, TBoundaryMode mode)
{
    CheckChoice(choice);
    TDecomposition record;
    Decompose(signal, family, order, level, record, mode);
    return RebuildFromRecord(signal, record, choice);
}
