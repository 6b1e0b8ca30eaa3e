// The undecimated transform, tile by tile.
//
// A tile of kTile outputs keeps its sums in local arrays (in the first-level
// cache) while every tap adds its products: the products of tap t read the
// input from (first output + offset of t) mod n on, one contiguous run unless
// the run passes the end of the signal. Whole tiles with a contiguous run go
// through loops of a fixed length over restrict-qualified pointers, which
// g++ -O2 turns into vector instructions; the few runs that wrap, and the
// last part-tile of a range, take the same sums element by element with the
// index reduced mod n, so every output sees the same operations either way.
#include "wavelet/Stationary.h"

#include <algorithm>
#include <vector>

#include "wavelet/WavInternals.h"

namespace {

constexpr std::size_t kTile = 256;

// acc[i] += c * x[i] over one tile.
void AddProducts(double c, const double* __restrict x, double* __restrict acc)
{
    for (std::size_t i = 0; i < kTile; ++i)
        acc[i] += c * x[i];
}

// a[i] += ca * x[i] and d[i] += cd * x[i] over one tile: the analysis' two
// filters read each sample once.
void AddProductPairs(double ca, double cd, const double* __restrict x, double* __restrict a, double* __restrict d)
{
    for (std::size_t i = 0; i < kTile; ++i) {
        a[i] += ca * x[i];
        d[i] += cd * x[i];
    }
}

// Finiteness is tracked without a branch per value: v * 0 is 0 for a finite
// v and NaN otherwise, so a sum of them per position stays 0 exactly while
// every value stored there is finite.
struct TFiniteness {
    alignas(64) double Sums[kTile] = {};
    bool AllFinite() const
    {
        return std::all_of(Sums, Sums + kTile, [](double sum) { return sum == 0; });
    }
};

// to[i] = from[i] over one tile, adding from[i] * 0 to the finiteness sums.
void StoreTile(const double* __restrict from, double* __restrict to, double* __restrict finiteness)
{
    for (std::size_t i = 0; i < kTile; ++i) {
        to[i] = from[i];
        finiteness[i] += from[i] * 0.0;
    }
}

// The same for the first `count` values of a part-tile.
void StorePart(const double* from, std::size_t count, double* to, TFiniteness& finiteness)
{
    if (count == kTile) {
        StoreTile(from, to, finiteness.Sums);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        to[i] = from[i];
        finiteness.Sums[i] += from[i] * 0.0;
    }
}

// The detail filter of AnalysisStep: g[t] = (-1)^t h[L-1-t].
TVector MirrorFilter(const TVector& h)
{
    const std::size_t L = h.size();
    TVector g(L);
    for (std::size_t t = 0; t < L; ++t)
        g[t] = t % 2 == 0 ? h[L - 1 - t] : -h[L - 1 - t];
    return g;
}

// Where tap t's run starts for the tile at `first`: (first + offsets[t]) mod n,
// the offsets already reduced mod n.
std::size_t RunStart(std::size_t first, std::size_t offset, std::size_t n)
{
    const std::size_t p = first + offset;
    return p >= n ? p - n : p;
}

// Outputs [first, last) of the analysis; true when all of them are finite.
bool AnalyzeRange(const TVector& x, const TVector& h, const TVector& g, const std::vector<std::size_t>& offsets,
                  std::size_t first, std::size_t last, double* next, double* detail)
{
    const std::size_t n = x.size();
    const std::size_t L = h.size();
    TFiniteness finiteness;
    alignas(64) double a[kTile];
    alignas(64) double d[kTile];
    for (std::size_t start = first; start < last; start += kTile) {
        const std::size_t count = std::min(kTile, last - start);
        std::fill(a, a + kTile, 0.0);
        std::fill(d, d + kTile, 0.0);
        for (std::size_t t = 0; t < L; ++t) {
            const std::size_t p = RunStart(start, offsets[t], n);
            if (count == kTile && p + kTile <= n) {
                if (detail != nullptr)
                    AddProductPairs(h[t], g[t], x.data() + p, a, d);
                else
                    AddProducts(h[t], x.data() + p, a);
                continue;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const double v = x[(p + i) % n];
                a[i] += h[t] * v;
                d[i] += g[t] * v;
            }
        }
        StorePart(a, count, next + start, finiteness);
        if (detail != nullptr)
            StorePart(d, count, detail + start, finiteness);
    }
    return finiteness.AllFinite();
}

// Outputs [first, last) of the synthesis, with the halved taps.
bool SynthesizeRange(const TVector& approx, const double* detail, const TVector& h, const TVector& g,
                     const std::vector<std::size_t>& offsets, std::size_t first, std::size_t last, double* output)
{
    const std::size_t n = approx.size();
    const std::size_t L = h.size();
    TFiniteness finiteness;
    alignas(64) double y[kTile];
    for (std::size_t start = first; start < last; start += kTile) {
        const std::size_t count = std::min(kTile, last - start);
        std::fill(y, y + kTile, 0.0);
        for (std::size_t t = 0; t < L; ++t) {
            const std::size_t p = RunStart(start, offsets[t], n);
            if (count == kTile && p + kTile <= n) {
                AddProducts(h[t], approx.data() + p, y);
                if (detail != nullptr)
                    AddProducts(g[t], detail + p, y);
                continue;
            }
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t q = (p + i) % n;
                y[i] += h[t] * approx[q];
                if (detail != nullptr)
                    y[i] += g[t] * detail[q];
            }
        }
        StorePart(y, count, output + start, finiteness);
    }
    return finiteness.AllFinite();
}

