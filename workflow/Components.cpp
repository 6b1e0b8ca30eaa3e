#include "workflow/Components.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

#include "wavelet/Stationary.h"
#include "workflow/PhaseClassMeans.h"
#include "workflow/SignalExtension.h"

namespace {

// Appends the component of each detail level of `analysis` to `components`,
// the deepest level first.
void AppendDetailComponents(const TDecomposition& analysis, TComponents& components)
{
    const std::size_t levels = analysis.Details.size();
    // One record of zeros, of the analysis' shape, takes each level's details
    // in turn, the deepest first. The levels above level k rebuild only
    // zeros (+0.0, whatever the taps' signs), so the record for level k ends
    // there: its approximation is level k's zeros, which is what those levels
    // would hand down, and the rebuild is the same to the last bit for the
    // work of levels k .. 1 alone.
    TDecomposition single;
    single.Order = analysis.Order;
    single.Family = analysis.Family;
    single.SignalLength = analysis.SignalLength;
    single.Mode = analysis.Mode;
    for (const TVector& detail : analysis.Details)
        single.Details.emplace_back(detail.size(), 0.0);
    for (std::size_t k = levels; k >= 1; --k) {
        single.Details.resize(k);
        single.Approximation.assign(k == levels ? analysis.Approximation.size() : analysis.Details[k - 1].size(), 0.0);
        TVector& slot = single.Details[k - 1];
        std::copy(analysis.Details[k - 1].begin(), analysis.Details[k - 1].end(), slot.begin());
        components.Names.push_back("D" + std::to_string(k));
        components.Signals.emplace_back();
        Reconstruct(single, components.Signals.back());
    }
}

}  // namespace

TComponents LevelComponents(const TDecomposition& analysis)
{
    TComponents components;
    components.Names.push_back("A" + std::to_string(analysis.Details.size()));
    components.Signals.emplace_back();
    ReconstructFromApproximation(analysis, components.Signals.back());
    AppendDetailComponents(analysis, components);
    return components;
}

std::vector<TVector> KeptDetailComponents(const TDecomposition& analysis, const TDetailChoice& choice)
{
    if (choice.Threshold == TThresholdKind::Off && !HasOwnShrinkage(choice.Rule))
        return {};
    // The changed details alone: the approximation's part is never changed,
    // so its copy is not needed, but for Wiener, whose pilot is made from the
    // record's whole rebuild.
    TDecomposition kept;
    kept.Order = analysis.Order;
    kept.Family = analysis.Family;
    kept.SignalLength = analysis.SignalLength;
    kept.Mode = analysis.Mode;
    if (choice.Rule == TThresholdRule::Wiener)
        kept.Approximation = analysis.Approximation;
    else
        kept.Approximation.assign(analysis.Approximation.size(), 0.0);
    kept.Details = analysis.Details;
    ChangeDetails(kept, choice);
    TComponents parts;
    AppendDetailComponents(kept, parts);
    return {std::make_move_iterator(parts.Signals.rbegin()), std::make_move_iterator(parts.Signals.rend())};
}

