#pragma once

// The rules that shrink each detail their own way, rather than by one
// threshold applied hard or soft: one level's details at a time, given that
// level's noise estimate sigma (median(|D|) / 0.6745 of the finest level, or
// of the level itself with TNoiseEstimate::EachLevel) and, where a rule
// needs it, the signal's length n.
//
// Every function here is scale-equivariant at every magnitude: the details
// and sigma multiplied by a power of two give the results multiplied by it,
// bit for bit, from the subnormal range to the largest doubles (the squares
// are formed on values scaled by the power of two that brings the largest of
// sigma and |d| to [1, 2)). None returns or leaves a NaN for finite details
// and a sigma that is not NaN:
//  - sigma = 0 (no noise) leaves every detail as it is;
//  - an infinite sigma (noise beyond the double range) sets every detail to 0.
// A NaN sigma throws Failure("Invalid floating point operation") before any
// detail changes.

#include <cstddef>

#include "common/TVector.h"

// NeighCoeff: with S_i^2 = d_{i-1}^2 + d_i^2 + d_{i+1}^2 (the neighbours wrap
// within the level; a level of one or two details counts a detail once for
// each place it takes), each d_i becomes d_i * max(0, 1 - 2 ln n * sigma^2 /
// S_i^2), 0 where S_i^2 = 0. n <= 1 leaves the details as they are.
void NeighCoeffShrink(TVector& details, double sigma, std::size_t signalLength);

// The length B = max(1, floor(ln n)) of BlockJs's blocks.
std::size_t BlockJsLength(std::size_t signalLength);

// BlockJs: blocks of B = BlockJsLength(n) consecutive details from index 0,
// the last block holding the rest (b <= B of them); each detail of a block
// of b is multiplied by max(0, 1 - 4.50524 * b * sigma^2 / S^2), S^2 the
// block's sum of squares (0 when S^2 = 0).
void BlockJsShrink(TVector& details, double sigma, std::size_t signalLength);

// Empirical Bayes (Johnstone and Silverman): on x = d / sigma, the prior
// (1 - w) delta_0 + w gamma, gamma the Laplace density (a / 2) exp(-a |x|)
// with a = 0.5; w maximises the marginal likelihood of the level's x, and
// is no smaller than the weight whose posterior median's threshold is the
// universal threshold sqrt(2 ln m) of the level's m details. Each d becomes
// sigma times the posterior median of its x.
void EmpiricalBayesShrink(TVector& details, double sigma);
// The threshold of that posterior median, in units of the details: every
// |d| at or below it becomes 0. Infinity for an infinite sigma, 0 for sigma
// = 0 or an empty level.
double EmpiricalBayesThreshold(const TVector& details, double sigma);

// Wiener's second pass: each d_i becomes d_i * p_i^2 / (p_i^2 + sigma^2),
// p_i the pilot's coefficient at the same place (pilot.size() ==
// details.size()). sigma = 0 leaves d as it is; p_i = 0 with sigma > 0 gives 0.
void WienerShrink(TVector& details, const TVector& pilot, double sigma);
