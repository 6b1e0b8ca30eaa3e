/*
 * Converts between signal positions and coefficient indices through one linear map, stride * index
 * + delay, and its inverse IndexAt. Position and NearestIndex take the wrap into account, while
 * KeyAt and PositionAt stay linear so that a range keeps its order and width. TChartKeys holds a
 * placement and uses its map only where the chart's keys are indices.
 */
#include "chart_math/LevelGeometry.h"

#include <algorithm>
#include <cmath>

TLevelPlacement::TLevelPlacement(std::int32_t level, double delay, std::size_t signalLength, bool wraps)
    : FLevel(level), FStride(std::ldexp(1.0, level)), FDelay(delay), FSignalLength(static_cast<double>(signalLength)),
      FWraps(wraps)
{
}

TLevelPlacement TLevelPlacement::Unaligned(std::int32_t level, std::size_t signalLength)
{
    return TLevelPlacement(level, 0.0, signalLength);
}

TLevelPlacement TLevelPlacement::Aligned(std::int32_t order, std::int32_t level, TLevelComponent component,
                                         std::size_t signalLength)
{
    return Aligned(TWaveletFamily::Daubechies, order, level, component, signalLength);
}

TLevelPlacement TLevelPlacement::Aligned(TWaveletFamily family, std::int32_t order, std::int32_t level,
                                         TLevelComponent component, std::size_t signalLength)
{
    // Without a mode the constructor's default applies, so positions wrap as in Periodization.
    return TLevelPlacement(level, LevelDelay(family, order, level, component), signalLength);
}

TLevelPlacement TLevelPlacement::Aligned(TWaveletFamily family, std::int32_t order, std::int32_t level,
                                         TLevelComponent component, std::size_t signalLength, TBoundaryMode mode)
{
    // Level 0 is the signal itself, in every mode.
    const bool wraps = mode == TBoundaryMode::Periodization || level <= 0;
    return TLevelPlacement(level, LevelDelay(family, order, level, component, mode), signalLength, wraps);
}

double TLevelPlacement::Position(double index) const
{
    return FWraps ? CoefficientPosition(FStride, FDelay, index, FSignalLength) : FStride * index + FDelay;
}

double TLevelPlacement::IndexAt(double position) const
{
    return (position - FDelay) / FStride;
}

std::size_t TLevelPlacement::NearestIndex(double position, std::size_t count) const
{
    if (count == 0)
        return 0;
    const auto last = static_cast<double>(count - 1);
    // The clamp must come before the cast, since converting a negative double to an unsigned type
    // is undefined.
    const auto clampIndex = [&](double index) { return static_cast<std::size_t>(std::clamp(index, 0.0, last)); };
    double index = std::round(IndexAt(position));
    if (FWraps && FSignalLength > 0) {
        // The wrapped positions repeat every signalLength samples: try the
        // copies of `position` one period either side and keep the closest.
        double best = 0;
        double bestDistance = INFINITY;
        // With stride 8, delay 20, length 64 and 8 coefficients, position 12 gives index -1
        // unshifted, which is skipped; shifted by +64 it gives 7 at distance 0, so 7 wins.
        for (const double shift : {-FSignalLength, 0.0, FSignalLength}) {
            const double candidate = std::round(IndexAt(position + shift));
            if (candidate < 0 || candidate > last)
                continue;
            const double distance = std::abs(FStride * candidate + FDelay - (position + shift));
            if (distance < bestDistance) {
                bestDistance = distance;
                best = candidate;
            }
        }
        // If no copy lands on an existing index, the unshifted estimate stands and is clamped to
        // the nearer end.
        if (bestDistance != INFINITY)
            index = best;
    }
    return clampIndex(index);
}

double TChartKeys::KeyAt(double position) const
{
    return KeyedByPosition ? position : FPlacement.IndexAt(position);
}

double TChartKeys::PositionAt(double key) const
{
    // Position would not do here: it folds a key past the signal's end back to the start, so a
    // view crossing that point would lose its width.
    return KeyedByPosition ? key : FPlacement.Stride() * key + FPlacement.Delay();
}

std::size_t TChartKeys::CoefficientAt(double sample, std::size_t count) const
{
    return FPlacement.NearestIndex(sample, count);
}

double TChartKeys::CursorKey(double sample, std::size_t count) const
{
    if (KeyedByPosition || count == 0)
        return sample;
    if (!FPlacement.Wraps())
        return KeyAt(sample);
    const double target = static_cast<double>(CoefficientAt(sample, count));
    const double n = FPlacement.SignalLength();
    // With the same stride 8, delay 20 and length 64, sample 12 has key -1 but is described by
    // coefficient 7; one length later its key is 7, which is returned. The strict comparison keeps
    // the unshifted key on a tie.
    double best = KeyAt(sample);
    for (const double shift : {-n, n}) {
        const double candidate = KeyAt(sample + shift);
        if (std::abs(candidate - target) < std::abs(best - target))
            best = candidate;
    }
    return best;
}
