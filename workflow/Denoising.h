#pragma once

// Rebuilding a signal from a chosen part of its details: none (the
// approximation alone), all of them, some levels, and thresholding of the
// kept levels, optionally averaged over shifts of the signal.
//
// Definitions, with D_k the unscaled details of level k and n the signal's
// length (the approximation is never changed):
//  - noise estimate sigma = median(|D_1|) / 0.6745; the median of an even
//    count is the mean of its two middle values;
//  - Universal: t = sigma * sqrt(2 ln n), one threshold for every level;
//  - BayesShrink, per level: s^2 = mean of D_k^2, sigma_x = sqrt(max(s^2 -
//    sigma^2, 0)), t_k = sigma^2 / sigma_x; sigma_x = 0 gives t_k = infinity,
//    so every D_k becomes 0;
//  - hard: d is kept when |d| > t, else 0; soft: sign(d) * max(|d| - t, 0).
// The thresholds are formed in double, in this order of operations (the sum
// of squares in Extended); where a square would leave the range of normal
// doubles, BayesShrink forms them on the values scaled by a power of two (see
// its declaration), so every rule is scale-equivariant from the subnormal
// range to the largest doubles. A threshold is never NaN: an infinite one
// zeroes its level, and one beyond the double range is infinite (it exceeds
// every coefficient). The rebuilt signal is Reconstruct of the changed copy of
// the record, with the engine's exact arithmetic.
//
// Shift averaging over K shifts: for s = 0 .. K-1 the signal is rotated left
// by s samples (y[i] = x[(i + s) mod n]), decomposed, changed and rebuilt as
// above and rotated back; the K results are added in order of s and the sum
// divided by K, each in double. Where that double sum would leave the double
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
// thresholded with the threshold its shift's analysis gives (sigma from the
// level-1 class s mod 2, BayesShrink's s^2 from the level-k class), and its
// inverse averages the classes' rebuilds. Levels m+1 .. L, when n is not a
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

#include <cstdint>
#include <limits>
#include <vector>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

enum class TKeptDetails { None, All, Levels };
enum class TThresholdKind { Off, Hard, Soft };
// The rules, the first three as they have always been. Universal to Fdr
// give a threshold per level, applied hard or soft (the choice's Threshold);
// NeighCoeff to Wiener shrink each coefficient their own way
// (HasOwnShrinkage), so no kind goes with them. Definitions: Thresholds.h
// and Shrinkage.h.
enum class TThresholdRule {
    Universal,
    BayesShrink,
    Value,
    Minimax,
    Sure,
    Fdr,
    NeighCoeff,
    BlockJs,
    EmpiricalBayes,
    Wiener
};
// Where sigma comes from: the finest level's details for every level (the
// default), or each level's own details for that level (coloured noise).
enum class TNoiseEstimate { Finest, EachLevel };

// NeighCoeff, BlockJs, EmpiricalBayes and Wiener: rules with a shrinkage of
// their own, which take no hard or soft kind.
bool HasOwnShrinkage(TThresholdRule rule);

// TDetailChoice::Shifts asking for every distinct shift of the analysis.
inline constexpr std::int32_t kAllShifts = 0;

struct TDetailChoice {
    TKeptDetails Kept = TKeptDetails::None;
    // With Levels: KeptLevels[k - 1] keeps level k; levels beyond its size are dropped.
    std::vector<bool> KeptLevels;
    TThresholdKind Threshold = TThresholdKind::Off;
    TThresholdRule Rule = TThresholdRule::Universal;
    double Value = 0;  // with Rule Value: the threshold, in units of the unscaled coefficients
    // How many shifts the rebuilt signal is averaged over: a count from 1, or
    // kAllShifts for every shift the analysis tells apart (see "All shifts"
    // above; ShiftCount gives the count). Zero, since a spin box starting
    // there can show it as its special value.
    std::int32_t Shifts = 1;
    // Each level's sigma (see TNoiseEstimate); every rule but Value uses it.
    TNoiseEstimate Noise = TNoiseEstimate::Finest;
    // With Rule Fdr: the false discovery rate q, 0 < q < 1.
    double FdrQ = 0.05;
    // With Rule Wiener: the second pass's wavelet (an order in the family's
    // OrderRange).
    TWaveletFamily WienerFamily = TWaveletFamily::Symlet;
    std::int32_t WienerOrder = 8;

