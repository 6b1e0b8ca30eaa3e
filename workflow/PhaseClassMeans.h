#pragma once

// The part of an all-shift mean that the undecimated transform cannot take:
// the levels below the last one that splits an even length.
//
// With n = 2^m * l samples, level m of the undecimated transform holds 2^m
// phase classes, class c being A_m[2^m i + c] for i = 0 .. l-1: the level-m
// approximation of the shifts s = c + 2^m q. Deeper levels of those shifts
// split an odd length l, which the undecimated transform does not follow, so
// each shift's own analysis goes on with the engine: class c rotated left by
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

// For each phase class c of level m of `values` (2^m classes, values.size()
// a multiple of 2^m) and q = 0 .. rotations-1: `analyse` of the class rotated
// left by q, each result rotated back by q and added in order of q, in double,
// then divided by `rotations`. Returns `outputs` vectors of values.size()
// elements, output k's class c (element 2^m i + c) being that mean of result
// k. The classes run side by side (RunSideBySide with `workPerClass`
// multiply-adds each); a class's mean is the same whichever thread forms it.
// Non-finite values are stored as they come; a failure of `analyse` is
// rethrown (RunSideBySide's).
std::vector<TVector> MeanOverPhaseClassRotations(const TVector& values, std::size_t m, std::size_t rotations,
                                                 std::size_t outputs, std::size_t workPerClass,
                                                 const TPhaseClassAnalysis& analyse);
