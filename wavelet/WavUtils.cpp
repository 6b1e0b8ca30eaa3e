// Placeholder until the engine lands.
#include "WavUtils.h"

namespace {
const std::array<TVector, kMaxWaveletOrder + 1> filterTable{};
}
const std::array<TVector, kMaxWaveletOrder + 1>& WaveletFilters = filterTable;

const TVector& FilterForOrder(std::int32_t) { throw Failure("not implemented"); }
void AnalysisStep(const TVector&, const TVector&, TVector&, TVector&) { throw Failure("not implemented"); }
void SynthesisStep(const TVector&, const TVector&, const TVector&, bool, TVector&) { throw Failure("not implemented"); }
void Decompose(const TVector&, std::int32_t, std::int32_t, TDecomposition&) { throw Failure("not implemented"); }
void Reconstruct(const TDecomposition&, TVector&) { throw Failure("not implemented"); }
void ReconstructApproximation(TDecomposition&, TVector&) { throw Failure("not implemented"); }