    // The specified Synthesize: every detail dropped, no shifts.
    bool DropsAllDetails() const { return Kept == TKeptDetails::None && Shifts == 1; }
    bool KeepsLevel(std::size_t level) const;
    // Whether a rule changes the kept details: some are kept, and either a
    // threshold kind is on or the rule has its own shrinkage (which ignores
    // the kind).
    bool Denoises() const;
};

// The number of shifts the choice averages a rebuild of `signalLength`
// samples over at `levels` levels: Shifts, or for kAllShifts min(2^levels,
// signalLength) and at least 1. Shifts below 1 other than kAllShifts count
// as given (RebuildSignal refuses them).
std::size_t ShiftCount(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels);
// The same in a boundary mode: in an extension mode kAllShifts counts the
// 2^levels shifts of the extended signal (see "Shifts in an extension mode").
std::size_t ShiftCount(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels, TBoundaryMode mode);

// median(|values|) / 0.6745; 0 for an empty vector. The two middle values
// of an even count are halved before they are added where their sum would
// overflow; a median above 0.6745 times the largest double gives infinity.
double NoiseSigma(const TVector& finestDetails);
// sigma * sqrt(2 ln n), one rounding per operation; 0 for n <= 1; infinity
// when the product is beyond the double range.
double UniversalThreshold(double sigma, std::size_t signalLength);
// sigma^2 / sqrt(max(s^2 - sigma^2, 0)) with s^2 the mean of d^2, infinity
// when that root is 0 or sigma is infinite. The sum of squares is formed in
// Extended and divided by the count there; then, in double, with s^2 rounded
// once. When s^2 or sigma^2 is neither 0 nor a normal double (|d| or sigma
// beyond about 1.3e154 or below about 1.5e-154), the double part runs on s^2
// and sigma scaled by 2^-2e and 2^-e, with 2^e the largest of sigma and |d|
// rounded down to a power of two, and the result is scaled back by 2^e: the
// bits the unscaled formula would give if a double had the range (but for
// values so far below the largest that they leave it when scaled).
// NaN only for a NaN sigma.
double BayesShrinkThreshold(const TVector& details, double sigma);
// Applies the threshold to every element, in place. A NaN threshold throws
// Failure("Invalid floating point operation") before any element changes
// (with kind Off nothing is applied).
void ApplyThreshold(TVector& values, double threshold, TThresholdKind kind);

// The thresholds a choice applies to the record's levels (index k - 1 for
// level k), NaN for a level it does not threshold (dropped, or thresholding
// off). Throws Failure(kRangeCheckError) for a choice of fewer than one
// shift (other than kAllShifts) or a Value rule whose value is not a positive
// finite number, and Failure("Invalid floating point operation") should a
// rule give NaN for a level it thresholds (it never takes that for "no
// threshold").
std::vector<double> DetailThresholds(const TDecomposition& decomposition, const TDetailChoice& choice);

// Changes the record's details in place as the choice says: dropped levels
// become zeros, kept levels are thresholded. Returns the thresholds used
// (as DetailThresholds).
std::vector<double> ChangeDetails(TDecomposition& decomposition, const TDetailChoice& choice);

struct TRebuilt {
    TVector Signal;
    // The thresholds of the unshifted record (shift 0), as DetailThresholds.
    std::vector<double> Thresholds;
};

// Rebuilds `signal` as the choice says, decomposing it at `order` and
// `level` once per shift (all shifts of an even length: once, and the rest as
// "All shifts" above says). With DropsAllDetails() this is
// ReconstructApproximation of the decomposition, bit for bit; Shifts must be
// at least 1 or kAllShifts (Failure(kRangeCheckError) otherwise). Failures
// are the engine's, and Failure(kFloatingPointOverflow) for a mean over
// shifts beyond the double range (see shift averaging above): the result is
// always finite.
TRebuilt RebuildSignal(const TVector& signal, std::int32_t order, std::int32_t level, const TDetailChoice& choice);
// The same with the filter of a family's order (Daubechies above); every
// rule, shift and threshold works the same way with any family.
TRebuilt RebuildSignal(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t level,
                       const TDetailChoice& choice);
// The same in a boundary mode (Decompose's); Periodization is the above.
TRebuilt RebuildSignal(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t level,
                       const TDetailChoice& choice, TBoundaryMode mode);

// The same from a record already made of the unshifted signal (the one the
// window shows), which is only read: the approximation alone is rebuilt by
// ReconstructFromApproximation, any other choice works on a copy. Further
// shifts decompose `signal` again, or transform it once for all shifts, with
// the record's family and order; in the record's extension mode they are
// those of the extended signal ("Shifts in an extension mode" above).
TRebuilt RebuildFromRecord(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice);
