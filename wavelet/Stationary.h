#pragma once

// The undecimated (stationary, "a trous") transform of a periodic signal with
// the engine's filters: the analyses of every circular shift of a signal at
// once, and the mean of their rebuilds.
//
// With h the filter of L taps (any family's), g[t] = (-1)^t h[L-1-t] its quadrature
// mirror (the pair AnalysisStep uses), n the signal's length, indices taken
// mod n and step = 2^(k-1) at level k:
//   analysis   A_k[j] = sum_t h[t] A_(k-1)[j + step t]
//              D_k[j] = sum_t g[t] A_(k-1)[j + step t],   A_0 = the signal;
//   synthesis  A_(k-1)[j] = 1/2 sum_t (h[t] A_k[j - step t] + g[t] D_k[j - step t]).
// When n is a multiple of 2^k and Decompose reaches level k, element i of
// level k of Decompose(x rotated left by s) (y[i] = x[(i + s) mod n]) is
// A_k[2^k i + s] (D_k likewise): the analysis of shift s reads the phase
// class s mod 2^k of each level. The synthesis step is the mean of the two
// phases' SynthesisStep at that spacing, so running it from level L down to 1
// gives the mean over s = 0 .. 2^L - 1 of each shift's Reconstruct rotated
// back, whatever was done to the details of each phase beforehand.
//
// Numeric contract: plain double arithmetic, not the engine's Extended. Each
// output starts at +0.0 and adds the products in order of t (in synthesis the
// approximation's product, then the detail's), each product and each sum
// rounded to double; the synthesis' halving is folded into its taps, which is
// exact unless a product is subnormal. Results therefore differ from the
// decimated engine's by rounding: a few units of 2^-53 times sum|h| times the
// largest input per level. Results are the same to the last bit on any
// number of threads. Nothing is thrown for a value beyond the double range:
// it is stored as infinity or NaN, and the step returns false when any value
// it stored is not finite, so that the caller decides.

#include <cstddef>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

// One level of analysis at spacing `step` (2^(k-1) for level k): `next`
// becomes A_k and, unless `detail` is null, `*detail` becomes D_k, each of
// the input's length. Returns true when every stored value is finite.
// Throws, outputs untouched, Failure(kInvalidWaveletOrder) for a filter of
// odd or zero length or of more than the engine's kMostFilterTaps taps,
// and Failure(kRangeCheckError) for a step of 0 or an output that is the
// input or the other output.
bool StationaryAnalysisStep(const TVector& approx, const TVector& filter, std::size_t step, TVector& next,
                            TVector* detail);

// One level of synthesis at spacing `step`: `output` becomes A_(k-1), of the
// approximation's length. A null `detail` is taken as zeros throughout and
// never read; otherwise it must have the approximation's length. Returns
// true when every stored value is finite. Throws, output untouched,
// Failure(kInvalidWaveletOrder) as the analysis does and
// Failure(kRangeCheckError) for a step of 0, a detail of another length or an
// output that is one of the inputs.
bool StationarySynthesisStep(const TVector& filter, const TVector& approx, const TVector* detail, std::size_t step,
                             TVector& output);
