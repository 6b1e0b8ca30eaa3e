#include "workflow/PhaseClassMeans.h"

#include <algorithm>

#include "common/Failure.h"
#include "wavelet/DoublePairs.h"
#include "wavelet/Threads.h"
#include "wavelet/WavUtils.h"

std::vector<TVector> MeanOverPhaseClassRotations(const TVector& values, std::size_t m, std::size_t rotations,
                                                 std::size_t outputs, std::size_t workPerClass,
                                                 const TPhaseClassAnalysis& analyse)
{
    return MeanOverPhaseClassRotations(values, m, rotations, outputs, workPerClass,
                                       [&analyse](std::size_t c, std::size_t, const TVector& rotated,
                                                  std::vector<TVector>& results) { analyse(c, rotated, results); });
}

std::vector<TVector> MeanOverPhaseClassRotations(const TVector& values, std::size_t m, std::size_t rotations,
                                                 std::size_t outputs, std::size_t workPerClass,
                                                 const TPhaseClassRotationAnalysis& analyse)
{
    const std::size_t n = values.size();
    const std::size_t classes = std::size_t{1} << m;
    const std::size_t length = n / classes;
    // Neighbouring classes share the cache lines of `values` and of the
    // means: a group of up to eight is gathered and scattered in one pass
    // each, so that a line is fetched once, not once per class, while at
    // least eight groups (all the classes there are, below 64) remain to run
    // side by side.
    const std::size_t group = std::clamp<std::size_t>(classes / 8, 1, 8);
    std::vector<TVector> means(outputs, TVector(n));
    RunSideBySide(classes / group, workPerClass * group, [&](std::size_t g) {
        const std::size_t first = g * group;
        std::vector<TVector> phases(group, TVector(length));
        for (std::size_t i = 0; i < length; ++i)
            for (std::size_t b = 0; b < group; ++b)
                phases[b][i] = values[classes * i + first + b];
        TVector rotated(length);
        std::vector<TVector> results(outputs);
        // sums[b * outputs + k]: class first + b's sum of result k.
        std::vector<TVector> sums(group * outputs, TVector(length, 0.0));
        for (std::size_t b = 0; b < group; ++b) {
            const TVector& phase = phases[b];
            for (std::size_t q = 0; q < rotations; ++q) {
                const std::size_t r = q % length;
                std::rotate_copy(phase.begin(), phase.begin() + static_cast<std::ptrdiff_t>(r), phase.end(),
                                 rotated.begin());
                analyse(first + b, q, rotated, results);
                for (std::size_t k = 0; k < outputs; ++k) {
                    if (results[k].size() != length)
                        throw Failure(kRestoredLengthMismatch);
                    // Rotated back by r: sum[i] takes result[(i - r) mod length].
                    double* sum = sums[b * outputs + k].data();
                    const double* result = results[k].data();
                    for (std::size_t i = 0; i < r; ++i)
                        sum[i] += result[i + length - r];
                    for (std::size_t i = r; i < length; ++i)
                        sum[i] += result[i - r];
                }
            }
        }
        for (std::size_t k = 0; k < outputs; ++k)
            for (std::size_t i = 0; i < length; ++i)
                for (std::size_t b = 0; b < group; ++b)
                    means[k][classes * i + first + b] = sums[b * outputs + k][i] / static_cast<double>(rotations);
    });
    return means;
}

