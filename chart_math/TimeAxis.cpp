#include "chart_math/TimeAxis.h"

#include <cmath>
#include <cstdio>

TTimeUnit TimeUnitFor(double spanSeconds)
{
    if (!(std::isfinite(spanSeconds) && spanSeconds > 0))
        return {"s", 1.0};
    if (spanSeconds < 1e-3)
        return {"\u00b5s", 1e-6};
    if (spanSeconds < 1.0)
        return {"ms", 1e-3};
    if (spanSeconds < 300.0)
        return {"s", 1.0};
    return {"min", 60.0};
}

double TimeTickStep(double spanUnits, int wantedIntervals)
{
    if (!(std::isfinite(spanUnits) && spanUnits > 0) || wantedIntervals < 1)
        return 1.0;
    const double wanted = spanUnits / wantedIntervals;
    const double decade = std::pow(10.0, std::floor(std::log10(wanted)));
    double best = decade;
    for (const double mantissa : {1.0, 2.0, 5.0, 10.0}) {
        const double step = mantissa * decade;
        if (std::fabs(std::log(step / wanted)) < std::fabs(std::log(best / wanted)))
            best = step;
    }
    return best;
}

std::string TimeText(double seconds, TTimeUnit unit, int digits)
{
    double value = seconds / unit.Seconds;
    // Tick positions are multiples of a step formed in samples and divided
    // by the rate: zero may come back as a rounding residue.
    if (std::fabs(value) < 1e-9)
        value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}
