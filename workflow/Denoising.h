#pragma once

// Rebuilding a signal from a chosen part of its details: none (the
// approximation alone), all of them, some levels, and thresholding of the
// kept levels, optionally averaged over shifts of the signal.
//
// The rules that give a threshold, and hard and soft thresholding, are
// defined in Thresholds.h; the rules with a shrinkage of their own in
// Shrinkage.h; shift averaging, all shifts and the shifts of an extension
// mode in ShiftAveraging.h. The rebuilt signal is Reconstruct of the changed
// copy of the record, with the engine's exact arithmetic.

#include <cstdint>
#include <limits>
#include <vector>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"
#include "workflow/Thresholds.h"

enum class TKeptDetails { None, All, Levels };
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
    // kAllShifts for every shift the analysis tells apart ("All shifts" in
    // ShiftAveraging.h; ShiftCount gives the count). Zero, since a spin box
    // starting there can show it as its special value.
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

// The thresholds a choice applies to the record's levels (index k - 1 for
// level k), NaN for a level it does not threshold (dropped, thresholding
// off, or a rule of its own shrinkage but Empirical Bayes, whose posterior
// median's threshold it gives). Throws Failure(kRangeCheckError) for a
// choice of fewer than one shift (other than kAllShifts), a Value rule whose
// value is not a positive finite number or an FDR rate outside (0, 1);
// Failure(kInvalidWaveletOrder) for a Wiener choice whose second wavelet the
// engine lacks; and Failure("Invalid floating point operation") should a
// rule give NaN for a level it thresholds (it never takes that for "no
// threshold").
std::vector<double> DetailThresholds(const TDecomposition& decomposition, const TDetailChoice& choice);

// Changes the record's details in place as the choice says: dropped levels
// become zeros, kept levels are thresholded or shrunk by the rule, each with
// its level's sigma (TNoiseEstimate). Returns the thresholds used (as
// DetailThresholds). Wiener on a record alone: the signal Reconstruct makes
// of the record gives the pilot (its all-shift universal hard rebuild, as
// WienerFilter.h says), which is decomposed in the record's own wavelet,
// level and mode; the choice's WienerFamily and WienerOrder are not used.
std::vector<double> ChangeDetails(TDecomposition& decomposition, const TDetailChoice& choice);

// One level as the rules see it, the building blocks of ChangeDetails and of
// every shift's analysis (ShiftAveraging.h): `level` is one analysis' level
// of details, `sigma` its noise estimate and n the analysed signal's length.
//
// The level's sigma: with TNoiseEstimate::EachLevel NoiseSigma(level), else
// the analysis' finest sigma.
double LevelSigma(const TVector& level, double finestSigma, const TDetailChoice& choice);
// The threshold the choice's rule gives the level: Thresholds.h's rules, the
// choice's Value, Empirical Bayes' threshold, NaN for NeighCoeff, BlockJs and
// Wiener (no threshold to show). Throws Failure("Invalid floating point
// operation") should a threshold rule give NaN (a NaN sigma).
double LevelThreshold(const TVector& level, double sigma, std::size_t signalLength, const TDetailChoice& choice);
// The kept level changed as the choice's rule says: `threshold` (as
// LevelThreshold gave it) applied by the choice's kind, or the rule's own
// shrinkage (Shrinkage.h); Wiener's against `pilot`, the pilot's
// coefficients at the same places (Failure(kRangeCheckError) without one of
// the level's size).
void ChangeLevel(TVector& level, double threshold, double sigma, std::size_t signalLength, const TDetailChoice& choice,
                 const TVector* pilot);

// The same over a run of levels: details[j - 1] is level firstLevel + j of
// one analysis. LevelSigmas gives each level's sigma from the analysis'
// finest one; LevelThresholds the thresholds (NaN where a level is dropped
// or the rule does not apply); ChangeLevels zeroes each dropped level and
// changes each kept one (pilot: the pilot's levels of the same run, for
// Wiener).
std::vector<double> LevelSigmas(const std::vector<TVector>& details, double finestSigma, const TDetailChoice& choice);
std::vector<double> LevelThresholds(const std::vector<TVector>& details, std::size_t firstLevel,
                                    const std::vector<double>& sigmas, std::size_t signalLength,
                                    const TDetailChoice& choice);
void ChangeLevels(std::vector<TVector>& details, std::size_t firstLevel, const std::vector<double>& thresholds,
                  const std::vector<double>& sigmas, std::size_t signalLength, const TDetailChoice& choice,
                  const std::vector<TVector>* pilot);

// ChangeDetails with Wiener's pilot given: `pilot` is the pilot decomposed
// as the record is (null for every other rule).
std::vector<double> ChangeDetailsAgainstPilot(TDecomposition& decomposition, const TDetailChoice& choice,
                                              const TDecomposition* pilot);

struct TRebuilt {
    TVector Signal;
    // The thresholds of the unshifted record (shift 0), as DetailThresholds.
    std::vector<double> Thresholds;
};

// Rebuilds `signal` as the choice says, decomposing it at `order` and
// `level` once per shift (all shifts of an even length: once, and the rest as
// "All shifts" in ShiftAveraging.h says). With DropsAllDetails() this is
// ReconstructApproximation of the decomposition, bit for bit; Shifts must be
// at least 1 or kAllShifts (Failure(kRangeCheckError) otherwise). Failures
// are the engine's, and Failure(kFloatingPointOverflow) for a mean over
// shifts beyond the double range (ShiftAveraging.h): the result is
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
// those of the extended signal ("Shifts in an extension mode", ShiftAveraging.h).
TRebuilt RebuildFromRecord(const TVector& signal, const TDecomposition& record, const TDetailChoice& choice);
