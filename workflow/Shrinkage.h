#pragma once

// The rules that shrink each detail their own way, rather than by one
// threshold applied hard or soft: one level's details at a time, given that
// level's noise estimate sigma (median(|D|) / 0.6745 of the finest level, or
// of the level itself with TNoiseEstimate::EachLevel) and, where a rule
// needs it, the signal's length n.
//
// Every function here is scale-equivariant at every magnitude: the details
// and sigma multiplied by a power of two give the results multiplied by it,
// bit for bit, from the subnormal range to the largest doubles. NeighCoeff
// and BlockJs form their squares on values scaled by the power of two that
// brings the largest of sigma and |d| to [1, 2) (and a sum that still falls
// below about 1e-271 there again in Extended, whose range no square leaves);
// Empirical Bayes works on d / sigma and Wiener on sigma / p, ratios no scale
// changes. A result that falls in the subnormal range is rounded once from
// its 53-bit value, as the same details at a larger scale give it, scaled
// down. None returns or leaves a NaN for finite details and a sigma that is
// not NaN:
//  - sigma = 0 (no noise) leaves every detail as it is;
//  - an infinite sigma (noise beyond the double range) sets every detail to 0;
//  - a detail shrunk to nothing is +0 (one whose product underflows keeps
//    its sign, as at a larger scale scaled down).
// A NaN sigma throws Failure("Invalid floating point operation") before any
// detail changes.

#include <cstddef>

#include "common/TVector.h"

// NeighCoeff: with S_i^2 = d_{i-1}^2 + d_i^2 + d_{i+1}^2 (the neighbours wrap
// within the level; a level of one or two details counts a detail once for
// each place it takes: 3 d_0^2, and d_0^2 + 2 d_1^2), each d_i becomes d_i *
// max(0, 1 - 2 ln n * sigma^2 / S_i^2), 0 where S_i^2 = 0. In double, in that
// order of operations (the sum from the left). n <= 1 leaves the details as
// they are.
void NeighCoeffShrink(TVector& details, double sigma, std::size_t signalLength);

// The length B = max(1, floor(ln n)) of BlockJs's blocks.
std::size_t BlockJsLength(std::size_t signalLength);

// BlockJs: blocks of B = BlockJsLength(n) consecutive details from index 0,
// the last block holding the rest (b <= B of them); each detail of a block
// of b is multiplied by max(0, 1 - 4.50524 * b * sigma^2 / S^2), S^2 the
// block's sum of squares in order (0 when S^2 = 0).
void BlockJsShrink(TVector& details, double sigma, std::size_t signalLength);

// Empirical Bayes (Johnstone and Silverman): on x = d / sigma, x = mu + z
// with z standard normal and the prior (1 - w) delta_0 + w gamma on mu, gamma
// the Laplace density (a / 2) exp(-a |mu|) with a = 0.5. The level's weight w
// maximises the marginal likelihood of its x over [w_u, 1], w_u the weight
// whose posterior median's threshold is the universal threshold sqrt(2 ln m)
// of the level's m details (EmpiricalBayesWeight). Each d becomes sigma times
// the posterior median of its x (LaplacePosteriorMedian); |x| at or below the
// median's threshold gives 0, and |x| of 2^53 or more leaves d as it is (the
// median's shift by about a is below its last bit).
void EmpiricalBayesShrink(TVector& details, double sigma);
// The threshold of that posterior median, in units of the details: sigma
// times LaplacePosteriorMedianThreshold of the level's weight, so every |d|
// at or below it becomes 0 (the rule compares d / sigma with the threshold in
// units of sigma). Infinity for an infinite sigma or a product beyond the
// double range, 0 for sigma = 0 or an empty level.
double EmpiricalBayesThreshold(const TVector& details, double sigma);

// The parts of Empirical Bayes, on x = d / sigma. With R(t) = Phi(-t) /
// phi(t) the Mills ratio of the standard normal (from erfc, scaled by
// exp(t^2 / 2) without overflow on the way):
//  - the marginal density of x over its Laplace part, divided by phi(x), is
//    g(x) / phi(x) = (a / 2) (R(a - |x|) + R(|x| + a)), so the score of the
//    log-likelihood in w is the sum of beta / (1 + w beta), beta = g / phi - 1,
//    a decreasing function of w whose root (or an end of [w_u, 1]) is the
//    weight;
//  - the threshold t(w) solves R(a - t) - R(t + a) = 2 (1 - w) / (a w), so w_u
//    = 1 / (1 + (a / 2) (R(a - t) - R(t + a))) at t = sqrt(2 ln m);
//  - for x > t(w) the posterior median is x - a - Phi^-1(P), P = phi(x - a) (R(a
//    - x) + R(x + a) + 2 (1 - w) / (a w)) / 2, with Phi(x - a) standing for
//    phi(x - a) R(a - x) (odd in x).
// The weight of a level (1 for sigma = 0 or an empty level, w_u for an
// infinite sigma); NaN sigma throws as above.
double EmpiricalBayesWeight(const TVector& details, double sigma);
// t(w) for 0 < w <= 1 (0 for w = 1).
double LaplacePosteriorMedianThreshold(double weight);
// The posterior median of mu given x, for 0 < w <= 1.
double LaplacePosteriorMedian(double x, double weight);

// Wiener's second pass: each d_i becomes d_i * p_i^2 / (p_i^2 + sigma^2),
// formed as d_i / (1 + (sigma / p_i)^2), p_i the pilot's coefficient at the
// same place. sigma = 0 leaves d as it is; p_i = 0 with sigma > 0 gives 0.
// A pilot of another size than the details throws Failure(kRangeCheckError)
// before any detail changes.
void WienerShrink(TVector& details, const TVector& pilot, double sigma);
