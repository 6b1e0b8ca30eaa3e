#include "LevelEnergy.h"

namespace {

Extended SumOfSquares(const TVector& values)
{
    Extended sum = 0;
    for (const double v : values)
        sum += Extended{v} * v;
    return sum;
}

}  // namespace

std::vector<TEnergyShare> EnergyShares(const TVector& signal, const TDecomposition& decomposition)
{
    const Extended total = SumOfSquares(signal);
    const auto share = [total](const TVector& values) {
        return total == 0 ? 0.0 : static_cast<double>(100 * SumOfSquares(values) / total);
    };
    const std::size_t levels = decomposition.Details.size();
    std::vector<TEnergyShare> shares;
    shares.reserve(levels + 1);
    shares.push_back({"A" + std::to_string(levels), share(decomposition.Approximation)});
    for (std::size_t k = levels; k >= 1; --k)
        shares.push_back({"D" + std::to_string(k), share(decomposition.Details[k - 1])});
    return shares;
}
