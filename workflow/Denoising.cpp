/*
 * Rebuilds a signal from a wavelet record after dropping, thresholding or shrinking its detail
 * levels. The RebuildSignal overloads check the choice, decompose the signal and pass the record
 * to RebuildFromRecord, which takes one of several routes: the Wiener rebuild, a mean over shifts,
 * or one rebuild from a changed copy. Changing a record has a fixed order: sigmas and thresholds
 * are taken from the untouched details, and only then are the details altered. These steps share
 * parallel vectors, index j - 1 for the j-th level of a run, in which a NaN threshold means that
 * the level has none.
 */
#include "workflow/Denoising.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <utility>

#include "common/Failure.h"
#include "workflow/ShiftAveraging.h"
#include "workflow/Shrinkage.h"
#include "workflow/WienerFilter.h"

namespace {

// NaN is unequal even to itself, so test for this mark with std::isnan, not with ==.
constexpr double kNotThresholded = std::numeric_limits<double>::quiet_NaN();
constexpr const char* kInvalidFloatingPointOperation = "Invalid floating point operation";

// Whether the choice's rule changes the details it keeps (a threshold kind
// on, or a rule of its own shrinkage).
bool RuleApplies(const TDetailChoice& choice)
{
    return choice.Threshold != TThresholdKind::Off || HasOwnShrinkage(choice.Rule);
}

// A choice the rules cannot apply: no shift at all (nor all of them), a
// typed threshold that is not a positive number, an FDR rate outside (0, 1),
// or a second wavelet the engine lacks.
void CheckChoice(const TDetailChoice& choice)
{
    // Value is checked only where it would be used: with the kind off, its default of 0 passes.
    const bool badValue = choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value &&
                          !(std::isfinite(choice.Value) && choice.Value > 0);
    // Written as a negated range so that a NaN rate, for which both comparisons are false, is
    // refused too.
    const bool badRate = choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Fdr &&
                         !(choice.FdrQ > 0 && choice.FdrQ < 1);
    // Shifts of 0 is kAllShifts and passes, while -1 is refused.
    if ((choice.Shifts < 1 && choice.Shifts != kAllShifts) || badValue || badRate)
        throw Failure(kRangeCheckError);
    // The second wavelet of a two-pass rule: the engine's own refusal of an
    // order its family lacks, before any work.
    if (choice.Rule == TThresholdRule::Wiener && choice.Denoises())
        FilterFor(choice.WienerFamily, choice.WienerOrder);
}

// The signal rebuilt from the record's approximation alone, which leaves the
// record as it is.
TRebuilt RebuildApproximationOnly(const TDecomposition& record)
{
    TRebuilt rebuilt;
    // One NaN per detail level keeps Thresholds as long as the record's levels on this route too.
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
    // ChangeDetails alters the record in place, so it has to run before Reconstruct reads the
    // details.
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
    // Narrower than RuleApplies, which does not look at Kept: a Wiener choice with Kept None has a
    // rule that applies but does not denoise, so it needs no pilot.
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
        // Levels count from 1: with KeptLevels {true, false}, level 1 is kept, level 2 is dropped,
        // and level 3 is beyond the size and dropped as well. Level 0 is tested first, since level
        // - 1 would wrap around.
        return level >= 1 && level <= KeptLevels.size() && KeptLevels[level - 1];
    }
    return false;
}

double LevelSigma(const TVector& level, double finestSigma, const TDetailChoice& choice)
{
    return choice.Noise == TNoiseEstimate::EachLevel ? NoiseSigma(level) : finestSigma;
}

double LevelThreshold(const TVector& level, double sigma, std::size_t signalLength, const TDetailChoice& choice)
{
    double threshold = kNotThresholded;
    switch (choice.Rule) {
    case TThresholdRule::Universal:
        threshold = UniversalThreshold(sigma, signalLength);
        break;
    case TThresholdRule::BayesShrink:
        threshold = BayesShrinkThreshold(level, sigma);
        break;
    case TThresholdRule::Value:
        threshold = choice.Value;
        break;
    case TThresholdRule::Minimax:
        threshold = MinimaxThreshold(sigma, signalLength);
        break;
    case TThresholdRule::Sure:
        threshold = SureThreshold(level, sigma);
        break;
    case TThresholdRule::Fdr:
        threshold = FdrThreshold(level, sigma, choice.FdrQ);
        break;
    case TThresholdRule::EmpiricalBayes:
        threshold = EmpiricalBayesThreshold(level, sigma);
        break;
    // These rules return at once because their NaN is intended; a break would carry it into the
    // check below, which throws.
    case TThresholdRule::NeighCoeff:
    case TThresholdRule::BlockJs:
    case TThresholdRule::Wiener:
        // A factor per coefficient, no threshold: nothing a line could show.
        return kNotThresholded;
    }
    // NaN marks a level left alone; a rule that made one must not pass for
    // "keep everything".
    if (std::isnan(threshold))
        throw Failure(kInvalidFloatingPointOperation);
    // An infinite threshold passes the check above and is returned as it is; ThresholdMarks shows
    // such a level as zeroed.
    return threshold;
}

