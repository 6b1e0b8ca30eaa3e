#include "chart_math/LevelCharts.h"

#include <cmath>

double LevelScale(std::int32_t level)
{
    if (level <= 0)
        return 1.0;
    // 0.7071067811865476 is the double nearest to 1/sqrt(2); ldexp is exact.
    constexpr double kHalfSqrt2 = 0.70710678118654752440;
    return level % 2 == 0 ? std::ldexp(1.0, -(level / 2)) : std::ldexp(kHalfSqrt2, -(level / 2));
}

TChartKeys AnalysisChartKeys(std::int32_t order, std::int32_t level, TLevelComponent component, std::size_t length,
                             bool aligned)
{
    return AnalysisChartKeys(TWaveletFamily::Daubechies, order, level, component, length, aligned);
}

TChartKeys AnalysisChartKeys(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component,
                             std::size_t length, bool aligned)
{
    return AnalysisChartKeys(family, order, level, component, length, aligned, TBoundaryMode::Periodization);
}

TChartKeys AnalysisChartKeys(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component,
                             std::size_t length, bool aligned, TBoundaryMode mode)
{
    if (level == 0)
        return TChartKeys::ByIndex(TLevelPlacement::Unaligned(0, length));
    // Both modes map a stretch of the signal to a level through the same
    // filter delay; only the aligned charts draw their points there.
    const TLevelPlacement placement = TLevelPlacement::Aligned(family, order, level, component, length, mode);
    return aligned ? TChartKeys::ByPosition(placement) : TChartKeys::ByIndex(placement);
}
