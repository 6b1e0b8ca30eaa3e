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
// evaluation to the last bit.
#include <algorithm>

#include "PairPasses.h"
#include "WavInternals.h"

namespace {

using wavelet_detail::IsStorable;

// Elements per tile: a tile's samples and sums (about 8 KB) stay in the
// first-level cache while the passes of all K tap pairs run over it.
constexpr std::size_t kTile = 256;

// Computes `count` elements tile by tile in local buffers and hands each
// finished tile on: approximation elements to storeApprox(index, values,
// number), with indexes counted from 0 at the first element, and detail
// elements appended to `detail`. No output storage has to be zeroed first.
// On overflow only the elements before the first one beyond the double range
// are handed on and the result is false.
template <typename StoreApprox>
bool Analyse(const double* e, const TVector& filter, std::size_t count, StoreApprox&& storeApprox,
             TVector& detail) {
    const double* h = filter.data();
    const std::size_t L = filter.size();
    const std::size_t K = L / 2;
    double a[kTile];
    double d[kTile];
    for (std::size_t first = 0; first < count; first += kTile) {
        const std::size_t tile = std::min(kTile, count - first);
        std::fill_n(a, tile, 0.0);
        std::fill_n(d, tile, 0.0);
        for (std::size_t j = 0; j < K; ++j) {
            const double taps[4] = {h[2 * j], h[2 * j + 1], h[L - 1 - 2 * j], h[L - 2 - 2 * j]};
            wavelet_detail::AddAnalysisPair(e + 2 * first + 2 * j, taps, a, d, tile);
        }
        std::size_t complete = tile;
        if (!wavelet_detail::AllSettled(a, tile, true) || !wavelet_detail::AllSettled(d, tile, true)) {
            complete = 0;
            while (complete < tile && IsStorable(a[complete]) && IsStorable(d[complete])) {
                ++complete;
            }
        }
        storeApprox(first, a, complete);
        detail.insert(detail.end(), d, d + complete);
        if (complete < tile) {
            return false;
        }
    }
    return true;
}

}  // namespace

void AnalysisStep(const TVector& signal, const TVector& filter, TVector& approx, TVector& detail) {
    const std::size_t n = signal.size();
    const std::size_t L = filter.size();
    wavelet_detail::CheckFilterLength(filter);
    const std::size_t m = n + n % 2;
    if (m < L) {
        throw Failure(kSignalShorterThanFilter);
    }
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

    TVector newDetail;
    newDetail.reserve(half);
    if (&signal == &approx) {
        // Decompose's running approximation: the new one is written over the
        // old one's first half. Element i is stored after the tile holding it
        // has read samples up to 2i + L - 1, and later tiles read only samples
        // from 2(i + 1) on or the tail copy, so no sample is overwritten
        // before its last read; this spares a fresh vector per level.
        double* destination = approx.data();
        std::size_t stored = 0;
        const auto storeAt = [&](std::size_t base) {
            return [&, base](std::size_t index, const double* values, std::size_t number) {
                std::copy_n(values, number, destination + base + index);
                stored = base + index + number;
            };
        };
        const bool storable = Analyse(approx.data(), filter, unwrapped, storeAt(0), newDetail) &&
                              Analyse(tail.data(), filter, half - unwrapped, storeAt(unwrapped), newDetail);
        // After an overflow the elements from the failing one on are 0.0.
        std::fill(destination + stored, destination + half, 0.0);
        approx.resize(half);
        newDetail.resize(half);
        detail = std::move(newDetail);
        if (!storable) {
            throw Failure(kFloatingPointOverflow);
        }
        return;
    }

    // The outputs are replaced only after the signal's last read, so the
    // signal may be the very vector that `detail` refers to.
    TVector newApprox;
    newApprox.reserve(half);
    const auto append = [&newApprox](std::size_t, const double* values, std::size_t number) {
        newApprox.insert(newApprox.end(), values, values + number);
    };
    const bool storable = Analyse(signal.data(), filter, unwrapped, append, newDetail) &&
                          Analyse(tail.data(), filter, half - unwrapped, append, newDetail);
    // After an overflow the elements from the failing one on are 0.0.
    newApprox.resize(half);
    newDetail.resize(half);
    approx = std::move(newApprox);
    detail = std::move(newDetail);
    if (!storable) {
        throw Failure(kFloatingPointOverflow);
    }
}
