#include "workflow/Components.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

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
    if (choice.Threshold == TThresholdKind::Off)
        return {};
    // The changed details alone: the approximation's part is never changed,
    // so its copy is not needed.
    TDecomposition kept;
    kept.Order = analysis.Order;
    kept.Family = analysis.Family;
    kept.SignalLength = analysis.SignalLength;
    kept.Approximation.assign(analysis.Approximation.size(), 0.0);
    kept.Details = analysis.Details;
    ChangeDetails(kept, choice);
    TComponents parts;
    AppendDetailComponents(kept, parts);
    return {std::make_move_iterator(parts.Signals.rbegin()), std::make_move_iterator(parts.Signals.rend())};
}

TComponents UndecimatedComponents(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levels,
                                  TBoundaryMode mode)
{
    // Placeholder until the undecimated view is built: the decimated components.
    TDecomposition analysis;
    Decompose(signal, family, order, levels, analysis, mode);
    return LevelComponents(analysis);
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
