/*
 * Computes how many samples to add on each side of a signal, throwing wherever a size would
 * overflow.
 */
#include "workflow/SignalExtension.h"

#include <algorithm>

#include "common/Failure.h"

TShiftExtension ShiftExtension(std::size_t length, std::size_t filterLength, std::size_t levels)
{
    if (levels >= 62 || filterLength == 0)
        throw Failure(kRangeCheckError);
    const std::size_t period = std::size_t{1} << levels;
    std::size_t before = 0;
    std::size_t twice = 0;
    std::size_t total = 0;
    std::size_t padded = 0;
    // For 9 samples, 4 taps and 2 levels: before is 3 * 3 = 9, total 27, padded 28, giving {9,
    // 10}.
    if (__builtin_mul_overflow(filterLength - 1, period - 1, &before) || __builtin_mul_overflow(before, 2, &twice) ||
        __builtin_add_overflow(length, twice, &total) ||
        __builtin_add_overflow(total, (period - total % period) % period, &padded))
        throw Failure(kRangeCheckError);
    return {before, before + (padded - total)};
}
