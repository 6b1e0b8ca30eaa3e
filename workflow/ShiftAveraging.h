#pragma once

// Shift averaging: a rebuild averaged over shifts of the signal, which makes
// a thresholded rebuild (nearly) shift-invariant.
//
// Shift averaging over K shifts: for s = 0 .. K-1 the signal is rotated left
// by s samples (y[i] = x[(i + s) mod n]), decomposed, changed and rebuilt as
// a record is (Denoising.h) and rotated back; the K results are added in
// order of s and the sum divided by K, each in double. Where that double sum would leave the double
// range (results near the largest doubles), the sample's sum goes on from its
// last finite partial sum in Extended, is divided by K there and rounded once
// to double; so a mean of finite results is finite, and a sample whose mean
// still does not fit a double throws Failure(kFloatingPointOverflow): no
// infinity or NaN is ever returned. With K = 1 the result is that of the
// record alone, bit for bit.
//
// All shifts (Shifts = kAllShifts) of a level-L analysis of n samples: K =
// 2^L shifts, or n when n < 2^L (then every rotation once), and never fewer
// than 1. When n is a multiple of 2^L, shifts s and s + 2^L rebuild the same
// signal, so these are all the distinct ones. The mean is computed without K
// full rebuilds. Level k's details of shift s are the undecimated level-k
// coefficients of the phase class s mod 2^k (wavelet/Stationary.h), as long
// as every level up to k splits an even length: so with n = 2^m * odd, levels
// 1 .. min(m, L) take one pass of the undecimated transform, each phase class
// changed as its shift's analysis changes that level (sigma from the level-1
// class s mod 2, or with TNoiseEstimate::EachLevel from the level-k class
// itself; each rule on the class as on that shift's own level, NeighCoeff's
// neighbours and BlockJs's blocks within it in order of i), and its inverse
// averages the classes' rebuilds. Every rule, all ten, takes this pass. Levels m+1 .. L, when n is not a
// multiple of 2^L, are analysed shift by shift with the engine on the level-m
// class of each shift (n / 2^m samples), changed and rebuilt to level m,
// which costs about K / 2^m rebuilds of the whole signal, not K. An odd n is
// rebuilt shift by shift as above. The undecimated pass runs in plain double
// arithmetic, so the result is the mean of the K shifts as defined above to
// within rounding, not bit for bit: within 1e-12 of the largest sample
// (about 1e-14 seen at level 9). Should a value of that pass leave the double
// range, or an analysis fail, the K shifts are rebuilt one by one as above
// instead, so that a failure, or a finite mean near the largest doubles, is
// the explicit mean's.
//
// Shifts in an extension mode (a record whose Mode is not Periodization):
// with one shift everything is the record's own, as above (Reconstruct in
// the mode; the noise estimate and the rules on the mode's coefficients,
// those of the extension included). A shift of a signal that the mode
// continues past its ends is defined on that continuation: the signal is
// extended by the mode (WavUtils.h, ExtendedSignal) by P = (F - 1) *
// (2^L - 1) samples before it and P or a little more after it (F taps, L
// levels), so that the extended length N is a multiple of 2^L; P is as far
// as a level-L coefficient and its rebuild reach, so no sample of the signal
// meets the far end of the extension through the wrap. The K shifts are then
// those of periodization above, rotations of the extended signal (each
// analysed, changed and rebuilt in periodization, as the rules say, with N
// samples), and their mean is cropped back to the signal's samples; all
// shifts are the 2^L rotations, through the undecimated transform. So, as in
// periodization, all shifts make the rebuild shift-invariant, and the edges
// are the mode's. The thresholds returned are still the record's own.

#include <cstddef>
#include <optional>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"

// The mean of `shifts` rebuilds, shift s (from 0) rebuilding `signal`
// rotated left by s as the choice says, analysed with the record's family,
// order and level count in periodization, given shift 0's result
// `unshifted` (rebuilt from the record). Runs the shifts side by side in
// batches; the sum is the same bits on any number of threads. Failures are
// the engine's, and Failure(kFloatingPointOverflow) for a mean beyond the
// double range.
// `pilot`, for Wiener: the pilot signal, rotated and decomposed as each
// shift is (null for every other rule).
TVector MeanOverShifts(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice,
                       std::size_t shifts, TVector unshifted, const TVector* pilot = nullptr);

// The mean over all shifts (ShiftCount of them) of an even-length signal
// that Decompose splits to `levels` levels in periodization, through the
// undecimated transform as "All shifts" says. Nothing when a value on the
// way is not finite or a deeper analysis fails: the caller then takes the
// shifts one by one, whose failure or finite mean is the definition's.
// Every rule works on each level's phase class r as shift r's own analysis
// works on its level (NeighCoeff's neighbours and BlockJs's blocks within
// the class, in order of i; BlockJs's class at each of its shifts' block
// alignments, averaged); Wiener's pilot (`pilot`, null for every other rule)
// goes through the undecimated transform beside the signal, its class r
// pairing with the signal's. So every rule takes all shifts in this one pass.
std::optional<TVector> MeanOverAllShiftsUndecimated(const TVector& signal, TWaveletFamily family, std::int32_t order,
                                                    std::size_t levels, const TDetailChoice& choice,
                                                    const TVector* pilot = nullptr);

// The mean over the choice's shifts of the signal extended by the record's
// mode ("Shifts in an extension mode"), cropped back to the signal.
TVector MeanOverExtendedShifts(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice);
