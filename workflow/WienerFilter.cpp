/*
 * Denoises a signal in two passes: a pilot rebuilt with a hard universal threshold, then a second
 * decomposition whose details are weighed against the pilot's. WienerRebuild picks one of three
 * routes: it calls itself on an extended signal, takes one undecimated pass, or rebuilds
 * explicitly and averages over shifts. WienerPilotOfRecord makes pilot coefficients for callers
 * that hold only a record.
 */
#include "workflow/WienerFilter.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <utility>

#include "workflow/ShiftAveraging.h"
#include "workflow/SignalExtension.h"

TDetailChoice WienerPilotChoice(const TDetailChoice& choice)
{
    TDetailChoice pilot;
    pilot.Kept = choice.Kept;
    pilot.KeptLevels = choice.KeptLevels;
    pilot.Threshold = TThresholdKind::Hard;
    pilot.Rule = TThresholdRule::Universal;
    pilot.Shifts = kAllShifts;
    pilot.Noise = choice.Noise;
    return pilot;
}

TRebuilt WienerRebuild(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice)
{
    const std::size_t levels = record.Details.size();
    const auto level = static_cast<std::int32_t>(levels);
    const TBoundaryMode mode = record.Mode;
    TRebuilt rebuilt;
    // Taken from the caller's record before any branch, so each return carries them; the nested
    // call below contributes only its signal.
    rebuilt.Thresholds = DetailThresholds(record, choice);
    const std::size_t shifts = ShiftCount(choice, signal.size(), levels, mode);

    // The nested call gets a periodized record, so it skips this block and the recursion is one
    // deep.
    if (mode != TBoundaryMode::Periodization && shifts > 1) {
        // Both wavelets run over the same extended signal, so the longer filter decides its
        // margins.
        const std::size_t taps = std::max(FilterFor(record.Family, record.Order).size(),
                                          FilterFor(choice.WienerFamily, choice.WienerOrder).size());
        const TShiftExtension widths = ShiftExtension(signal.size(), taps, levels);
        const TVector extended = ExtendedSignal(signal, widths.Before, widths.After, mode);
        TDecomposition periodic;
        Decompose(extended, record.Family, record.Order, level, periodic);
        const TVector mean = WienerRebuild(extended, periodic, choice).Signal;
        // The original sample 0 sits at index widths.Before of the extended signal, so the crop
        // starts there.
        const auto first = mean.begin() + static_cast<std::ptrdiff_t>(widths.Before);
        rebuilt.Signal = TVector(first, first + static_cast<std::ptrdiff_t>(signal.size()));
        return rebuilt;
    }

    // The pilot averages all shifts even when the choice asks for one.
    const TVector pilot = RebuildFromRecord(signal, record, WienerPilotChoice(choice)).Signal;
    if (choice.Shifts == kAllShifts && shifts > 1 && signal.size() % 2 == 0) {
        // An empty result is not an error: control falls through to the explicit shifts.
        if (std::optional<TVector> mean =
                MeanOverAllShiftsUndecimated(signal, choice.WienerFamily, choice.WienerOrder, levels, choice, &pilot)) {
            rebuilt.Signal = std::move(*mean);
            return rebuilt;
        }
        // As for every rule: the shifts one by one fail, or stay finite, as
        // the explicit mean does.
    }
    TDecomposition second;
    Decompose(signal, choice.WienerFamily, choice.WienerOrder, level, second, mode);
    TDecomposition pilotSecond;
    // Wavelet, level and mode must match the decomposition above, since details are paired by
    // position.
    Decompose(pilot, choice.WienerFamily, choice.WienerOrder, level, pilotSecond, mode);
    // Works on a copy because the shift averaging below still needs the unmodified details.
    TDecomposition changed = second;
    // For example, d = 4 with p = 3 and sigma = 1 becomes 4 * 9 / 10 = 3.6.
    ChangeDetailsAgainstPilot(changed, choice, &pilotSecond);
    Reconstruct(changed, rebuilt.Signal);
    if (shifts > 1)
        rebuilt.Signal = MeanOverShifts(signal, second, choice, shifts, std::move(rebuilt.Signal), &pilot);
    return rebuilt;
}

TDecomposition WienerPilotOfRecord(const TDecomposition& record, const TDetailChoice& choice)
{
    // A record holds coefficients only, so the signal the pilot needs is first reconstructed from
    // it.
    TVector signal;
    Reconstruct(record, signal);
    const TVector pilot = RebuildFromRecord(signal, record, WienerPilotChoice(choice)).Signal;
    TDecomposition decomposed;
    // Uses the record's own wavelet, not the choice's second one, so the result lines up with the
    // record's details.
    Decompose(pilot, record.Family, record.Order, static_cast<std::int32_t>(record.Details.size()), decomposed,
              record.Mode);
    return decomposed;
}