namespace {

// The names of a level-L view: A<L>, D<L>, ..., D1.
std::vector<std::string> ComponentNames(std::size_t levels)
{
    std::vector<std::string> names{"A" + std::to_string(levels)};
    for (std::size_t k = levels; k >= 1; --k)
        names.push_back("D" + std::to_string(k));
    return names;
}

// `values` taken through the undecimated synthesis from level k down to the
// signal with every detail zero (S_1 .. S_k of the approximation alone);
// false when a value left the double range.
bool SynthesizeFromLevel(TVector& values, const TVector& h, std::size_t k, TVector& scratch)
{
    for (std::size_t j = k; j >= 1; --j) {
        if (!StationarySynthesisStep(h, values, nullptr, std::size_t{1} << (j - 1), scratch))
            return false;
        std::swap(values, scratch);
    }
    return true;
}

// Level k's detail component P_(k-1) - P_k, formed in the place of
// `above` (P_(k-1), or a copy of the signal for k = 1), which the caller
// needs no longer, so that the 80 MB of a long signal's component are not
// asked of the system (and zeroed by it) once more per level; throws
// Failure(kFloatingPointOverflow) for a difference beyond the double range
// (or one of a value that already was).
TVector DetailComponent(TVector above, const TVector& below)
{
    bool finite = true;
    for (std::size_t i = 0; i < above.size(); ++i) {
        above[i] -= below[i];
        finite &= std::isfinite(above[i]);
    }
    if (!finite)
        throw Failure(kFloatingPointOverflow);
    return above;
}

// The undecimated components of a periodic signal (see the declaration),
// through the approximations' all-shift means: with P_k the mean over the
// shifts of the signal rebuilt from level k's approximation alone (P_0 the
// signal), level k's detail component is P_(k-1) - P_k, since each shift's
// approximation of level k-1 is rebuilt exactly from level k's approximation
// and details, and the approximation's component is P_L. So no level needs
// its details, in analysis or synthesis: the analysis keeps the
// approximations alone, and each P_k is S_1 .. S_k of A_k (k synthesis steps
// without detail products, at half the cost of a full step), formed as soon as
// A_k is, so that the working set is the components made so far and four
// signals. With n = 2^m * odd and m < L, the levels below m are each shift's
// own, through the phase classes' rotations (PhaseClassMeans.h): each class's
// shifts are analysed on, approximations alone, and rebuilt to level m from
// each deeper approximation (RebuildApproximationsOfShift), the means taken
// up from level m by S_1 .. S_m.
TComponents PeriodicUndecimatedComponents(const TVector& signal, TWaveletFamily family, std::int32_t order,
                                          std::size_t levels)
{
    const TVector& h = FilterFor(family, order);
    const std::size_t n = signal.size();
    const std::size_t m = std::min<std::size_t>(levels, static_cast<std::size_t>(std::countr_zero(n)));
    const std::size_t shifts = levels < 63 ? std::min(std::size_t{1} << levels, n) : n;
    TComponents components;
    components.Names = ComponentNames(levels);
    components.Signals.resize(levels + 1);
    const auto detailSlot = [&](std::size_t k) -> TVector& { return components.Signals[1 + levels - k]; };
    const auto overflow = [] { return Failure(kFloatingPointOverflow); };

    TVector approx;    // A_k
    TVector next;      // A_(k+1) as it is made
    TVector scratch;   // the synthesis' other half
    TVector previous;  // P_(k-1); P_0 is the signal itself
    for (std::size_t k = 1; k <= m; ++k) {
        if (!StationaryAnalysisStep(k == 1 ? signal : approx, h, std::size_t{1} << (k - 1), next, nullptr))
            throw overflow();
        std::swap(approx, next);
        TVector rebuilt = approx;
        if (!SynthesizeFromLevel(rebuilt, h, k, scratch))
            throw overflow();
        detailSlot(k) = DetailComponent(k == 1 ? TVector(signal) : std::move(previous), rebuilt);
        previous = std::move(rebuilt);
    }
    next = TVector();
    if (m < levels) {
        // Each shift's analysis of a class goes on level by level,
        // approximations alone in plain double, and each level's
        // approximation is rebuilt to the class's length: about 2 * F * l
        // multiply-adds for two levels.
        const std::size_t deeper = levels - m;
        const std::size_t length = n >> m;
        const std::size_t rotations = shifts >> m;
        const std::size_t work = rotations * 2 * length * h.size();
        std::vector<TVector> means =
            MeanOverPhaseClassRotations(m == 0 ? signal : approx, m, rotations, deeper, work,
                                        [&](std::size_t, const TVector& rotated, std::vector<TVector>& rebuilt) {
                                            RebuildApproximationsOfShift(rotated, h, deeper, rebuilt);
                                        });
        approx = TVector();
        for (std::size_t j = 1; j <= deeper; ++j) {
            TVector rebuilt = std::move(means[j - 1]);
            if (!SynthesizeFromLevel(rebuilt, h, m, scratch))
                throw overflow();
            detailSlot(m + j) = DetailComponent(m + j == 1 ? TVector(signal) : std::move(previous), rebuilt);
            previous = std::move(rebuilt);
        }
    }
    for (const double v : previous)
        if (!std::isfinite(v))
            throw overflow();
    components.Signals.front() = std::move(previous);
    return components;
}

}  // namespace

TComponents UndecimatedComponents(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levels,
                                  TBoundaryMode mode)
{
    const std::size_t n = signal.size();
    // A level count, order or length the decimated analysis refuses is
    // refused as it refuses it; one shift (level 0, or a single sample) is
    // that analysis' own view.
    const bool periodic = mode == TBoundaryMode::Periodization;
    if (levels < 1 || (periodic && n < 2) || DeepestLevel(n, family, order, mode) < levels) {
        TDecomposition analysis;
        Decompose(signal, family, order, levels, analysis, mode);
        return LevelComponents(analysis);
    }
    const auto L = static_cast<std::size_t>(levels);
    if (periodic)
        return PeriodicUndecimatedComponents(signal, family, order, L);
    // The shifts of the signal extended by the mode, as the rebuild's
    // (Denoising.h): a length that 2^L divides, so every level is undecimated.
    const TShiftExtension widths = ShiftExtension(n, FilterFor(family, order).size(), L);
    TComponents components =
        PeriodicUndecimatedComponents(ExtendedSignal(signal, widths.Before, widths.After, mode), family, order, L);
    for (TVector& component : components.Signals) {
        std::copy_n(component.begin() + static_cast<std::ptrdiff_t>(widths.Before), n, component.begin());
        component.resize(n);
        component.shrink_to_fit();
    }
    return components;
}

TSharedComponents ShareComponents(TComponents components)
{
    const auto take = [](TVector& values) { return std::make_shared<const TVector>(std::move(values)); };
    TSharedComponents shared;
    if (components.Signals.empty())
        return shared;
    shared.Approximation = take(components.Signals.front());
    // A<L>, D<L>, ..., D1 as made: the details from the back.
    for (auto level = components.Signals.rbegin(); level + 1 != components.Signals.rend(); ++level)
        shared.Details.push_back(take(*level));
    return shared;
}
