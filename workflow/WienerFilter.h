#pragma once

// Wiener's two-pass rule (TThresholdRule::Wiener): a pilot estimate of the
// signal, then each detail of the noisy signal weighed by how much of it
// the pilot says is signal.
//
// Pass one, the pilot: the signal rebuilt by RebuildFromRecord in the
// analysis' own wavelet, level and mode with the universal threshold
// applied hard over all shifts, keeping the choice's levels and its noise
// estimate (WienerPilotChoice).
// Pass two: the signal and the pilot are both decomposed in the second
// wavelet (the choice's WienerFamily and WienerOrder) at the same level and
// mode; each kept detail d becomes d * p^2 / (p^2 + sigma^2) (WienerShrink),
// p the pilot's coefficient at the same place and sigma that of the noisy
// second-wavelet details (the finest level's, or each level's own with
// TNoiseEstimate::EachLevel); dropped levels become 0; the result is
// rebuilt. Shifts are the choice's, as ShiftAveraging.h defines them, with
// the pilot rotated alongside the signal (it is not made again per shift):
// one shift is the record's own; N shifts rebuild each; all shifts of an
// even length take one pass of the undecimated transform of both, phase
// class by phase class.
// In an extension mode with more than one shift, the whole rule (pilot and
// second pass) runs in periodization on the signal extended by the mode as
// "Shifts in an extension mode" says, with the extension the longer of the
// two filters needs, and the mean is cropped back to the signal.

#include "common/TVector.h"
#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"

// The pilot's choice: `choice`'s kept levels and noise estimate, the
// Universal rule applied Hard, all shifts.
TDetailChoice WienerPilotChoice(const TDetailChoice& choice);

// Wiener's rebuild of `signal`, whose analysis in the first wavelet is
// `record` (only read). Thresholds are NaN for every level (no threshold to
// show). Failures are the engine's (the second wavelet's order included) and
// those of RebuildFromRecord.
TRebuilt WienerRebuild(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice);

// ChangeDetails' pilot for a record alone: the signal Reconstruct makes of
// the record, rebuilt as pass one says, decomposed in the record's own
// wavelet, level and mode.
TDecomposition WienerPilotOfRecord(const TDecomposition& record, const TDetailChoice& choice);
