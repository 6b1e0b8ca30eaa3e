#pragma once

// What the window draws of a denoising beside the rebuilt signal: the
// thresholds on the detail charts, the levels the choice set to zero, and the
// residual, which shows what was taken out.

#include <cstdint>
#include <string>
#include <vector>

#include "common/TVector.h"
#include "workflow/Denoising.h"

// One detail level's mark after a synthesis with thresholds.
struct TLevelMark {
    // Dropped by the choice, or an infinite threshold took every coefficient.
    bool Zeroed = false;
    // The level's t in units of the unscaled coefficients, drawn as +-t;
    // NaN for no line (a zeroed level).
    double Threshold = 0;
};

// The marks of `levels` detail levels (index k - 1 for level k) for a
// synthesis that used `choice` and `thresholds` (as DetailThresholds gives
// them, NaN for a level not thresholded, which draws no line); none at all
// when the choice thresholds nothing and its rule has no shrinkage of its
// own, so a synthesis without thresholds draws as before.
std::vector<TLevelMark> ThresholdMarks(const TDetailChoice& choice, const std::vector<double>& thresholds,
                                       std::size_t levels);

// signal[i] - rebuilt[i] in double, one rounding each, over the shorter of
// the two. Near the largest doubles a difference may leave the double range:
// it is then an infinity, which the residual chart leaves out of its line.
TVector ResidualOf(const TVector& signal, const TVector& rebuilt);

// What the residual chart says of the samples where the residual overflows
// (is not finite): "" for none, "overflows at 1 sample", "overflows at 3
// samples", "overflows at every sample" when no sample is left to draw.
std::string ResidualOverflowText(const TVector& residual);
