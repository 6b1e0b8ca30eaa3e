// The undecimated transform, block by block.
//
// Output j gathers the input at (j + offset of t) mod n for every tap t. The
// outputs go in tiles of kTile: where every tap's run of a tile lies inside
// the signal (all but the few tiles whose runs pass its end), the tile is
// computed kBlock outputs at a time, their sums held across all taps in
// SSE2 registers, two doubles to a register. The other tiles, and the last
// part-tile of a range, take the same sums element by element with the index
// reduced mod n, so every output sees the same operations either way.
#include "wavelet/Stationary.h"

#include <algorithm>
#include <array>
#include <vector>

#include "wavelet/DoublePairs.h"
#include "wavelet/WavInternals.h"

namespace {

constexpr std::size_t kBlock = 8;
constexpr std::size_t kTile = 256;
// The engine's longest filter, of any family.
constexpr std::size_t kMostTaps = kMostFilterTaps;

// A block's sums, in pairs (DoublePairs.h).
constexpr std::size_t kPairs = kBlock / 2;

// Finiteness is tracked without a branch per value: v * 0 is 0 for a finite
// v and NaN otherwise, so a sum of them per lane stays 0 exactly while every
// value stored in that lane is finite.
struct TFiniteness {
    TPair Sums[kPairs] = {};
    void Add(std::size_t i, double v) { Sums[i % kBlock / 2][i % 2] += v * 0.0; }
    bool AllFinite() const
    {
        return std::all_of(Sums, Sums + kPairs, [](TPair sum) { return sum[0] == 0 && sum[1] == 0; });
    }
};

// The taps of one step: one filter (synthesis' detail products aside) or two
// (analysis), each tap's offset already reduced mod n.
struct TTaps {
    std::size_t Count = 0;
    std::array<double, kMostTaps> First{};
    std::array<double, kMostTaps> Second{};
    std::array<std::size_t, kMostTaps> Offsets{};
};

// Where tap t's run starts for the tile at `first`: (first + offset) mod n.
std::size_t RunStart(std::size_t first, std::size_t offset, std::size_t n)
{
    const std::size_t p = first + offset;
    return p >= n ? p - n : p;
}

// The runs of a whole tile at `start`, or false when one of them would pass
// the end of the signal.
bool TileRuns(const TTaps& taps, std::size_t start, std::size_t n, std::array<std::size_t, kMostTaps>& runs)
{
    for (std::size_t t = 0; t < taps.Count; ++t) {
        runs[t] = RunStart(start, taps.Offsets[t], n);
        if (runs[t] + kTile > n)
            return false;
    }
    return true;
}

// kBlock analysis outputs: a[i] = sum_t first[t] x[runs[t] + i], d likewise
// with the second filter (none when d is null).
void AnalyzeBlock(const double* x, const TTaps& taps, const std::size_t* runs, double* a, double* d,
                  TFiniteness& finiteness)
{
    TPair sa[kPairs] = {};
    TPair sd[kPairs] = {};
    for (std::size_t t = 0; t < taps.Count; ++t) {
        const double* xt = x + runs[t];
        const TPair h = Broadcast(taps.First[t]);
        const TPair g = Broadcast(taps.Second[t]);
#pragma GCC unroll 4
        for (std::size_t q = 0; q < kPairs; ++q) {
            const TPair v = LoadPair(xt + 2 * q);
            sa[q] += h * v;
            if (d != nullptr)
                sd[q] += g * v;
        }
    }
    for (std::size_t q = 0; q < kPairs; ++q) {
        StorePair(a + 2 * q, sa[q]);
        finiteness.Sums[q] += sa[q] * 0.0;
        if (d != nullptr) {
            StorePair(d + 2 * q, sd[q]);
            finiteness.Sums[q] += sd[q] * 0.0;
        }
    }
}

// kBlock synthesis outputs: y[i] = sum_t (first[t] A[runs[t] + i] +
// second[t] D[runs[t] + i]), the detail's products left out when D is null.
void SynthesizeBlock(const double* A, const double* D, const TTaps& taps, const std::size_t* runs, double* y,
                     TFiniteness& finiteness)
{
    TPair sy[kPairs] = {};
    for (std::size_t t = 0; t < taps.Count; ++t) {
        const TPair h = Broadcast(taps.First[t]);
        const TPair g = Broadcast(taps.Second[t]);
#pragma GCC unroll 4
        for (std::size_t q = 0; q < kPairs; ++q) {
            sy[q] += h * LoadPair(A + runs[t] + 2 * q);
            if (D != nullptr)
                sy[q] += g * LoadPair(D + runs[t] + 2 * q);
        }
    }
    for (std::size_t q = 0; q < kPairs; ++q) {
        StorePair(y + 2 * q, sy[q]);
        finiteness.Sums[q] += sy[q] * 0.0;
    }
}

// Outputs [first, last) of the analysis; true when all of them are finite.
bool AnalyzeRange(const TVector& x, const TTaps& taps, std::size_t first, std::size_t last, double* next,
                  double* detail)
{
    const std::size_t n = x.size();
    TFiniteness finiteness;
    std::array<std::size_t, kMostTaps> runs{};
    for (std::size_t start = first; start < last; start += kTile) {
        const std::size_t count = std::min(kTile, last - start);
        if (count == kTile && TileRuns(taps, start, n, runs)) {
            for (std::size_t b = 0; b < kTile; b += kBlock) {
                AnalyzeBlock(x.data() + b, taps, runs.data(), next + start + b,
                             detail != nullptr ? detail + start + b : nullptr, finiteness);
            }
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            double a = 0.0;
            double d = 0.0;
            for (std::size_t t = 0; t < taps.Count; ++t) {
                const double v = x[(RunStart(start, taps.Offsets[t], n) + i) % n];
                a += taps.First[t] * v;
                d += taps.Second[t] * v;
            }
            next[start + i] = a;
            finiteness.Add(i, a);
            if (detail != nullptr) {
                detail[start + i] = d;
                finiteness.Add(i, d);
            }
        }
    }
    return finiteness.AllFinite();
}

// Outputs [first, last) of the synthesis, with the halved taps.
bool SynthesizeRange(const TVector& approx, const double* detail, const TTaps& taps, std::size_t first,
                     std::size_t last, double* output)
{
    const std::size_t n = approx.size();
    TFiniteness finiteness;
    std::array<std::size_t, kMostTaps> runs{};
    for (std::size_t start = first; start < last; start += kTile) {
        const std::size_t count = std::min(kTile, last - start);
        if (count == kTile && TileRuns(taps, start, n, runs)) {
            for (std::size_t b = 0; b < kTile; b += kBlock)
                SynthesizeBlock(approx.data() + b, detail != nullptr ? detail + b : nullptr, taps, runs.data(),
                                output + start + b, finiteness);
            continue;
        }
        for (std::size_t i = 0; i < count; ++i) {
            double y = 0.0;
            for (std::size_t t = 0; t < taps.Count; ++t) {
                const std::size_t q = (RunStart(start, taps.Offsets[t], n) + i) % n;
                y += taps.First[t] * approx[q];
                if (detail != nullptr)
                    y += taps.Second[t] * detail[q];
            }
            output[start + i] = y;
            finiteness.Add(i, y);
        }
    }
    return finiteness.AllFinite();
}

// Runs range(first, last) over [0, count) on the engine's threads; true when
// every range reported its outputs finite. ComputeInRanges takes each range's
// answer as `last` when all of its outputs were finite, `first` when one was not.
template <typename TRange>
bool AllRangesFinite(std::size_t count, std::size_t workPerElement, const TRange& range)
{
    return wavelet_detail::ComputeInRanges(count, workPerElement, [&](std::size_t first, std::size_t last) {
               return range(first, last) ? last : first;
           }) == count;
}

// The taps of a step for `filter`: h and its mirror g[t] = (-1)^t h[L-1-t]
// (AnalysisStep's detail filter), each times `scale`, tap t at offset
// step * t forward (analysis) or backward (synthesis), mod n. Throws
// Failure(kInvalidWaveletOrder) for a filter of odd or zero length or longer
// than the engine's longest.
TTaps StepTaps(const TVector& filter, double scale, std::size_t step, bool backward, std::size_t n)
{
    wavelet_detail::CheckFilterLength(filter);
    if (filter.size() > kMostTaps)
        throw Failure(kInvalidWaveletOrder, TFailureKind::InvalidOrder);
    const std::size_t L = filter.size();
    TTaps taps;
    taps.Count = L;
    for (std::size_t t = 0; t < L; ++t) {
        taps.First[t] = filter[t] * scale;
        taps.Second[t] = (t % 2 == 0 ? filter[L - 1 - t] : -filter[L - 1 - t]) * scale;
        const std::size_t ahead = n == 0 ? 0 : step % n * t % n;
        taps.Offsets[t] = backward && ahead != 0 ? n - ahead : ahead;
    }
    return taps;
}

}  // namespace

