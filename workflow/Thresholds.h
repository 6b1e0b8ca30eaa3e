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
//  - hard: d is kept when |d| > t, else 0; soft: sign(d) * max(|d| - t, 0).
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

// Applies the threshold to every element, in place. A NaN threshold throws
// Failure("Invalid floating point operation") before any element changes
// (with kind Off nothing is applied).
void ApplyThreshold(TVector& values, double threshold, TThresholdKind kind);
