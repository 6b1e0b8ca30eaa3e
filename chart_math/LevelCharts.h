#pragma once

// The arithmetic of one level's chart, apart from any drawing: how its values
// are scaled for display and where its points go on the time axis. The
// window's charts and the pictures of wavelet-cli plot take both from here.

#include <cstddef>
#include <cstdint>

#include "chart_math/LevelGeometry.h"

// The display scale of a level: 1 for level 0 or less, otherwise 2^(-level/2)
// rounded once to the nearest double. Even levels give exact powers of two; odd
// levels scale the nearest double to 1/sqrt(2) by a power of two, which is exact
// while the result is a normal number, so it is the nearest double as well.
double LevelScale(std::int32_t level);

// Where the points of a chart of `level` (0 for the signal) go for a signal
// of `length` samples analyzed at `order`: by coefficient index, or at the
// sample positions their filters centre on when `aligned`. Level 0 is
// always by sample index.
TChartKeys AnalysisChartKeys(std::int32_t order, std::int32_t level, TLevelComponent component, std::size_t length,
                             bool aligned);
// The same for an analysis with the filters of a family's order.
TChartKeys AnalysisChartKeys(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component,
                             std::size_t length, bool aligned);
// The same for an analysis in a boundary mode (TLevelPlacement::Aligned's).
TChartKeys AnalysisChartKeys(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component,
                             std::size_t length, bool aligned, TBoundaryMode mode);
