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
// The thresholds are formed in double, in this order of operations; the
// rebuilt signal is Reconstruct of the changed copy of the record, with the
// engine's exact arithmetic.
//
// Shift averaging over K shifts: for s = 0 .. K-1 the signal is rotated left
// by s samples (y[i] = x[(i + s) mod n]), decomposed, changed and rebuilt as
// above and rotated back; the K results are added in order of s and the sum
// divided by K, each in double. With K = 1 the result is that of the record
// alone, bit for bit.

#include <cstdint>
#include <limits>
#include <vector>

#include "TVector.h"
#include "WavUtils.h"

enum class TKeptDetails { None, All, Levels };
enum class TThresholdKind { Off, Hard, Soft };
enum class TThresholdRule { Universal, BayesShrink, Value };

struct TDetailChoice {
    TKeptDetails Kept = TKeptDetails::None;
    // With Levels: KeptLevels[k - 1] keeps level k; levels beyond its size are dropped.
    std::vector<bool> KeptLevels;
    TThresholdKind Threshold = TThresholdKind::Off;
    TThresholdRule Rule = TThresholdRule::Universal;
    double Value = 0;  // with Rule Value: the threshold, in units of the unscaled coefficients
    std::int32_t Shifts = 1;

    // The specified Synthesize: every detail dropped, no shifts.
    bool DropsAllDetails() const { return Kept == TKeptDetails::None && Shifts == 1; }
    bool KeepsLevel(std::size_t level) const;
};

// median(|values|) / 0.6745; 0 for an empty vector.
double NoiseSigma(const TVector& finestDetails);
// sigma * sqrt(2 ln n); 0 for n <= 1.
double UniversalThreshold(double sigma, std::size_t signalLength);
// sigma^2 / sqrt(max(mean of d^2 - sigma^2, 0)), infinity when that root is 0.
double BayesShrinkThreshold(const TVector& details, double sigma);
// Applies the threshold to every element, in place.
void ApplyThreshold(TVector& values, double threshold, TThresholdKind kind);

// The thresholds a choice applies to the record's levels (index k - 1 for
// level k), NaN for a level it does not threshold (dropped, or thresholding
// off). Throws Failure(kRangeCheckError) for a choice of fewer than one
// shift or a Value rule whose value is not a positive finite number.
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
// `level` once per shift. With DropsAllDetails() this is
// ReconstructApproximation of the decomposition, bit for bit; Shifts must be
// at least 1 (Failure(kRangeCheckError) otherwise). Failures are the engine's.
TRebuilt RebuildSignal(const TVector& signal, std::int32_t order, std::int32_t level, const TDetailChoice& choice);

// The same from a record already made of the unshifted signal (the one the
// window shows). With DropsAllDetails() its details are zeroed in place, as
// ReconstructApproximation does; any other choice works on a copy and leaves
// the record as it was. Further shifts decompose `signal` again.
TRebuilt RebuildFromRecord(const TVector& signal, TDecomposition& record, const TDetailChoice& choice);
