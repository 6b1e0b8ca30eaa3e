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
    // Names built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal + std::to_string.
    const auto name = [](char kind, std::size_t level) { return std::string(1, kind).append(std::to_string(level)); };
    shares.push_back({name('A', levels), share(decomposition.Approximation)});
    for (std::size_t k = levels; k >= 1; --k)
        shares.push_back({name('D', k), share(decomposition.Details[k - 1])});
    return shares;
}
