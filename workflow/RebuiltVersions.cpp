#include "workflow/RebuiltVersions.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// A sum of squares as sum(x^2) = Scaled * 2^(2 * Exponent): each term scaled
// by the power of two of the largest |x|, so the terms stay near 1 and the
// sum neither overflows nor loses the small ones to underflow. The sum is
// accumulated in long double (the x87's 64-bit mantissa), like the other sums
// of squares here.
struct TScaledSquares {
    long double Scaled = 0;
    int Exponent = 0;
    bool Infinite = false;  // some term is infinite: so is the sum
};

template <typename Term>
TScaledSquares SumOfSquares(std::size_t count, Term term)
{
    TScaledSquares sum;
    double largest = 0;
    for (std::size_t i = 0; i < count; ++i)
        largest = std::max(largest, std::fabs(term(i)));
    if (std::isinf(largest)) {
        sum.Infinite = true;
        return sum;
    }
    if (largest == 0)
        return sum;
    sum.Exponent = std::ilogb(largest);
    for (std::size_t i = 0; i < count; ++i) {
        const long double x = std::ldexp(static_cast<long double>(term(i)), -sum.Exponent);
        sum.Scaled += x * x;
    }
    return sum;
}

}  // namespace

double RmsDifference(const TVector& a, const TVector& b)
{
    const std::size_t count = std::min(a.size(), b.size());
    const TScaledSquares sum = SumOfSquares(count, [&](std::size_t i) { return a[i] - b[i]; });
    if (sum.Infinite)
        return std::numeric_limits<double>::infinity();
    if (sum.Scaled == 0)
        return 0;
    const long double root = std::sqrt(sum.Scaled / static_cast<long double>(count));
    return static_cast<double>(std::ldexp(root, sum.Exponent));
}

double SignalToNoiseDb(const TVector& reference, const TVector& version)
{
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const std::size_t count = std::min(reference.size(), version.size());
    const TScaledSquares noise = SumOfSquares(count, [&](std::size_t i) { return version[i] - reference[i]; });
    if (noise.Infinite)
        return -kInfinity;
    if (noise.Scaled == 0)
        return kInfinity;
    const TScaledSquares signal = SumOfSquares(count, [&](std::size_t i) { return reference[i]; });
    if (signal.Scaled == 0)
        return -kInfinity;
    // 10 log10(Scaled_s / Scaled_n) + 20 (e_s - e_n) log10(2).
    const long double ratio = std::log10(signal.Scaled / noise.Scaled);
    const long double octaves = static_cast<long double>(signal.Exponent - noise.Exponent);
    return static_cast<double>(10 * ratio + 20 * octaves * std::log10(2.0L));
}

TRebuiltVersions::TRebuiltVersions()
{
    Versions.reserve(kMostVersions);
}

std::optional<std::uint32_t> TRebuiltVersions::Add(TRebuiltVersion version)
{
    // The room for every version, held before anything changes (a copy of
    // the list holds only what it has); the moves below do not fail.
    Versions.reserve(kMostVersions);
    std::optional<std::uint32_t> dropped;
    if (Versions.size() >= kMostVersions) {
        dropped = Versions.front().Number;
        Versions.erase(Versions.begin());
    }
    std::size_t slot = 0;
    while (std::any_of(Versions.begin(), Versions.end(),
                       [slot](const TRebuiltVersion& held) { return held.ColourSlot == slot; }))
        ++slot;
    version.ColourSlot = slot;
    version.Number = NextNumber++;
    Versions.push_back(std::move(version));
    Selected = Versions.size() - 1;
    return dropped;
}

void TRebuiltVersions::Clear()
{
    Versions.clear();
    Selected = 0;
    NextNumber = 1;
}

void TRebuiltVersions::RemoveSelected()
{
    if (Versions.empty())
        return;
    Versions.erase(Versions.begin() + static_cast<std::ptrdiff_t>(Selected));
    Selected = Versions.empty() ? 0 : Versions.size() - 1;
}

void TRebuiltVersions::Select(std::size_t index)
{
    if (index < Versions.size())
        Selected = index;
}

void TRebuiltVersions::SetShown(std::size_t index, bool shown)
{
    if (index < Versions.size())
        Versions[index].Shown = shown;
}

void TRebuiltVersions::Score(const TVector* reference)
{
    for (TRebuiltVersion& version : Versions) {
        if (reference == nullptr)
            version.Score.reset();
        else
            version.Score = TVersionScore{RmsDifference(*version.Rebuilt, *reference),
                                          SignalToNoiseDb(*reference, *version.Rebuilt)};
    }
}

const TRebuiltVersion* TRebuiltVersions::SelectedVersion() const
{
    return Versions.empty() ? nullptr : &Versions[Selected];
}