void ChangeLevel(TVector& level, double threshold, double sigma, std::size_t signalLength, const TDetailChoice& choice,
                 const TVector* pilot)
{
    switch (choice.Rule) {
    case TThresholdRule::NeighCoeff:
        NeighCoeffShrink(level, sigma, signalLength);
        return;
    case TThresholdRule::BlockJs:
        BlockJsShrink(level, sigma, signalLength);
        return;
    // The threshold argument plays no part here: the rule shrinks from the level and sigma, and
    // its threshold is only reported.
    case TThresholdRule::EmpiricalBayes:
        EmpiricalBayesShrink(level, sigma);
        return;
    case TThresholdRule::Wiener:
        // The pilot is read at the same places as the level, so both need the same length; the
        // null test comes first because the size is read through the pointer.
        if (pilot == nullptr || pilot->size() != level.size())
            throw Failure(kRangeCheckError);
        WienerShrink(level, *pilot, sigma);
        return;
    // The rules that end here need a threshold and a kind. ChangeLevels calls this only when
    // RuleApplies holds, which for them means that the kind is not Off.
    default:
        ApplyThreshold(level, threshold, choice.Threshold);
        return;
    }
}

std::vector<double> LevelSigmas(const std::vector<TVector>& details, double finestSigma, const TDetailChoice& choice)
{
    std::vector<double> sigmas(details.size(), finestSigma);
    // A level's own sigma is estimated only where a rule will read it. Value needs none, and
    // neither does a choice whose rule does not apply, so those keep the finest sigma.
    if (choice.Noise == TNoiseEstimate::EachLevel && choice.Rule != TThresholdRule::Value && RuleApplies(choice))
        for (std::size_t j = 0; j < details.size(); ++j)
            sigmas[j] = NoiseSigma(details[j]);
    return sigmas;
}

std::vector<double> LevelThresholds(const std::vector<TVector>& details, std::size_t firstLevel,
                                    const std::vector<double>& sigmas, std::size_t signalLength,
                                    const TDetailChoice& choice)
{
    std::vector<double> thresholds(details.size(), kNotThresholded);
    if (!RuleApplies(choice))
        return thresholds;
    // firstLevel is the number of levels before this run: with firstLevel 2, j = 1 asks the choice
    // about level 3 but reads and writes index 0.
    for (std::size_t j = 1; j <= details.size(); ++j)
        if (choice.KeepsLevel(firstLevel + j))
            thresholds[j - 1] = LevelThreshold(details[j - 1], sigmas[j - 1], signalLength, choice);
    return thresholds;
}

void ChangeLevels(std::vector<TVector>& details, std::size_t firstLevel, const std::vector<double>& thresholds,
                  const std::vector<double>& sigmas, std::size_t signalLength, const TDetailChoice& choice,
                  const std::vector<TVector>* pilot)
{
    for (std::size_t j = 1; j <= details.size(); ++j) {
        TVector& level = details[j - 1];
        // Dropping comes before the rule, so a dropped level turns to zeros even with thresholding
        // off, while a kept level whose rule does not apply stays untouched.
        if (!choice.KeepsLevel(firstLevel + j))
            std::fill(level.begin(), level.end(), 0.0);
        else if (RuleApplies(choice))
            ChangeLevel(level, thresholds[j - 1], sigmas[j - 1], signalLength, choice,
                        pilot != nullptr ? &(*pilot)[j - 1] : nullptr);
    }
}

std::vector<double> DetailThresholds(const TDecomposition& decomposition, const TDetailChoice& choice)
{
    // Checked ahead of the early return, so a bad choice is refused even for a record without
    // details.
    CheckChoice(choice);
    const std::vector<TVector>& details = decomposition.Details;
    // The noise estimate below reads details[0], the finest level, so an empty record has to leave
    // here.
    if (!RuleApplies(choice) || details.empty())
        return std::vector<double>(details.size(), kNotThresholded);
    return LevelThresholds(details, 0, LevelSigmas(details, NoiseSigma(details[0]), choice),
                           static_cast<std::size_t>(decomposition.SignalLength), choice);
}

