// One level of analysis, with periodic extension or in a boundary mode.
//
// Periodization: the padded signal e (an odd-length signal gains the mean of its last and
// first samples) continues periodically: output i gathers e[2i .. 2i+L-1]
// with the taps of h for the approximation and with the quadrature mirror
// g[k] = (-1)^k h[L-1-k] for the detail. Outputs whose window lies inside the
// signal read it where it is; only the last few, whose window runs past the
// end, read a short copy of the extension, so a step copies about L samples,
// not n.
//
// Rounding: each element starts at +0.0 and, for every tap pair j in turn,
// becomes (x0 * first tap + element) + x1 * second tap, formed in Extended and
// rounded to double once. The elements of a tile are advanced one tap pair
// at a time by the passes of PairPasses.h; each element still sees exactly
// that sequence of operations, so the results match the element-by-element
// evaluation to the last bit, whichever thread computes which range.
//
// An extension mode: e[t] = ext(x)[t - (L - 2)], the mode's extension of the
// m samples, and output i < N = floor((m + L - 1) / 2) gathers e[2i .. 2i+L-1]
// with the same taps and the same rounding. Only the first L/2 - 1 outputs
// and the last few read beyond the signal; they read short copies of the
// extension at either end (about 2L samples each), the others the signal in
// place.
#include <algorithm>

#include "wavelet/PairPasses.h"
#include "wavelet/WavInternals.h"

namespace {

using wavelet_detail::IsStorable;

// Elements per tile: a tile's samples and sums (about 8 KB) stay in the
// first-level cache while the passes of all K tap pairs run over it.
constexpr std::size_t kTile = 256;

// Where the windows of the outputs start: output i < HeadEnd at Head[2i],
// output HeadEnd <= i < Unwrapped at Signal[2(i - HeadEnd)], output
// i >= Unwrapped at Tail[2(i - Unwrapped)].
struct TWindows {
    const double* Head;
    std::size_t HeadEnd;
    const double* Signal;
    std::size_t Unwrapped;
    const double* Tail;
};

// Outputs first .. last-1, written tile by tile straight into approx[i] and
// detail[i]. Returns the first output with a value beyond the double range
// (its elements and the rest of the range are left as computed), `last`
// when there is none.
std::size_t AnalyzeRange(const TWindows& windows, const TVector& filter, std::size_t first, std::size_t last,
                         double* approx, double* detail)
{
    const double* h = filter.data();
    const std::size_t L = filter.size();
    const std::size_t K = L / 2;
    for (std::size_t start = first; start < last;) {
        // A tile reads from one of the three sources only.
        const std::size_t boundary = start < windows.HeadEnd     ? windows.HeadEnd
                                     : start < windows.Unwrapped ? windows.Unwrapped
                                                                 : last;
        const std::size_t end = std::min({start + kTile, last, boundary});
        const std::size_t tile = end - start;
        const double* x = start < windows.HeadEnd     ? windows.Head + 2 * start
                          : start < windows.Unwrapped ? windows.Signal + 2 * (start - windows.HeadEnd)
                                                      : windows.Tail + 2 * (start - windows.Unwrapped);
        double* a = approx + start;
        double* d = detail + start;
        for (std::size_t j = 0; j < K; ++j) {
            const double taps[4] = {h[2 * j], h[2 * j + 1], h[L - 1 - 2 * j], h[L - 2 - 2 * j]};
            if (j == 0) {
                wavelet_detail::StartAnalysisPair(x, taps, a, d, tile);
            } else {
                wavelet_detail::AddAnalysisPair(x + 2 * j, taps, a, d, tile);
            }
        }
        if (!wavelet_detail::AllSettled(a, tile, true) || !wavelet_detail::AllSettled(d, tile, true)) {
            std::size_t i = 0;
            while (IsStorable(a[i]) && IsStorable(d[i])) {
                ++i;
            }
            return start + i;
        }
        start = end;
    }
    return last;
}

}  // namespace

