#include "workflow/LevelEnergy.h"

namespace {

Extended SumOfSquares(const TVector& values)
{
    Extended sum = 0;
    for (const double v : values)
        sum += Extended{v} * v;
    return sum;
}

}  // namespace

std::int32_t FirstPaddedLevel(std::int32_t signalLength, std::int32_t levels)
{
    std::int64_t inputLength = signalLength;
    for (std::int32_t k = 1; k <= levels; ++k) {
        if (inputLength % 2 != 0)
            return k;
        inputLength /= 2;
    }
    return 0;
}

std::vector<TEnergyShare> EnergyShares(const TVector& signal, const TDecomposition& decomposition)
{
    const Extended total = SumOfSquares(signal);
    const auto share = [total](const TVector& values) {
        return total == 0 ? 0.0 : static_cast<double>(100 * SumOfSquares(values) / total);
    };
    const std::size_t levels = decomposition.Details.size();
    const std::int32_t padded = FirstPaddedLevel(decomposition.SignalLength, static_cast<std::int32_t>(levels));
    const auto paddedFrom = [padded](std::size_t level) {
        return padded > 0 && level >= static_cast<std::size_t>(padded) ? padded : 0;
    };
    std::vector<TEnergyShare> shares;
    shares.reserve(levels + 1);
    // Names built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal + std::to_string.
    const auto name = [](char kind, std::size_t level) { return std::string(1, kind).append(std::to_string(level)); };
    shares.push_back({name('A', levels), share(decomposition.Approximation), padded});
    for (std::size_t k = levels; k >= 1; --k)
        shares.push_back({name('D', k), share(decomposition.Details[k - 1]), paddedFrom(k)});
    return shares;
}