// The deeper levels of one shift in plain double, eight outputs at a time.
//
// Analysis: with e the level's samples and its padding (M = 2N of them,
// taken mod M), approximation i is sum_j (h[2j] e[2i + 2j] + h[2j+1]
// e[2i + 2j + 1]). The even and odd samples go into two runs of their own,
// continued past the end by the K - 1 that the last windows wrap to, so that
// both are read contiguously, two outputs to an SSE2 register.
// Synthesis (approximation alone, the engine's SynthesizeInto with a zero
// detail): with c = K - 1 and A taken mod N, output pair i is
// out[2i] = sum_j h[L-2-2j] A[i+j-c] and out[2i+1] = sum_j h[L-1-2j] A[i+j-c];
// the pair's two sums read the same run of A, so each load feeds both.
namespace {

using TPairMask = long long __attribute__((vector_size(2 * sizeof(long long))));
constexpr std::size_t kPairs = 4;
constexpr std::size_t kBlock = 2 * kPairs;

// x's approximation at the next level, N = ceil(l / 2) values, into `approx`;
// `even` and `odd` are the runs' room.
void AnalyzeApproximation(const TVector& x, const TVector& h, TVector& even, TVector& odd, TVector& approx)
{
    const std::size_t l = x.size();
    const std::size_t M = l + l % 2;
    const std::size_t N = M / 2;
    const std::size_t K = h.size() / 2;
    // Summed in Extended and rounded once, as the engine pads.
    const double pad = l % 2 != 0 ? static_cast<double>((static_cast<long double>(x[l - 1]) + x[0]) / 2) : 0.0;
    const auto sample = [&](std::size_t t) { return t < l ? x[t] : pad; };
    even.resize(N + K - 1);
    odd.resize(N + K - 1);
    for (std::size_t i = 0; i < N + K - 1; ++i) {
        const std::size_t t = i < N ? 2 * i : 2 * (i - N) % M;
        even[i] = sample(t);
        odd[i] = sample(t + 1);
    }
    approx.resize(N);
    std::size_t i = 0;
    for (; i + kBlock <= N; i += kBlock) {
        TPair sums[kPairs] = {};
        for (std::size_t j = 0; j < K; ++j) {
            const TPair he = Broadcast(h[2 * j]);
            const TPair ho = Broadcast(h[2 * j + 1]);
#pragma GCC unroll 4
            for (std::size_t q = 0; q < kPairs; ++q) {
                sums[q] += he * LoadPair(&even[i + j + 2 * q]);
                sums[q] += ho * LoadPair(&odd[i + j + 2 * q]);
            }
        }
        for (std::size_t q = 0; q < kPairs; ++q)
            StorePair(&approx[i + 2 * q], sums[q]);
    }
    for (; i < N; ++i) {
        double a = 0.0;
        for (std::size_t j = 0; j < K; ++j) {
            a += h[2 * j] * even[i + j];
            a += h[2 * j + 1] * odd[i + j];
        }
        approx[i] = a;
    }
}

// A's rebuild alone to 2N samples, the last dropped when `dropLast`, into
// `out`; `wrapped` is A's wrapped copy's room.
void SynthesizeApproximation(const TVector& A, const TVector& h, bool dropLast, TVector& wrapped, TVector& out)
{
    const std::size_t N = A.size();
    const std::size_t L = h.size();
    const std::size_t K = L / 2;
    const std::size_t c = K - 1;
    // wrapped[s] = A[(s - c) mod N].
    wrapped.resize(N + c);
    for (std::size_t s = 0; s < N + c; ++s)
        wrapped[s] = s >= c ? A[s - c] : A[(s + N - c % N) % N];
    out.resize(2 * N);
    std::size_t i = 0;
    for (; i + kBlock <= N; i += kBlock) {
        TPair evens[kPairs] = {};
        TPair odds[kPairs] = {};
        for (std::size_t j = 0; j < K; ++j) {
            const TPair he = Broadcast(h[L - 2 - 2 * j]);
            const TPair ho = Broadcast(h[L - 1 - 2 * j]);
#pragma GCC unroll 4
            for (std::size_t q = 0; q < kPairs; ++q) {
                const TPair v = LoadPair(&wrapped[i + j + 2 * q]);
                evens[q] += he * v;
                odds[q] += ho * v;
            }
        }
        for (std::size_t q = 0; q < kPairs; ++q) {
            StorePair(&out[2 * (i + 2 * q)], __builtin_shuffle(evens[q], odds[q], TPairMask{0, 2}));
            StorePair(&out[2 * (i + 2 * q) + 2], __builtin_shuffle(evens[q], odds[q], TPairMask{1, 3}));
        }
    }
    for (; i < N; ++i) {
        double even = 0.0;
        double odd = 0.0;
        for (std::size_t j = 0; j < K; ++j) {
            even += h[L - 2 - 2 * j] * wrapped[i + j];
            odd += h[L - 1 - 2 * j] * wrapped[i + j];
        }
        out[2 * i] = even;
        out[2 * i + 1] = odd;
    }
    if (dropLast)
        out.pop_back();
}

}  // namespace

void RebuildApproximationsOfShift(const TVector& shift, const TVector& filter, std::size_t levels,
                                  std::vector<TVector>& rebuilt)
{
    if (filter.empty() || filter.size() % 2 != 0 || shift.empty())
        throw Failure(kRangeCheckError);
    rebuilt.resize(levels);
    // splitLengths[k - 1]: the length that level k split.
    std::vector<std::size_t> splitLengths(levels);
    TVector approx = shift;
    TVector next;
    TVector even;
    TVector odd;
    TVector scratch;
    for (std::size_t j = 1; j <= levels; ++j) {
        splitLengths[j - 1] = approx.size();
        AnalyzeApproximation(approx, filter, even, odd, next);
        std::swap(approx, next);
        // Level j's approximation down to level 0, alternating between
        // `scratch` and the result so that level 1's lands in the result.
        const TVector* source = &approx;
        for (std::size_t k = j; k >= 1; --k) {
            TVector& target = k % 2 == 1 ? rebuilt[j - 1] : scratch;
            SynthesizeApproximation(*source, filter, splitLengths[k - 1] % 2 != 0, even, target);
            source = &target;
        }
    }
}
