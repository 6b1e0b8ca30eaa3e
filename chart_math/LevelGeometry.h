#pragma once

// Where the coefficients of each level sit on the signal's time axis, as the
// charts place and key them.
//
// The engine states where coefficient i of level k lies (wavelet/LevelDelay.h):
//
//   position(k, i) = 2^k * i + delay(k), wrapped into [0, n)
//
// with the delays following from the filters alone. The unaligned charts
// place coefficient i at 2^k * i (delay 0); both relations are the same map
// between a signal position and a coefficient, which the zoom and the
// read-out share.
//
// Only the periodized transform wraps: in an extension mode (TBoundaryMode)
// a level has more coefficients than its share of the signal, and the first
// and last of them, which weigh the extension, sit before sample 0 and past
// sample n - 1 (a negative delay), unwrapped.

#include <cstddef>
#include <cstdint>

#include "wavelet/LevelDelay.h"
#include "wavelet/WavUtils.h"

// How the coefficients of one vector of a decomposition map to the signal's
// sample positions. Level 0 (the signal itself, or the approximation of a
// decomposition without levels) has stride 1 and delay 0.
class TLevelPlacement {
public:
    // Unaligned: coefficient i at stride * i.
    static TLevelPlacement Unaligned(std::int32_t level, std::size_t signalLength);
    // Aligned to the centre of energy of the order's Daubechies filters.
    // Throws Failure(kInvalidWaveletOrder) for an order outside 1..10.
    static TLevelPlacement Aligned(std::int32_t order, std::int32_t level, TLevelComponent component,
                                   std::size_t signalLength);
    // The same with the filters of a family's order (FilterFor's failures).
    static TLevelPlacement Aligned(TWaveletFamily family, std::int32_t order, std::int32_t level,
                                   TLevelComponent component, std::size_t signalLength);
    // The same in a boundary mode: LevelDelay(..., mode), and positions that
    // wrap only in Periodization.
    static TLevelPlacement Aligned(TWaveletFamily family, std::int32_t order, std::int32_t level,
                                   TLevelComponent component, std::size_t signalLength, TBoundaryMode mode);

    std::int32_t Level() const { return FLevel; }
    // 2^level, as a double (exact for every level an int can hold below 1024).
    double Stride() const { return FStride; }
    double Delay() const { return FDelay; }
    double SignalLength() const { return FSignalLength; }
    // Whether positions wrap into [0, n): every placement but one of an
    // extension mode's levels.
    bool Wraps() const { return FWraps; }

    // The sample position of coefficient `index`:
    // CoefficientPosition(Stride(), Delay(), index, SignalLength()), not
    // wrapped when the placement does not wrap.
    double Position(double index) const;
    // The inverse without wrapping: the (fractional) coefficient index whose
    // unwrapped position is `position`. A view [a, b] of the signal shows the
    // coefficients from IndexAt(a) to IndexAt(b).
    double IndexAt(double position) const;
    // The coefficient nearest to `position` among `count` coefficients,
    // taking the wrap into account: the index whose wrapped position is
    // closest (circularly) to `position`, or without a wrap the index whose
    // position is closest; 0 when count is 0.
    std::size_t NearestIndex(double position, std::size_t count) const;

private:
    TLevelPlacement(std::int32_t level, double delay, std::size_t signalLength, bool wraps = true);

    std::int32_t FLevel;
    double FStride;
    double FDelay;
    double FSignalLength;
    bool FWraps;
};

// How one chart's X keys relate to the signal's sample positions, for the
// zoom that keeps every chart on the same stretch of the signal and for the
// read-out that follows the pointer across them.
//
// A chart keyed by coefficient index (the signal's chart, and every level
// chart while levels are not aligned) shows coefficient i at key i; the
// stretch of the signal [a, b] is the keys [IndexAt(a), IndexAt(b)] of the
// placement, so a deep level shows the coefficients that describe that
// stretch, not those whose windows start there. A chart keyed by position
// (aligned level charts) draws coefficient i at Position(i): there the keys
// are the positions themselves.
class TChartKeys {
public:
    static TChartKeys ByIndex(const TLevelPlacement& placement) { return TChartKeys(placement, false); }
    static TChartKeys ByPosition(const TLevelPlacement& placement) { return TChartKeys(placement, true); }

    const TLevelPlacement& Placement() const { return FPlacement; }
    bool KeysArePositions() const { return KeyedByPosition; }

    // The key showing the signal position `position`, and back; neither
    // wraps, so a stretch of the signal maps to a stretch of keys.
    double KeyAt(double position) const;
    double PositionAt(double key) const;

    // The coefficient, among `count`, that describes sample `sample`
    // (the one placed nearest to it, across the wrap).
    std::size_t CoefficientAt(double sample, std::size_t count) const;
    // Where a cursor at sample `sample` stands on this chart: the key of
    // `sample` itself, taken one signal length either side where that lies
    // nearer to the coefficient that describes it, so a cursor near the wrap
    // stands by that coefficient rather than off the chart's data. Without a
    // wrap, the key of `sample` (which may lie outside the signal, where an
    // extension mode's first and last coefficients sit).
    double CursorKey(double sample, std::size_t count) const;

private:
    TChartKeys(const TLevelPlacement& placement, bool byPosition) : FPlacement(placement), KeyedByPosition(byPosition)
    {
    }

    TLevelPlacement FPlacement;
    bool KeyedByPosition;
};
