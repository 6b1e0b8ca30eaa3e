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

#include "chart_math/LinePoints.h"
#include "wavelet/WavUtils.h"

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

// The same vectors, taken without a copy, as the charts take a level's
// lines: the approximation's component, and the details' level 1 first.
struct TSharedComponents {
    TSharedVector Approximation;
    std::vector<TSharedVector> Details;  // level 1 first
};
TSharedComponents ShareComponents(TComponents components);
