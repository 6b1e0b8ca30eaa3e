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
// approximation-only synthesis K per output sample and level). Counter
// `cycles_per_muladd`: the same against the core clock measured at start-up
// (see CalibratedClockHz).
//
// BM_AnalysisStepInCache and BM_SynthesisStepInCache time the kernels alone:
// one level of 2^14 samples at orders 2 to 10 on one thread, data in the
// second-level cache, outputs reused so that no allocation is timed. They
// count the thread's CPU time, so that a busy machine weighs on them less.
// BM_X87MultiplyAddFloor times the fewest instructions an exact multiply-add
// takes, the bound beneath both.
//
// BM_DecomposeThenReconstructInMode: Decompose at level 9 and the keep-all
// Reconstruct of 10^7 samples at order 10, in periodization (mode 0) and in
// symmetric extension (mode 1), which reads each level through the mirror
// and makes (F - 1) / 2 more coefficients of each kind per level
// (compare_pywt.py times PyWavelets beside it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include <time.h>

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

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// The core's clock in cycles per second, 0 where it cannot be measured.
//
// The machine may have no hardware counters (a virtual machine without a
// PMU), so the clock is measured instead of read: a chain of dependent 64-bit
// register adds runs at exactly one add per cycle on every x86-64 core (the
// add's latency is one cycle; the loop's own decrement and branch run beside
// the chain), and the asm keeps the compiler from folding it. Timing 2^26
// adds on the thread's own CPU time, best of seven runs, gives the rate the
// benchmarks run at, turbo included, to within the machine's noise. Cycles
// per multiply-add are then seconds x Hz / multiply-adds (the console shows
// the inverted rate with a unit "s", which is cycles here).
double CalibratedClockHz()
{
#if defined(__x86_64__)
    constexpr std::uint64_t kRounds = std::uint64_t{1} << 22;
    constexpr double kAddsPerRound = 16;
    double best = 0;
    for (int run = 0; run < 7; ++run) {
        std::uint64_t chain = 0;
        std::uint64_t rounds = kRounds;
        const double start = ThreadSeconds();
        asm volatile("1:\n\t"
                     "addq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\t"
                     "addq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\t"
                     "addq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\t"
                     "addq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\taddq $1, %[chain]\n\t"
                     "decq %[rounds]\n\t"
                     "jnz 1b"
                     : [chain] "+r"(chain), [rounds] "+r"(rounds)
                     :
                     : "cc");
        const double seconds = ThreadSeconds() - start;
        benchmark::DoNotOptimize(chain);
        best = std::max(best, static_cast<double>(kRounds) * kAddsPerRound / seconds);
    }
    return best;
#else
    return 0;
#endif
}

double ClockHz()
{
    static const double hz = CalibratedClockHz();
    return hz;
}

