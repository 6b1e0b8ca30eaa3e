/*
 * Prepares what the charts show of a denoising: a mark per detail level, the difference of two
 * signals, and a caption counting its samples that are not finite.
 */
#include "workflow/DenoiserView.h"

#include <algorithm>
#include <cmath>

std::vector<TLevelMark> ThresholdMarks(const TDetailChoice& choice, const std::vector<double>& thresholds,
                                       std::size_t levels)
{
    std::vector<TLevelMark> marks;
    if (choice.Threshold == TThresholdKind::Off && !HasOwnShrinkage(choice.Rule))
        return marks;
    marks.resize(levels);
    for (std::size_t k = 1; k <= levels; ++k) {
        const double t = k - 1 < thresholds.size() ? thresholds[k - 1] : NAN;
        TLevelMark& mark = marks[k - 1];
        mark.Zeroed = !choice.KeepsLevel(k) || std::isinf(t);
        // A NaN t on a kept level, as NeighCoeff gives, leaves Zeroed false and draws no line, so
        // the two fields together tell "kept without a threshold" from "zeroed".
        mark.Threshold = !mark.Zeroed && std::isfinite(t) ? t : NAN;
    }
    return marks;
}

TVector ResidualOf(const TVector& signal, const TVector& rebuilt)
{
    const std::size_t count = std::min(signal.size(), rebuilt.size());
    TVector residual(count);
    for (std::size_t i = 0; i < count; ++i)
        residual[i] = signal[i] - rebuilt[i];
    return residual;
}

std::string ResidualOverflowText(const TVector& residual)
{
    const auto overflowing = static_cast<std::size_t>(
        std::count_if(residual.begin(), residual.end(), [](double value) { return !std::isfinite(value); }));
    // Tested before the size comparison, so an empty residual gives no text instead of "every
    // sample".
    if (overflowing == 0)
        return {};
    if (overflowing == residual.size())
        return "overflows at every sample";
    return "overflows at " + std::to_string(overflowing) + (overflowing == 1 ? " sample" : " samples");
}
