#include "chart_math/IndexTicks.h"

#include <algorithm>
#include <cmath>

double IndexTickStep(double span, int wantedIntervals)
{
    if (!(span > 0) || !std::isfinite(span) || wantedIntervals < 1)
        return 1.0;
    const double exact = span / wantedIntervals;
    if (exact <= 1.5)
        return 1.0;
    // exact = mantissa * magnitude with the mantissa in [1, 10); the candidate
    // 10 stands for the next power of ten.
    const double magnitude = std::pow(10.0, std::floor(std::log10(exact)));
    const double mantissa = exact / magnitude;
    double nearest = 1.0;
    for (const double candidate : {2.0, 5.0, 10.0})
        if (std::abs(candidate - mantissa) < std::abs(nearest - mantissa))
            nearest = candidate;
    // pow rounds 10^k to the nearest double, exact up to 10^22 and whole
    // beyond; a product above 2^53 is whole as well.
    return std::max(1.0, std::round(nearest * magnitude));
}

int IndexSubTickCount(double step)
{
    if (!(step > 1.5) || !std::isfinite(step))
        return 0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = std::round(step / magnitude);
    if (magnitude < 10)  // steps 2 and 5: a sub-tick at every index
        return static_cast<int>(mantissa) - 1;
    // 10^k in fifths, 2 * 10^k in quarters, 5 * 10^k in fifths.
    return mantissa == 2 ? 3 : 4;
}