void SetCounters(benchmark::State& state, double multiplyAddsPerIteration)
{
    state.counters["muladds"] =
        benchmark::Counter(multiplyAddsPerIteration, benchmark::Counter::kIsIterationInvariantRate);
    if (ClockHz() > 0) {
        // Inverted rate: seconds / (iterations x multiply-adds / Hz).
        state.counters["cycles_per_muladd"] =
            benchmark::Counter(multiplyAddsPerIteration / ClockHz(),
                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    }
}

// Runs a benchmark body on one thread, then restores the machine's setting.
class TOneThread {
public:
    TOneThread() : Machine(CurrentThreading()) { SetThreading({1, Machine.MinWorkPerThread}); }
    ~TOneThread() { SetThreading(Machine); }
    TOneThread(const TOneThread&) = delete;
    TOneThread& operator=(const TOneThread&) = delete;

private:
    TThreading Machine;
};

constexpr std::size_t kInCacheSamples = std::size_t{1} << 14;

// One analysis level: L multiply-adds per sample.
void BM_AnalysisStepInCache(benchmark::State& state)
{
    const TOneThread oneThread;
    const TVector signal = RandomSignal(kInCacheSamples);
    const TVector& filter = FilterForOrder(static_cast<std::int32_t>(state.range(0)));
    TVector approx(kInCacheSamples / 2);
    TVector detail(kInCacheSamples / 2);
    for (auto _ : state) {
        wavelet_detail::AnalyzeInto(signal.data(), signal.size(), filter, approx.data(), detail.data());
        benchmark::DoNotOptimize(approx.data());
        benchmark::DoNotOptimize(detail.data());
    }
    SetCounters(state, static_cast<double>(kInCacheSamples * filter.size()));
}

// One synthesis level with nonzero details (range(1) == 0) or the
// approximation alone (range(1) == 1): L or K multiply-adds per output sample.
void BM_SynthesisStepInCache(benchmark::State& state)
{
    const TOneThread oneThread;
    const TVector& filter = FilterForOrder(static_cast<std::int32_t>(state.range(0)));
    const bool detailIsZero = state.range(1) != 0;
    const TVector approx = RandomSignal(kInCacheSamples / 2);
    TVector detail = RandomSignal(kInCacheSamples);
    detail.resize(kInCacheSamples / 2);
    if (detailIsZero) {
        std::fill(detail.begin(), detail.end(), 0.0);
    }
    TVector output;
    for (auto _ : state) {
        wavelet_detail::SynthesizeInto(filter, approx, detail, false, detailIsZero, output);
        benchmark::DoNotOptimize(output.data());
    }
    const std::size_t perSample = detailIsZero ? filter.size() / 2 : filter.size();
    SetCounters(state, static_cast<double>(kInCacheSamples * perSample));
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

// Analysis and keep-all synthesis in a mode: 2L multiply-adds per output
// element pair of each level, both ways.
double MultiplyAddsInMode(std::size_t n, std::size_t filterLength, TBoundaryMode mode)
{
    double count = 0;
    for (int level = 0; level < kLevels; ++level) {
        const std::size_t next = LevelLength(n, filterLength, mode);
        count += static_cast<double>(next) * 2 * static_cast<double>(filterLength);
        count += static_cast<double>((n + 1) / 2) * 2 * static_cast<double>(filterLength);
        n = next;
    }
    return count;
}

void BM_DecomposeThenReconstructInMode(benchmark::State& state)
{
    const TVector signal = RandomSignal(static_cast<std::size_t>(state.range(0)));
    const int order = static_cast<int>(state.range(1));
    const TBoundaryMode mode = state.range(2) == 0 ? TBoundaryMode::Periodization : TBoundaryMode::Symmetric;
    for (auto _ : state) {
        TDecomposition record;
        TVector rebuilt;
        Decompose(signal, TWaveletFamily::Daubechies, order, kLevels, record, mode);
        Reconstruct(record, rebuilt);
        benchmark::DoNotOptimize(rebuilt.data());
    }
    SetCounters(state, MultiplyAddsInMode(signal.size(), 2 * static_cast<std::size_t>(order), mode));
}

void BM_DecomposeThenReconstructApproximationOnOneThread(benchmark::State& state)
{
    const TOneThread oneThread;
    BM_DecomposeThenReconstructApproximation(state);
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

// The floor of the kernels on this machine: the fewest x87 instructions an
// exact 80-bit multiply-add takes, with nothing else in the loop. A product
// replaces one of its factors, so the sample held in a register is copied
// first (fld), multiplied by a coefficient from memory (fmul) and added into
// one of six accumulators in turn (faddp), which keeps six addition chains
// in flight, more than the addition's latency needs. Three x87 operations
// per multiply-add; the time per multiply-add is what the unit's issue rate
// allows for them, the bound no ordering of the kernels' work goes below.
void BM_X87MultiplyAddFloor(benchmark::State& state)
{
#if defined(__x86_64__)
    constexpr std::uint64_t kRounds = std::uint64_t{1} << 16;
    constexpr double kMultiplyAddsPerRound = 24;
    static const double coefficient = 0.999999999;
    for (auto _ : state) {
        std::uint64_t rounds = kRounds;
        asm volatile("fldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\tfldz\n\t"
                     "1:\n\t"
                     ".rept 4\n\t"
                     "fld %%st(6)\n\tfmull %[c]\n\tfaddp %%st, %%st(1)\n\t"
                     "fld %%st(6)\n\tfmull %[c]\n\tfaddp %%st, %%st(2)\n\t"
                     "fld %%st(6)\n\tfmull %[c]\n\tfaddp %%st, %%st(3)\n\t"
                     "fld %%st(6)\n\tfmull %[c]\n\tfaddp %%st, %%st(4)\n\t"
                     "fld %%st(6)\n\tfmull %[c]\n\tfaddp %%st, %%st(5)\n\t"
                     "fld %%st(6)\n\tfmull %[c]\n\tfaddp %%st, %%st(6)\n\t"
                     ".endr\n\t"
                     "decq %[rounds]\n\t"
                     "jnz 1b\n\t"
                     "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)\n\t"
                     "fstp %%st(0)\n\tfstp %%st(0)\n\tfstp %%st(0)"
                     : [rounds] "+r"(rounds)
                     : [c] "m"(coefficient)
                     : "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)");
    }
    SetCounters(state, static_cast<double>(kRounds) * kMultiplyAddsPerRound);
#else
    state.SkipWithError("x86-64 only");
#endif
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

void ModeCases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"n", "order", "mode"})->Unit(benchmark::kMillisecond)->UseRealTime();
    for (std::int64_t mode : {0, 1}) {
        benchmark->Args({10'000'000, 10, mode});
    }
}

void InCacheCases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"order"})->Unit(benchmark::kMicrosecond);
    for (std::int64_t order : {2, 4, 6, 8, 10}) {
        benchmark->Args({order});
    }
}

void InCacheSynthesisCases(benchmark::internal::Benchmark* benchmark)
{
    benchmark->ArgNames({"order", "zero_detail"})->Unit(benchmark::kMicrosecond);
    for (std::int64_t zeroDetail : {0, 1}) {
        for (std::int64_t order : {2, 4, 6, 8, 10}) {
            benchmark->Args({order, zeroDetail});
        }
    }
}

}  // namespace

BENCHMARK(BM_AnalysisStepInCache)->Apply(InCacheCases);
BENCHMARK(BM_SynthesisStepInCache)->Apply(InCacheSynthesisCases);
BENCHMARK(BM_X87MultiplyAddFloor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecomposeThenReconstructApproximation)->Apply(Cases);
BENCHMARK(BM_DecomposeThenReconstructApproximationOnOneThread)->Apply(Cases);
BENCHMARK(BM_Decompose)->Apply(Cases);
BENCHMARK(BM_ReconstructApproximation)->Apply(Cases);
BENCHMARK(BM_DecomposeThenReconstructInMode)->Apply(ModeCases);

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::AddCustomContext("calibrated_clock_ghz", std::to_string(ClockHz() / 1e9));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
