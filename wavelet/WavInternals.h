#pragma once

// Engine internals shared by the engine's source files and its tests; the
// window uses WavUtils.h only.

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>

#include "wavelet/Threads.h"
#include "wavelet/WavUtils.h"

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
inline void CheckFilterLength(const TVector& filter)
{
    if (filter.size() < 2 || filter.size() % 2 != 0) {
        throw Failure(kInvalidWaveletOrder, TFailureKind::InvalidOrder);
    }
}

// True when a value may be stored as a result: a finite double. An
// accumulator that once overflowed stays infinite (every later term is a
// finite product), so checking an element's final value finds any overflow
// of its partial sums as well.
// Whether every value is +0.0: such a detail takes the synthesis without
// its products, which gives the same bits (a -0.0 goes the full way).
inline bool AllPositiveZero(const TVector& values)
{
    return std::all_of(values.begin(), values.end(), [](double d) { return std::bit_cast<std::uint64_t>(d) == 0; });
}

inline bool IsStorable(double value)
{
    return std::fabs(value) <= std::numeric_limits<double>::max();
}

// SynthesisStep writing into `target`, which must not be `approx` or
// `detail`; its storage is reused when large enough, its old contents are
// never read. With `detailIsZero` the detail is taken as +0.0 throughout and
// only its length is read: the rebuild from the approximation alone
// (ReconstructApproximation, ReconstructFromApproximation) needs neither the
// scan SynthesisStep makes to find out nor the details' values. On overflow
// `target` holds the partly filled result and Failure is thrown.
void SynthesizeInto(const TVector& filter, const TVector& approx, const TVector& detail, bool dropLast,
                    bool detailIsZero, TVector& target);

// SynthesizeInto with the approximation in `target` itself, rebuilt in
// place: the same results to the last bit, without a second vector for the
// approximation. `target` must have the capacity for twice its length
// reserved (and `detail` its length, at least the filter's half less one);
// otherwise the step goes through a vector of its own. On overflow `target`
// holds the partly filled result and Failure is thrown.
void SynthesizeInPlace(const TVector& filter, const TVector& detail, bool dropLast, bool detailIsZero, TVector& target);

// Splitting a level between threads (wavelet/Threads.h has the setting).
// The outputs of one level are shared out in chunks between threads when the
// level has at least twice MinWorkPerThread multiply-adds. Every element is
// computed by the same sequence of operations whichever thread computes it,
// so any number of threads gives the same results to the last bit.
//
// Runs compute(first, last) over contiguous ranges that together cover
// [0, count) once, on the calling thread and, when the setting and
// `workPerElement` (multiply-adds per element) make it worthwhile, on helper
// threads at the same time. `compute` returns the index of the first element
// it could not store (`last` when it stored all) and must not throw. Returns
// the smallest such index over all ranges, `count` when there is none.
std::size_t ComputeInRanges(std::size_t count, std::size_t workPerElement,
                            const std::function<std::size_t(std::size_t first, std::size_t last)>& compute);

// The analysis of the n samples at `signal` (n padded to even is at least
// the filter's length, checked by the caller) into half = ceil(n/2) elements
// at `approx` and at `detail`, neither overlapping the signal. On overflow
// the elements from the failing one on are 0.0 and the result is false.
bool AnalyzeInto(const double* signal, std::size_t n, const TVector& filter, double* approx, double* detail);

// Sample t (any integer; 0 .. m-1 are the signal's own) of the m >= 1
// samples at `x` continued past both ends as `mode` continues them, as
// PyWavelets' own transform reads them, however far beyond one reflection:
// the mirrors and the periodic continuation repeat, Smooth continues the
// line through the two edge samples, Antireflect mirrors about the edge
// sample's value again and again (each round trip of 2(m-1) samples rises
// by twice x[m-1] - x[0]). With one sample, Reflect, Smooth and Antireflect
// repeat it. Computed values are formed in Extended and rounded once; one
// beyond the double range comes out infinite, and every output that reads
// it fails as an overflow.
double ExtendedSample(const double* x, std::size_t m, TBoundaryMode mode, std::int64_t t);

// The analysis of the n >= 1 samples at `signal` in an extension mode into
// LevelLength(n, filter length, mode) elements at `approx` and at `detail`,
// neither overlapping the signal: element i gathers ext(signal) from sample
// 2i + 2 - L on with the taps and the rounding of AnalyzeInto. On overflow the
// elements from the failing one on are 0.0 and the result is false.
bool AnalyzeExtendedInto(const double* signal, std::size_t n, const TVector& filter, TBoundaryMode mode, double* approx,
                         double* detail);

// The synthesis of one level in an extension mode, the transpose of
// AnalyzeExtendedInto trimmed to the `length` samples that level split:
// output pair i (i < ceil(length / 2)) gathers approx[i .. i+K-1] and
// detail[i .. i+K-1] in place with the taps and the rounding of
// SynthesizeInto, and an odd length drops the last sample of the last pair.
// `approx` and `detail` must both have LevelLength(length, L, mode) elements
// (kRestoredLengthMismatch, `target` untouched, otherwise); `target` must be
// neither of them. With `detailIsZero` the detail's values are never read.
// On overflow `target` holds the partly filled result and Failure is thrown.
void SynthesizeExtendedInto(const TVector& filter, const TVector& approx, const TVector& detail, std::size_t length,
                            bool detailIsZero, TVector& target);

// SynthesizeExtendedInto with the approximation in `target` itself, rebuilt
// in place, to the same bits. `target` must have the capacity for
// max(its length, length + 1) reserved; otherwise the step goes through a
// vector of its own.
void SynthesizeExtendedInPlace(const TVector& filter, const TVector& detail, std::size_t length, bool detailIsZero,
                               TVector& target);

}  // namespace wavelet_detail
