#pragma once

// How the signal's energy splits between the components of a decomposition.
//
// The transform is orthonormal: for a signal whose length stays even at every
// level, the squares of all coefficients add up to the squares of the signal
// (within the filters' inaccuracy), so the shares add up to 100. An odd
// length at some level is first padded by one sample (the mean of the last
// and the first), which adds that sample's energy to the components below it:
// the shares then add up to a little more than 100.

#include <string>
#include <vector>

#include "TVector.h"
#include "WavUtils.h"

struct TEnergyShare {
    std::string Component;  // "A<L>" for the approximation, "D<k>" for the details of level k
    double Percent;         // 100 * sum of squares of its unscaled coefficients / that of the signal
};

// The shares in the order A<L>, D<L>, ..., D1. Sums of squares are formed in
// Extended, so no square overflows; a signal of zero energy gives 0 for every
// component.
std::vector<TEnergyShare> EnergyShares(const TVector& signal, const TDecomposition& decomposition);
