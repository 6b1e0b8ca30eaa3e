#include "workflow/Components.h"

#include <algorithm>
#include <string>

TComponents LevelComponents(const TDecomposition& analysis)
{
    const std::size_t levels = analysis.Details.size();
    TComponents components;
    components.Names.push_back("A" + std::to_string(levels));
    components.Signals.emplace_back();
    ReconstructFromApproximation(analysis, components.Signals.back());

    // One record of zeros, of the analysis' shape, takes each level's details
    // in turn.
    TDecomposition single;
    single.Order = analysis.Order;
    single.SignalLength = analysis.SignalLength;
    single.Approximation.assign(analysis.Approximation.size(), 0.0);
    for (const TVector& detail : analysis.Details)
        single.Details.emplace_back(detail.size(), 0.0);
    for (std::size_t k = levels; k >= 1; --k) {
        TVector& slot = single.Details[k - 1];
        std::copy(analysis.Details[k - 1].begin(), analysis.Details[k - 1].end(), slot.begin());
        components.Names.push_back("D" + std::to_string(k));
        components.Signals.emplace_back();
        Reconstruct(single, components.Signals.back());
        std::fill(slot.begin(), slot.end(), 0.0);
    }
    return components;
}
