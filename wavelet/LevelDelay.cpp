#include "wavelet/LevelDelay.h"

double CentreOfEnergy(const TVector& taps)
{
    Extended weighted = 0;
    Extended energy = 0;
    for (std::size_t j = 0; j < taps.size(); ++j) {
        const Extended square = Extended{taps[j]} * taps[j];
        weighted += static_cast<Extended>(j) * square;
        energy += square;
    }
    return energy == 0 ? 0.0 : static_cast<double>(weighted / energy);
}

TVector HighPassTaps(const TVector& lowPass)
{
    const std::size_t L = lowPass.size();
    TVector g(L);
    for (std::size_t j = 0; j < L; ++j)
        g[j] = (j % 2 == 0 ? 1 : -1) * lowPass[L - 1 - j];
    return g;
}

double LevelDelay(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component)
{
    const TVector& h = FilterFor(family, order);
    if (level <= 0)
        return 0;
    const double ch = CentreOfEnergy(h);
    const double half = std::ldexp(1.0, level - 1);
    return component == TLevelComponent::Details ? ch * (half - 1) + CentreOfEnergy(HighPassTaps(h)) * half
                                                 : ch * (2 * half - 1);
}

double LevelDelay(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component,
                  TBoundaryMode mode)
{
    const double periodic = LevelDelay(family, order, level, component);
    if (mode == TBoundaryMode::Periodization || level <= 0)
        return periodic;
    const double F = static_cast<double>(FilterFor(family, order).size());
    return periodic - (F - 2) * (std::ldexp(1.0, level) - 1);
}
