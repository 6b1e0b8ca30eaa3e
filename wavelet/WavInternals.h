#pragma once

// Engine internals shared by the engine's source files and its tests; the
// window uses WavUtils.h only.

#include <array>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

#include "WavUtils.h"

// Daubechies' extremal-phase scaling filters, taps adding up to 1, exactly as
// published to 14 decimals (each entry is the double nearest to the decimal).
// Row N holds 2N taps; row 0 is empty. These rounded values, not the exact
// filters, define every result of the engine.
extern const std::array<std::span<const double>, kMaxWaveletOrder + 1> ScalingCoefficients;

// The periodic extension used by synthesis: `source` zero-padded to n samples
// and preceded by its own last c samples, result[t] = padded[(t - c) mod n],
// n + c elements in all. With n = 0 the result is c zeros.
void ExtendWrapped(const TVector& source, std::size_t n, std::size_t c, TVector& result);

namespace wavelet_detail {

// Throws Failure(kInvalidWaveletOrder) unless the filter has a positive even
// number of taps: the one-level steps call it before touching anything.
inline void CheckFilterLength(const TVector& filter) {
    if (filter.size() < 2 || filter.size() % 2 != 0) {
        throw Failure(kInvalidWaveletOrder);
    }
}

// True when a value may be stored as a result: a finite double. An
// accumulator that once overflowed stays infinite (every later term is a
// finite product), so checking an element's final value finds any overflow
// of its partial sums as well.
inline bool IsStorable(double value) {
    return std::fabs(value) <= std::numeric_limits<double>::max();
}

// SynthesisStep writing into `target`, which must not be `approx` or
// `detail`; its storage is reused when large enough. For a caller that
// already knows whether every element of `detail` is zero
// (ReconstructApproximation has just zeroed them), sparing the scan that
// SynthesisStep makes to find out. On overflow `target` holds the partly
// filled result and Failure is thrown.
void SynthesiseInto(const TVector& filter, const TVector& approx, const TVector& detail, bool dropLast,
                    bool detailIsZero, TVector& target);

}  // namespace wavelet_detail
