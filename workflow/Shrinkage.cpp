#include "workflow/Shrinkage.h"

#include <limits>

#include "common/Failure.h"

// Placeholders: the rules are being built.

void NeighCoeffShrink(TVector&, double, std::size_t)
{
    throw Failure("NeighCoeff is not built yet");
}

std::size_t BlockJsLength(std::size_t)
{
    return 1;
}

void BlockJsShrink(TVector&, double, std::size_t)
{
    throw Failure("BlockJS is not built yet");
}

void EmpiricalBayesShrink(TVector&, double)
{
    throw Failure("Empirical Bayes is not built yet");
}

double EmpiricalBayesThreshold(const TVector&, double)
{
    return std::numeric_limits<double>::quiet_NaN();
}

void WienerShrink(TVector&, const TVector&, double)
{
    throw Failure("Wiener is not built yet");
}