bool StationaryAnalysisStep(const TVector& approx, const TVector& filter, std::size_t step, TVector& next,
                            TVector* detail)
{
    const std::size_t n = approx.size();
    const TTaps taps = StepTaps(filter, 1.0, step, false, n);
    if (step == 0 || &next == &approx || detail == &approx || detail == &next)
        throw Failure(kRangeCheckError);
    next.resize(n);
    if (detail != nullptr)
        detail->resize(n);
    double* detailData = detail != nullptr ? detail->data() : nullptr;
    return AllRangesFinite(n, 2 * taps.Count, [&](std::size_t first, std::size_t last) {
        return AnalyzeRange(approx, taps, first, last, next.data(), detailData);
    });
}

bool StationarySynthesisStep(const TVector& filter, const TVector& approx, const TVector* detail, std::size_t step,
                             TVector& output)
{
    const std::size_t n = approx.size();
    // The mean of the two phases: halving the taps is exact.
    const TTaps taps = StepTaps(filter, 0.5, step, true, n);
    if (step == 0 || &output == &approx || detail == &output || (detail != nullptr && detail->size() != n))
        throw Failure(kRangeCheckError);
    output.resize(n);
    const double* detailData = detail != nullptr ? detail->data() : nullptr;
    return AllRangesFinite(n, 2 * taps.Count, [&](std::size_t first, std::size_t last) {
        return SynthesizeRange(approx, detailData, taps, first, last, output.data());
    });
}
