#include "workflow/SignalExtension.h"

#include <algorithm>

#include "common/Failure.h"

namespace {

// numpy's reflection of both ends, chunk by chunk, in place: `e` holds the
// signal at [left, e.size() - right) and the rest is filled. Even: plain
// mirroring (about the end sample itself when `withEdge` is false, between it
// and its copy when true); odd: about the end sample's value.
void ReflectBothEnds(TVector& e, std::size_t left, std::size_t right, bool withEdge, bool odd)
{
    const std::size_t size = e.size();
    while (left > 0 || right > 0) {
        // The part filled so far, less the end sample when it is the mirror's axis.
        const std::size_t old = size - left - right - (withEdge ? 0 : 1);
        const std::size_t edgeOffset = withEdge ? 1 : 0;
        if (left > 0) {
            const std::size_t chunk = std::min(old, left);
            const double edge = e[left];
            // The chunk mirrors e[left - edgeOffset + 1 .. left - edgeOffset + chunk].
            for (std::size_t j = 1; j <= chunk; ++j) {
                const double v = e[left - edgeOffset + j];
                e[left - j] = odd ? 2 * edge - v : v;
            }
            left -= chunk;
        }
        if (right > 0) {
            const std::size_t chunk = std::min(old, right);
            const std::size_t last = size - right - 1;  // the current right end
            const double edge = e[last];
            for (std::size_t j = 1; j <= chunk; ++j) {
                const double v = e[last + edgeOffset - j];
                e[last + j] = odd ? 2 * edge - v : v;
            }
            right -= chunk;
        }
    }
}

}  // namespace

TVector ExtendedByMode(const TVector& signal, std::size_t before, std::size_t after, TBoundaryMode mode)
{
    const std::size_t n = signal.size();
    TVector e(before + n + after, 0.0);
    if (n == 0)
        return e;
    std::copy(signal.begin(), signal.end(), e.begin() + static_cast<std::ptrdiff_t>(before));
    const double first = signal.front();
    const double last = signal.back();
    const bool single = n == 1;
    switch (mode) {
    case TBoundaryMode::Zero:
        break;
    case TBoundaryMode::Constant:
        std::fill(e.begin(), e.begin() + static_cast<std::ptrdiff_t>(before), first);
        std::fill(e.end() - static_cast<std::ptrdiff_t>(after), e.end(), last);
        break;
    case TBoundaryMode::Periodic:
    case TBoundaryMode::Periodization:
        for (std::size_t j = 1; j <= before; ++j)
            e[before - j] = signal[(n - j % n) % n];
        for (std::size_t j = 0; j < after; ++j)
            e[before + n + j] = signal[j % n];
        break;
    case TBoundaryMode::Smooth: {
        const double leftSlope = single ? 0.0 : first - signal[1];
        const double rightSlope = single ? 0.0 : last - signal[n - 2];
        for (std::size_t k = 1; k <= before; ++k)
            e[before - k] = first + static_cast<double>(k) * leftSlope;
        for (std::size_t k = 1; k <= after; ++k)
            e[before + n - 1 + k] = last + static_cast<double>(k) * rightSlope;
        break;
    }
    case TBoundaryMode::Symmetric:
    case TBoundaryMode::Reflect:
    case TBoundaryMode::Antireflect:
    case TBoundaryMode::Antisymmetric:
        if (single) {
            std::fill(e.begin(), e.end(), first);
        } else {
            ReflectBothEnds(e, before, after, mode != TBoundaryMode::Reflect && mode != TBoundaryMode::Antireflect,
                            mode == TBoundaryMode::Antireflect);
        }
        if (mode == TBoundaryMode::Antisymmetric) {
            // Copy q of the signal (q = floor((i - before) / n), 0 the signal) changes sign when q is odd.
            for (std::size_t i = 0; i < e.size(); ++i) {
                const bool beforeSignal = i < before;
                const std::size_t distance = beforeSignal ? before - i - 1 : i - before;
                const std::size_t copy = distance / n + (beforeSignal ? 1 : 0);
                if (copy % 2 == 1)
                    e[i] = -e[i];
            }
        }
        break;
    }
    return e;
}

TShiftExtension ShiftExtension(std::size_t length, std::size_t filterLength, std::size_t levels)
{
    if (levels >= 62 || filterLength == 0)
        throw Failure(kRangeCheckError);
    const std::size_t period = std::size_t{1} << levels;
    std::size_t before = 0;
    std::size_t twice = 0;
    std::size_t total = 0;
    std::size_t padded = 0;
    if (__builtin_mul_overflow(filterLength - 1, period - 1, &before) || __builtin_mul_overflow(before, 2, &twice) ||
        __builtin_add_overflow(length, twice, &total) ||
        __builtin_add_overflow(total, (period - total % period) % period, &padded))
        throw Failure(kRangeCheckError);
    return {before, before + (padded - total)};
}