namespace wavelet_detail {

bool AnalyzeInto(const double* signal, std::size_t n, const TVector& filter, double* approx, double* detail)
{
    const std::size_t L = filter.size();
    const std::size_t m = n + n % 2;
    const std::size_t half = m / 2;

    // Outputs 0 .. unwrapped-1 have their whole window inside the signal.
    const std::size_t unwrapped = n >= L ? (n - L) / 2 + 1 : 0;
    // tail[s] = e[2 * unwrapped + s], up to the end of the extension (m + L - 2).
    TVector tail(m + L - 2 - 2 * unwrapped);
    for (std::size_t s = 0; s < tail.size(); ++s) {
        const std::size_t t = 2 * unwrapped + s;
        if (t < n) {
            tail[s] = signal[t];
        } else if (t < m) {
            // Summed in Extended, so two samples near the double limit cannot overflow.
            tail[s] = static_cast<double>((static_cast<Extended>(signal[n - 1]) + signal[0]) / 2);
        } else {
            tail[s] = signal[t - m];
        }
    }

    const TWindows windows{nullptr, 0, signal, unwrapped, tail.data()};
    const std::size_t firstUnstored = ComputeInRanges(half, 2 * L, [&](std::size_t first, std::size_t last) {
        return AnalyzeRange(windows, filter, first, last, approx, detail);
    });
    // After an overflow the elements from the failing one on are 0.0.
    std::fill(approx + firstUnstored, approx + half, 0.0);
    std::fill(detail + firstUnstored, detail + half, 0.0);
    return firstUnstored == half;
}

double ExtendedSample(const double* x, std::size_t m, TBoundaryMode mode, std::int64_t t)
{
    const std::int64_t n = static_cast<std::int64_t>(m);
    if (t >= 0 && t < n) {
        return x[t];
    }
    // t mod period, in [0, period).
    const auto wrap = [t](std::int64_t period) { return ((t % period) + period) % period; };
    switch (mode) {
    case TBoundaryMode::Zero:
        return 0.0;
    case TBoundaryMode::Periodic:
    case TBoundaryMode::Periodization:  // an even-length level's periodic continuation
        return x[wrap(n)];
    case TBoundaryMode::Symmetric: {
        const std::int64_t r = wrap(2 * n);
        return r < n ? x[r] : x[2 * n - 1 - r];
    }
    case TBoundaryMode::Antisymmetric: {
        const std::int64_t r = wrap(2 * n);
        return r < n ? x[r] : -x[2 * n - 1 - r];
    }
    case TBoundaryMode::Constant:
        break;
    case TBoundaryMode::Reflect:
        if (n > 1) {
            const std::int64_t r = wrap(2 * n - 2);
            return r < n ? x[r] : x[2 * n - 2 - r];
        }
        break;
    case TBoundaryMode::Smooth:
        if (n > 1) {
            // The line through the two edge samples, in Extended and rounded once.
            if (t < 0) {
                return static_cast<double>(x[0] + static_cast<Extended>(t) * (static_cast<Extended>(x[1]) - x[0]));
            }
            return static_cast<double>(x[n - 1] + static_cast<Extended>(t - (n - 1)) *
                                                      (static_cast<Extended>(x[n - 1]) - x[n - 2]));
        }
        break;
    case TBoundaryMode::Antireflect:
        if (n > 1) {
            // Mirrored about the edge sample's value at either end, again and
            // again: one round trip (2P samples, P = m - 1) climbs by twice
            // the rise from the first sample to the last.
            const std::int64_t P = n - 1;
            const std::int64_t r = wrap(2 * P);
            const std::int64_t q = (t - r) / (2 * P);
            const Extended within =
                r <= P ? static_cast<Extended>(x[r]) : 2 * static_cast<Extended>(x[P]) - x[2 * P - r];
            return static_cast<double>(within + 2 * static_cast<Extended>(q) * (static_cast<Extended>(x[P]) - x[0]));
        }
        break;
    }
    // Constant, and the modes that need two samples for anything else: the
    // edge sample repeated.
    return t < 0 ? x[0] : x[n - 1];
}

bool AnalyzeExtendedInto(const double* signal, std::size_t n, const TVector& filter, TBoundaryMode mode, double* approx,
                         double* detail)
{
    const std::size_t L = filter.size();
    const std::size_t K = L / 2;
    const std::size_t count = LevelLength(n, L, mode);
    // e[t] = ext(signal)[t - (L - 2)] for t = 0 .. 2 count + L - 3.
    const auto extension = [&](std::size_t from, std::size_t to) {
        TVector e(to - from);
        for (std::size_t t = from; t < to; ++t) {
            e[t - from] =
                ExtendedSample(signal, n, mode, static_cast<std::int64_t>(t) - static_cast<std::int64_t>(L - 2));
        }
        return e;
    };
    // Outputs K-1 .. n/2 - 1 read the signal alone: e[2i] is signal[2i - (L - 2)].
    const bool readsInPlace = n / 2 > K - 1;
    const std::size_t headEnd = readsInPlace ? K - 1 : count;
    const std::size_t unwrapped = readsInPlace ? n / 2 : count;
    const TVector head = extension(0, 2 * headEnd + L - 2);
    const TVector tail = extension(2 * unwrapped, 2 * count + L - 2);

    const TWindows windows{head.data(), headEnd, signal, unwrapped, tail.data()};
    const std::size_t firstUnstored = ComputeInRanges(count, 2 * L, [&](std::size_t first, std::size_t last) {
        return AnalyzeRange(windows, filter, first, last, approx, detail);
    });
    std::fill(approx + firstUnstored, approx + count, 0.0);
    std::fill(detail + firstUnstored, detail + count, 0.0);
    return firstUnstored == count;
}

}  // namespace wavelet_detail

void AnalysisStep(const TVector& signal, const TVector& filter, TVector& approx, TVector& detail)
{
    wavelet_detail::CheckFilterLength(filter);
    const std::size_t n = signal.size();
    const std::size_t m = n + n % 2;
    if (!SplitsWithFilter(n, filter.size())) {
        throw Failure(kSignalShorterThanFilter, TFailureKind::SignalTooShort);
    }
    // Built apart and handed over once the signal has been read in full: the
    // signal may be the very vector that `approx` or `detail` refers to.
    TVector newApprox(m / 2);
    TVector newDetail(m / 2);
    const bool storable = wavelet_detail::AnalyzeInto(signal.data(), n, filter, newApprox.data(), newDetail.data());
    approx = std::move(newApprox);
    detail = std::move(newDetail);
    if (!storable) {
        throw Failure(kFloatingPointOverflow);
    }
}

TVector ExtendedSignal(const TVector& signal, std::size_t before, std::size_t after, TBoundaryMode mode)
{
    TVector extended(before + signal.size() + after, 0.0);
    if (signal.empty())
        return extended;
    const auto first = -static_cast<std::int64_t>(before);
    for (std::size_t i = 0; i < extended.size(); ++i)
        extended[i] =
            wavelet_detail::ExtendedSample(signal.data(), signal.size(), mode, first + static_cast<std::int64_t>(i));
    return extended;
}
