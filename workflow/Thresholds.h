#pragma once

// The rules that give a threshold for a level of details, and how a
// threshold is applied.
//
// Definitions, with D_k the unscaled details of level k and n the signal's
// length (the approximation is never changed):
//  - noise estimate sigma = median(|D_1|) / 0.6745; the median of an even
//    count is the mean of its two middle values;
//  - Universal: t = sigma * sqrt(2 ln n), one threshold for every level;
//  - BayesShrink, per level: s^2 = mean of D_k^2, sigma_x = sqrt(max(s^2 -
//    sigma^2, 0)), t_k = sigma^2 / sigma_x; sigma_x = 0 gives t_k = infinity,
//    so every D_k becomes 0;
//  - Minimax: t = sigma * (0.3936 + 0.1829 log2 n) for n > 32, else 0, one
//    threshold for every level;
//  - SURE (the hybrid SureShrink rule), per level of m details: x = D_k /
//    sigma, u = sqrt(2 ln m), s^2 = (sum x^2 - m) / m, eta = (log2 m)^(3/2) /
//    sqrt(m). If s^2 <= eta, t_k = sigma * u; otherwise t_k = sigma *
//    min(sqrt(a_j*), u), with a_1 <= .. <= a_m the sorted x^2, risk_j = (m -
//    2j + sum_{i <= j} a_i + (m - j) a_j) / m and j* the first j of least
//    risk;
//  - FDR, per level of m details, with the rate q (0 < q < 1): p_i =
//    erfc(|D_i| / (sigma sqrt 2)) sorted ascending, k the largest i with p_(i)
//    <= i q / m, t_k = sigma * PhiInverse(1 - k q / (2m)); with no such k, t_k
//    = infinity (the level is zeroed);
//  - hard: d is kept when |d| > t, else 0; soft: sign(d) * max(|d| - t, 0).
// For every rule, sigma = 0 (no noise) gives t = 0, which keeps every
// detail; an infinite sigma gives t = infinity; a NaN sigma gives NaN, which
// the callers refuse. Universal and Minimax give 0 for n <= 1 and n <= 32,
// SURE 0 for an empty level and FDR infinity.
// The thresholds are formed in double, in this order of operations (the sum
// of squares in Extended); where a square would leave the range of normal
// doubles, BayesShrink forms them on the values scaled by a power of two (see
// its declaration), so every rule is scale-equivariant from the subnormal
// range to the largest doubles. A threshold is never NaN: an infinite one
// zeroes its level, and one beyond the double range is infinite (it exceeds
// every coefficient).

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

enum class TThresholdKind { Off, Hard, Soft };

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
// BayesShrinkThreshold from a mean square already formed in Extended (the
// sum of squares in order, divided by the count there) and a finite sigma;
// `largestMagnitude` gives max |d| and is called only when the scaled form
// needs it. For callers that sum the squares of a strided class in place.
double BayesShrinkFromMeanSquare(Extended meanSquare, double sigma, const std::function<double()>& largestMagnitude);

// One detail thresholded hard: d when |d| > t, else +0.0.
inline double HardThresholded(double d, double threshold)
{
    return std::abs(d) > threshold ? d : 0.0;
}

// sign(d) * max(|d| - t, 0): -0.0 for a negative d within the threshold, +0.0
// for a zero (of either sign) or NaN. The sign is copied rather than chosen
// by a branch, which noise would make unpredictable.
inline double SoftThresholded(double d, double threshold)
{
    const double shrunk = std::max(std::abs(d) - threshold, 0.0);
    return d > 0 || d < 0 ? std::copysign(shrunk, d) : 0.0;
}

// sigma * (0.3936 + 0.1829 log2 n) for n > 32, else 0. Formed in double on
// sigma scaled to [1, 2) by a power of two, then scaled back, so a sigma
// scaled by a power of two gives the threshold scaled by it, bit for bit,
// subnormal results included (rounded twice there); infinity beyond the
// double range.
double MinimaxThreshold(double sigma, std::size_t signalLength);

// SURE's threshold of one level. x (as |d| times 1 / sigma), its squares,
// their sums, eta, u and the risks are formed in Extended (so no x^2 leaves
// the range, whatever sigma); the sums in ascending order of a; the risks
// compared as m risk_j (the same order, without the rounding of a division),
// the first least one winning a tie exactly. r = u or min(sqrt(a_j*), u) is rounded to double and the last
// product sigma * r formed as MinimaxThreshold's, so the rule is
// scale-equivariant bit for bit. Never NaN for finite details and a sigma
// that is not NaN.
double SureThreshold(const TVector& details, double sigma);

// FDR's threshold of one level at rate q. |d| / sigma is formed in double
// (the ratio of two values scaled alike is the same double), p_i with
// std::erfc; the quantile is taken in its upper tail, -NormalQuantile(k q /
// (2m)), which is PhiInverse(1 - k q / (2m)) without the cancellation of
// 1 - a small number. The last product is formed as MinimaxThreshold's.
// Throws Failure(kRangeCheckError) for a q outside (0, 1) (NaN included).
double FdrThreshold(const TVector& details, double sigma, double q);

// The standard normal quantile PhiInverse(p) for 0 < p < 1; -infinity at 0,
// infinity at 1, NaN outside [0, 1]. Acklam's rational approximation
// (relative error below 1.2e-9) refined by one Halley step on std::erf and
// std::erfc: within 3.5e-16 relative (1.6 units of the last place) of the
// exact quantile, measured against 40-digit arithmetic over 5000 values of p
// from 2.3e-308 to 1 - 1e-16 (tails, middle and the region boundaries). A
// subnormal p is not refined (its few digits cannot mend the estimate):
// within 2e-9 relative there.
double NormalQuantile(double p);

// Applies the threshold to every element, in place. A NaN threshold throws
// Failure("Invalid floating point operation") before any element changes
// (with kind Off nothing is applied).
void ApplyThreshold(TVector& values, double threshold, TThresholdKind kind);
