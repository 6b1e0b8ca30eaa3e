#include "workflow/LevelEnergy.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace {

// Each vector's sum of squares, formed in index order from 0 like a plain loop,
// so every sum has the bits of that loop. Such a sum is one chain of x87
// additions, each waiting for the one before; two chains side by side keep
// the adder busy twice as often. Lane A walks the vectors from the front,
// lane B from the back, each vector summed whole by the lane that reaches it
// first, so for a signal followed by its coefficients (as many again) the two
// lanes carry about the same load.
std::vector<Extended> SumsOfSquares(const std::vector<const TVector*>& vectors)
{
    std::vector<Extended> sums(vectors.size(), 0);
    struct TLane {
        const double* At = nullptr;
        const double* End = nullptr;
        std::size_t Index = 0;
    };
    std::size_t front = 0;
    std::size_t back = vectors.size();
    // The lane's next vector that has values (an empty one's sum stays 0).
    const auto take = [&](TLane& lane, bool fromFront) {
        while (front < back) {
            const std::size_t k = fromFront ? front++ : --back;
            if (!vectors[k]->empty()) {
                lane = {vectors[k]->data(), vectors[k]->data() + vectors[k]->size(), k};
                return true;
            }
        }
        return false;
    };
    TLane a, b;
    bool haveA = take(a, true);
    bool haveB = take(b, false);
    Extended sumA = 0;
    Extended sumB = 0;
    while (haveA && haveB) {
        const auto n = std::min(a.End - a.At, b.End - b.At);
        for (std::ptrdiff_t i = 0; i < n; ++i) {
            sumA += Extended{a.At[i]} * a.At[i];
            sumB += Extended{b.At[i]} * b.At[i];
        }
        a.At += n;
        b.At += n;
        if (a.At == a.End) {
            sums[a.Index] = sumA;
            sumA = 0;
            haveA = take(a, true);
        }
        if (b.At == b.End) {
            sums[b.Index] = sumB;
            sumB = 0;
            haveB = take(b, false);
        }
    }
    // One lane is left with the rest of its vector; no vector waits besides.
    if (haveB) {
        a = b;
        sumA = sumB;
    }
    if (haveA || haveB) {
        for (const double* v = a.At; v != a.End; ++v)
            sumA += Extended{*v} * *v;
        sums[a.Index] = sumA;
    }
    return sums;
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
    const std::size_t levels = decomposition.Details.size();
    // The signal, then the components in the order of the shares: A<L>, D<L>, ..., D1.
    std::vector<const TVector*> vectors{&signal, &decomposition.Approximation};
    for (std::size_t k = levels; k >= 1; --k)
        vectors.push_back(&decomposition.Details[k - 1]);
    const std::vector<Extended> sums = SumsOfSquares(vectors);
    const Extended total = sums[0];
    const auto share = [total](Extended sum) { return total == 0 ? 0.0 : static_cast<double>(100 * sum / total); };
    const std::int32_t padded = decomposition.Mode == TBoundaryMode::Periodization
                                    ? FirstPaddedLevel(decomposition.SignalLength, static_cast<std::int32_t>(levels))
                                    : 0;
    const auto paddedFrom = [padded](std::size_t level) {
        return padded > 0 && level >= static_cast<std::size_t>(padded) ? padded : 0;
    };
    std::vector<TEnergyShare> shares;
    shares.reserve(levels + 1);
    // Names built by appending: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // a literal + std::to_string.
    const auto name = [](char kind, std::size_t level) { return std::string(1, kind).append(std::to_string(level)); };
    shares.push_back({name('A', levels), share(sums[1]), padded, decomposition.Mode});
    for (std::size_t k = levels; k >= 1; --k)
        shares.push_back({name('D', k), share(sums[levels - k + 2]), paddedFrom(k), decomposition.Mode});
    return shares;
}

TFrequencyBand DetailBand(std::int32_t level, double sampleRate)
{
    // Halving by a power of two is exact in binary.
    const double high = std::ldexp(sampleRate, -level);
    return {std::ldexp(sampleRate, -level - 1), high};
}

TFrequencyBand ApproximationBand(std::int32_t level, double sampleRate)
{
    return {0.0, std::ldexp(sampleRate, -level - 1)};
}
