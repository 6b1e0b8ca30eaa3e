#pragma once

// The multiresolution view of an analysis: each component as a signal of the
// signal's length, so that a level's contribution reads at the samples it
// shapes, and the components add up to the signal.
//
// The component of the approximation is the rebuild from the approximation
// alone (ReconstructApproximation's signal); the component of detail level k
// is Reconstruct of the analysis with the approximation and every other
// level's details set to +0.0. Each is what the engine's rebuild of that
// record gives, bit for bit. The synthesis is linear, so the components add
// up to Reconstruct of the whole analysis, and so to the signal, within the
// engine's rounding: one rounding per level and sample in each component.

#include <cstdint>
#include <string>
#include <vector>

#include "common/SharedVector.h"
#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"

struct TComponents {
    // "A<L>", "D<L>", ..., "D1", in the order of Signals.
    std::vector<std::string> Names;
    // One per name, each of the analysed signal's length.
    std::vector<TVector> Signals;
};

// The components of `analysis` in the order A<L>, D<L>, ..., D1; an analysis
// of level 0 has the approximation alone, which is the signal. Fails as the
// rebuild of the analysis would.
TComponents LevelComponents(const TDecomposition& analysis);

// The undecimated (shift-invariant) components of `signal` analysed at
// `levels` levels: each level's component is the mean of that level's
// component (as LevelComponents makes it) over every distinct shift of the
// signal, 2^levels of them (all n rotations when n < 2^levels), each shift's
// component rotated back, computed through the undecimated transform
// (wavelet/Stationary.h) as the all-shift rebuild is (Denoising.h, "All
// shifts"). Same names and order as LevelComponents. In plain double
// arithmetic, within 1e-12 of max |x| of that mean (about 1e-15 seen), and:
//  - they add up to the signal within the same bound;
//  - zero phase: a feature stays where it is in every one of them (an
//    impulse's component is largest at the impulse, and symmetric about it
//    where 2^levels divides n; a level that pads an odd length leaves it a
//    little off symmetric);
//  - rotating the signal rotates each of them within the same bound where the
//    set of shifts is closed under rotation: n a multiple of 2^levels, or n <
//    2^levels. Other lengths take the first 2^levels of n rotations, so a
//    rotation changes which shifts are averaged.
// Level 0, or a single sample, has one shift: LevelComponents of the
// analysis. In an extension mode the shifts are those of the signal extended
// by the mode (see RebuildSignal), and the means are cropped back to the
// signal. Fails as Decompose does for a level count, order or length it
// refuses, and with Failure(kFloatingPointOverflow) for a value beyond the
// double range on the way.
TComponents UndecimatedComponents(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levels,
                                  TBoundaryMode mode = TBoundaryMode::Periodization);

// The same vectors, taken without a copy, as the charts take a level's
// lines: the approximation's component, and the details' level 1 first.
struct TSharedComponents {
    TSharedVector Approximation;
    std::vector<TSharedVector> Details;  // level 1 first
};
TSharedComponents ShareComponents(TComponents components);

// The part of each detail level's component that a synthesis with `choice`
// keeps (level 1 first, each of the signal's length): the component of the
// level's details as the choice leaves them in `analysis` (ChangeDetails:
// thresholded where it thresholds, zeros where it drops the level), the
// rebuild of the record that holds those details alone. With one shift the
// approximation's component and these parts add up to the rebuilt signal, as
// the components add up to the signal.
//
// With several shifts the rebuilt signal is a mean over shifted analyses that
// no chart shows; the parts stay those of `analysis` itself (shift 0), the
// one whose coefficients the charts draw and whose thresholds the synthesis
// reports and the detail charts mark, so a part reads against its own
// coefficients and thresholds. Their sum is then the unshifted record's
// rebuild, not the mean.
//
// None (empty) when the choice thresholds nothing and its rule has no
// shrinkage of its own: a level is then kept whole or dropped whole, which
// its chart already says. Fails as
// DetailThresholds and the rebuild would.
std::vector<TVector> KeptDetailComponents(const TDecomposition& analysis, const TDetailChoice& choice);