std::vector<double> ChangeDetailsAgainstPilot(TDecomposition& decomposition, const TDetailChoice& choice,
                                              const TDecomposition* pilot)
{
    // Thresholds are taken before any level changes: level 1 is altered first, and its details
    // give the finest sigma that the other levels may share.
    std::vector<double> thresholds = DetailThresholds(decomposition, choice);
    std::vector<TVector>& details = decomposition.Details;
    if (!details.empty()) {
        // ChangeLevels indexes the pilot by the record's levels, so the counts have to agree; the
        // length of each level is compared later, in ChangeLevel.
        if (pilot != nullptr && pilot->Details.size() != details.size())
            throw Failure(kRangeCheckError);
        // The details are still unchanged here, so these sigmas equal those behind the thresholds
        // above.
        const std::vector<double> sigmas = LevelSigmas(details, NoiseSigma(details[0]), choice);
        ChangeLevels(details, 0, thresholds, sigmas, static_cast<std::size_t>(decomposition.SignalLength), choice,
                     pilot != nullptr ? &pilot->Details : nullptr);
    }
    return thresholds;
}

std::vector<double> ChangeDetails(TDecomposition& decomposition, const TDetailChoice& choice)
{
    if (choice.Rule == TThresholdRule::Wiener && choice.Denoises()) {
        // DetailThresholds checks the choice as well, but only after the pilot has been made;
        // checking here refuses a bad choice before that work.
        CheckChoice(choice);
        const TDecomposition pilot = WienerPilotOfRecord(decomposition, choice);
        return ChangeDetailsAgainstPilot(decomposition, choice, &pilot);
    }
    // A Wiener choice gets here only with Kept None. Every level is then zeroed and none reaches
    // ChangeLevel, so the null pilot is not missed.
    return ChangeDetailsAgainstPilot(decomposition, choice, nullptr);
}

std::size_t ShiftCount(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels)
{
    if (choice.Shifts != kAllShifts)
        return static_cast<std::size_t>(std::max(choice.Shifts, 1));
    const std::size_t rotations = std::max<std::size_t>(signalLength, 1);
    // At 3 levels, 100 samples give min(8, 100) = 8 shifts and 5 samples give 5. From 63 levels on
    // the power is not formed, since a shift by the type's width or more is undefined, and the
    // rotations alone decide.
    return levels < 63 ? std::min(std::size_t{1} << levels, rotations) : rotations;
}

std::size_t ShiftCount(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels, TBoundaryMode mode)
{
    // Only kAllShifts depends on the mode; a typed count is the same in every mode.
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
    // Tested here as well as in RebuildChangingRecord, so that the record is not copied when it is
    // only read.
    if (choice.Kept == TKeptDetails::None)
        return RebuildApproximationOnly(record);
    TDecomposition copy = record;
    return RebuildChangingRecord(copy, choice);
}

}  // namespace

TRebuilt RebuildFromRecord(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice)
{
    CheckChoice(choice);
    // Wiener leaves before shifts are counted or the mode is looked at; the choice and the record
    // carry both along.
    if (choice.Rule == TThresholdRule::Wiener && choice.Denoises())
        return WienerRebuild(signal, record, choice);
    const std::size_t levels = record.Details.size();
    if (record.Mode != TBoundaryMode::Periodization) {
        // True for a typed count of 1, and for kAllShifts on a record of level 0, where 2^0 = 1.
        if (ShiftCount(choice, signal.size(), levels, record.Mode) == 1)
            return RebuildUnshifted(record, choice);
        TRebuilt rebuilt;
        // The thresholds returned are those of the unshifted record, although the signal is a mean
        // over shifts.
        rebuilt.Thresholds = DetailThresholds(record, choice);
        rebuilt.Signal = MeanOverExtendedShifts(signal, record, choice);
        return rebuilt;
    }
    const std::size_t shifts = ShiftCount(choice, signal.size(), levels);
    // This route needs kAllShifts, more than one shift and an even length: 1024 samples at 3
    // levels try it, while 1023 samples, or a typed count of 8, go to the shifts one by one.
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
    // Shift 0 is rebuilt whatever the count: its thresholds are returned, and its signal is handed
    // to MeanOverShifts, whose result takes its place.
    TRebuilt rebuilt = RebuildUnshifted(record, choice);
    if (shifts > 1)
        rebuilt.Signal = MeanOverShifts(signal, record, choice, shifts, std::move(rebuilt.Signal));
    return rebuilt;
}

TRebuilt RebuildSignal(const TVector& signal, std::int32_t order, std::int32_t level, const TDetailChoice& choice)
{
    // Each shorter overload fills in one default and forwards, Daubechies here and Periodization
    // in the next, so all calls end in the last one.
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
    // RebuildFromRecord repeats this check because it can be called on its own; here it spares the
    // decomposition when the choice is refused.
    CheckChoice(choice);
    TDecomposition record;
    Decompose(signal, family, order, level, record, mode);
    return RebuildFromRecord(signal, record, choice);
}
