#pragma once

// The part of an all-shift mean that the undecimated transform cannot take:
// the levels below the last one that splits an even length.
//
// With n = 2^m * l samples, level m of the undecimated transform holds 2^m
// phase classes, class c being A_m[2^m i + c] for i = 0 .. l-1: the level-m
// approximation of the shifts s = c + 2^m q. Deeper levels of those shifts
// split an odd length l, which the undecimated transform does not follow, so
// each shift's own analysis goes on decimated: class c rotated left by
// q, for q = 0 .. rotations-1. This runs that loop once for every rebuild that
// wants it (the all-shift denoising and the undecimated components), so both
// take the same shifts in the same order.

#include <cstddef>
#include <functional>
#include <vector>

#include "common/TVector.h"

// What is made of one shift: `rotated` is class `c` rotated left by some q
// (y[i] = class[(i + q) mod l]); `results` holds as many vectors as the
// caller asked for, each to be filled with l values (rebuilt to level m, in
// the rotated class's order). Failures propagate.
using TPhaseClassAnalysis = std::function<void(std::size_t c, const TVector& rotated, std::vector<TVector>& results)>;

// The same, told the rotation q as well (for an analysis that pairs the
// class with another vector's class rotated alike).
using TPhaseClassRotationAnalysis =
    std::function<void(std::size_t c, std::size_t q, const TVector& rotated, std::vector<TVector>& results)>;

// For each phase class c of level m of `values` (2^m classes, values.size()
// a multiple of 2^m) and q = 0 .. rotations-1: `analyse` of the class rotated
// left by q, each result rotated back by q and added in order of q, in double,
// then divided by `rotations`. Returns `outputs` vectors of values.size()
// elements, output k's class c (element 2^m i + c) being that mean of result
// k. The classes run side by side in groups of neighbours (RunSideBySide,
// `workPerClass` multiply-adds a class); a class's mean is the same whichever
// thread forms it. Non-finite values are stored as they come; a failure of
// `analyse` is rethrown (RunSideBySide's: the lowest class's).
std::vector<TVector> MeanOverPhaseClassRotations(const TVector& values, std::size_t m, std::size_t rotations,
                                                 std::size_t outputs, std::size_t workPerClass,
                                                 const TPhaseClassAnalysis& analyse);
std::vector<TVector> MeanOverPhaseClassRotations(const TVector& values, std::size_t m, std::size_t rotations,
                                                 std::size_t outputs, std::size_t workPerClass,
                                                 const TPhaseClassRotationAnalysis& analyse);

// One shift's part of the deeper levels, approximations alone: `shift`
// analysed `levels` levels on as the decimated transform in periodization
// does (a level of odd length gains the mean of its last and first samples,
// which its rebuild drops again), and level j's approximation (j = 1 ..
// levels) rebuilt alone, every finer detail zero, into rebuilt[j - 1] at
// the shift's length. No level needs its details: the components are
// differences of the approximations' rebuilds.
//
// Numeric contract: plain double, not the engine's Extended (the padding
// sample aside, summed in Extended and rounded once, as the engine forms it):
// every output starts at +0.0 and adds its products tap by tap, each
// product and sum rounded to double, so the results differ from
// ReconstructFromApproximation of Decompose's record by rounding alone,
// within the undecimated transform's own tolerance. A value beyond the
// double range is stored as infinity or NaN, never thrown: the callers'
// means check what they keep. `filter` is an engine filter (even length,
// at most kMostFilterTaps taps); `rebuilt` is resized to `levels` vectors.
void RebuildApproximationsOfShift(const TVector& shift, const TVector& filter, std::size_t levels,
                                  std::vector<TVector>& rebuilt);
