// One level of analysis with periodic extension.
//
// The padded signal e (an odd-length signal gains the mean of its last and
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
#include <algorithm>

#include "wavelet/PairPasses.h"
#include "wavelet/WavInternals.h"

namespace {

using wavelet_detail::IsStorable;

// Elements per tile: a tile's samples and sums (about 8 KB) stay in the
// first-level cache while the passes of all K tap pairs run over it.
constexpr std::size_t kTile = 256;

// Where the windows of the outputs start: output i < unwrapped at
// signal[2i], output i >= unwrapped at tail[2(i - unwrapped)].
struct TWindows {
    const double* Signal;
    const double* Tail;
    std::size_t Unwrapped;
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
        // A tile reads from one of the two sources only.
        const std::size_t end =
            std::min(start + kTile, start < windows.Unwrapped ? std::min(last, windows.Unwrapped) : last);
        const std::size_t tile = end - start;
        const double* x =
            start < windows.Unwrapped ? windows.Signal + 2 * start : windows.Tail + 2 * (start - windows.Unwrapped);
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

    const TWindows windows{signal, tail.data(), unwrapped};
    const std::size_t firstUnstored = ComputeInRanges(half, 2 * L, [&](std::size_t first, std::size_t last) {
        return AnalyzeRange(windows, filter, first, last, approx, detail);
    });
    // After an overflow the elements from the failing one on are 0.0.
    std::fill(approx + firstUnstored, approx + half, 0.0);
    std::fill(detail + firstUnstored, detail + half, 0.0);
    return firstUnstored == half;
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