// The ranges' results as ComputeInRanges wants them: `last` when every
// output was finite, `first` when one was not.
template <typename TRange>
bool AllRangesFinite(std::size_t count, std::size_t workPerElement, const TRange& range)
{
    return wavelet_detail::ComputeInRanges(count, workPerElement, [&](std::size_t first, std::size_t last) {
               return range(first, last) ? last : first;
           }) == count;
}

}  // namespace

bool StationaryAnalysisStep(const TVector& approx, const TVector& filter, std::size_t step, TVector& next,
                            TVector* detail)
{
    wavelet_detail::CheckFilterLength(filter);
    if (step == 0 || &next == &approx || detail == &approx || detail == &next)
        throw Failure(kRangeCheckError);
    const std::size_t n = approx.size();
    next.resize(n);
    if (detail != nullptr)
        detail->resize(n);
    if (n == 0)
        return true;
    const TVector g = MirrorFilter(filter);
    // Tap t reads step * t samples ahead.
    std::vector<std::size_t> offsets(filter.size());
    for (std::size_t t = 0; t < offsets.size(); ++t)
        offsets[t] = step % n * t % n;
    double* detailData = detail != nullptr ? detail->data() : nullptr;
    return AllRangesFinite(n, 2 * filter.size(), [&](std::size_t first, std::size_t last) {
        return AnalyzeRange(approx, filter, g, offsets, first, last, next.data(), detailData);
    });
}

bool StationarySynthesisStep(const TVector& filter, const TVector& approx, const TVector* detail, std::size_t step,
                             TVector& output)
{
    wavelet_detail::CheckFilterLength(filter);
    if (step == 0 || &output == &approx || detail == &output || (detail != nullptr && detail->size() != approx.size()))
        throw Failure(kRangeCheckError);
    const std::size_t n = approx.size();
    output.resize(n);
    if (n == 0)
        return true;
    // The mean of the two phases: halving the taps is exact.
    TVector h = filter;
    TVector g = MirrorFilter(filter);
    for (std::size_t t = 0; t < h.size(); ++t) {
        h[t] /= 2;
        g[t] /= 2;
    }
    // Tap t reads step * t samples behind: n - (step * t mod n) ahead.
    std::vector<std::size_t> offsets(filter.size());
    for (std::size_t t = 0; t < offsets.size(); ++t)
        offsets[t] = (n - step % n * t % n) % n;
    const double* detailData = detail != nullptr ? detail->data() : nullptr;
    return AllRangesFinite(n, 2 * filter.size(), [&](std::size_t first, std::size_t last) {
        return SynthesizeRange(approx, detailData, h, g, offsets, first, last, output.data());
    });
}
