#pragma once

#include <vector>

#include "common/SampleAllocator.h"

// A signal or a set of coefficients: zero-based, 64-bit IEEE reals.
// Copying a TVector duplicates its samples; results are always written into
// storage the result variable holds alone, so no caller's vector changes
// behind its back (the one exception is ReconstructApproximation, which
// zeroes the detail vectors of the record it is given, in place).
// Large vectors live in huge-page blocks that are reused once freed
// (SampleAllocator.h); elements added by growing a vector are 0.0 as ever.
using TVector = std::vector<double, TSampleAllocator<double>>;
