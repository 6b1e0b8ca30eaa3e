// The engine's speed on the Analyze + Synthesize path of the window:
// Decompose at level 9 followed by ReconstructApproximation, on random
// signals of 2^20 and 2^23 samples at orders 2 and 10. Each iteration uses a
// fresh record and output, as the window does.
//
// The engine splits large levels between threads (as many as the process may
// run on); the ...OnOneThread case shows the plain path beside it.
//
// Counter `muladds`: multiply-adds actually performed per second of wall
// time (the analysis does L per padded input sample and level; the
// approximation-only synthesis K per output sample and level). The clock rate
// divided by it gives cycles per multiply-add.
#include <benchmark/benchmark.h>

#include <random>

#include "wavelet/WavInternals.h"

namespace {

constexpr int kLevels = 9;

TVector RandomSignal(std::size_t n)
{
    std::mt19937_64 generator(20240601);
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    TVector signal(n);
    for (double& sample : signal) {
        sample = uniform(generator);
    }
    return signal;
}

double AnalysisMultiplyAdds(std::size_t n, int order)
{
    double count = 0;
    for (int level = 0; level < kLevels; ++level) {
        n += n % 2;
        count += static_cast<double>(n) * 2 * order;
        n /= 2;
    }
    return count;
}

// The synthesis rebuilds as many samples as the analysis read, with half the
// multiply-adds once the details are known to be zero.
double SynthesisMultiplyAdds(std::size_t n, int order)
{
    return AnalysisMultiplyAdds(n, order) / 2;
}

void SetCounters(benchmark::State& state, double multiplyAddsPerIteration)
{
    state.counters["muladds"] =
        benchmark::Counter(multiplyAddsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_DecomposeThenReconstructApproximation(benchmark::State& state)
{
    const TVector signal = RandomSignal(static_cast<std::size_t>(state.range(0)));
    const int order = static_cast<int>(state.range(1));
    for (auto _ : state) {
        TDecomposition record;
        TVector rebuilt;
        Decompose(signal, order, kLevels, record);
        ReconstructApproximation(record, rebuilt);
        benchmark::DoNotOptimize(rebuilt.data());
    }
    SetCounters(state, AnalysisMultiplyAdds(signal.size(), order) + SynthesisMultiplyAdds(signal.size(), order));
}

void BM_DecomposeThenReconstructApproximationOnOneThread(benchmark::State& state)
{
    const wavelet_detail::TThreading machine = wavelet_detail::CurrentThreading();
    wavelet_detail::SetThreading({1, machine.MinWorkPerThread});
    BM_DecomposeThenReconstructApproximation(state);
    wavelet_detail::SetThreading(machine);
}

void BM_Decompose(benchmark::State& state)
{
    const TVector signal = RandomSignal(static_cast<std::size_t>(state.range(0)));
    const int order = static_cast<int>(state.range(1));
    for (auto _ : state) {
        TDecomposition record;
        Decompose(signal, order, kLevels, record);
        benchmark::DoNotOptimize(record.Approximation.data());
    }
    SetCounters(state, AnalysisMultiplyAdds(signal.size(), order));
}

void BM_ReconstructApproximation(benchmark::State& state)
{
    const TVector signal = RandomSignal(static_cast<std::size_t>(state.range(0)));
    const int order = static_cast<int>(state.range(1));
    TDecomposition record;
    Decompose(signal, order, kLevels, record);
    for (auto _ : state) {
        TVector rebuilt;
        ReconstructApproximation(record, rebuilt);
        benchmark::DoNotOptimize(rebuilt.data());
    }
    SetCounters(state, SynthesisMultiplyAdds(signal.size(), order));
}

void Cases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"n", "order"})->Unit(benchmark::kMillisecond)->UseRealTime();
    for (std::int64_t n : {1 << 20, 1 << 23}) {
        for (std::int64_t order : {2, 10}) {
            benchmark->Args({n, order});
        }
    }
}

}  // namespace

BENCHMARK(BM_DecomposeThenReconstructApproximation)->Apply(Cases);
BENCHMARK(BM_DecomposeThenReconstructApproximationOnOneThread)->Apply(Cases);
BENCHMARK(BM_Decompose)->Apply(Cases);
BENCHMARK(BM_ReconstructApproximation)->Apply(Cases);

BENCHMARK_MAIN();
