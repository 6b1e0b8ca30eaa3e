// One level of synthesis, the transpose of analysis.
//
// With A and D the approximation and detail extended by ExtendWrapped (the
// last c = K-1 coefficients in front), output pair i gathers A[i .. i+K-1] and
// D[i .. i+K-1]: coefficient p is spread back over the samples 2p .. 2p+L-1
// with the taps that gathered it. Pairs i >= c read the inputs in place; only
// the first c read a short wrapped copy. Inputs of unequal lengths, or shorter
// than c, go through full ExtendWrapped copies.
//
// Rounding: both elements start at +0.0 and, for every j in turn, become
// (A * approximation tap + element) +/- D * detail tap, formed in Extended and
// rounded to double once. The pairs of a tile are advanced one tap pair at a
// time by the passes of PairPasses.h; each element still sees exactly that
// sequence of operations.
//
// An extension mode needs no wrapped head: output pair i gathers A[i .. i+K-1]
// and D[i .. i+K-1] of the inputs as they are (the pairs before the signal's
// first sample are never rebuilt), and the pairs stop at the length the level
// split.
//
// A detail of +0.0 (ReconstructApproximation's zeroed details, or the ones
// ReconstructFromApproximation takes as zero without reading them) adds a
// product D * tap = +/-0 at every step. Adding a signed zero leaves every
// nonzero value unchanged, and a zero stays a zero, so skipping those products
// can change only the sign of an element that ends as zero. Such elements are
// evaluated again with the full formula on a detail of +0.0, which makes the
// shortcut exact without ever reading the detail.
#include <algorithm>
#include <cmath>

#include "wavelet/PairPasses.h"
#include "wavelet/WavInternals.h"

namespace {

using wavelet_detail::IsStorable;

std::size_t IntMax(std::size_t a, std::size_t b)
{
    return a > b ? a : b;
}

// One output pair at a time with the full formula on a detail of +0.0, for
// the zeros that the zero-detail shortcut may have signed differently. Writes
// each pair once both of its elements are complete and stops before storing
// one beyond the double range; returns false then.
bool SynthesizeOneByOneWithZeroDetail(const double* A, const double* h, std::size_t L, double* output,
                                      std::size_t count)
{
    const std::size_t K = L / 2;
    const Extended d = 0.0L;
    for (std::size_t i = 0; i < count; ++i) {
        double even = 0.0;
        double odd = 0.0;
        for (std::size_t j = 0; j < K; ++j) {
            const Extended a = A[i + j];
            even = static_cast<double>((a * h[L - 2 - 2 * j] + even) + d * h[2 * j + 1]);
            odd = static_cast<double>((a * h[L - 1 - 2 * j] + odd) - d * h[2 * j]);
        }
        if (!IsStorable(even) || !IsStorable(odd)) {
            return false;
        }
        output[2 * i] = even;
        output[2 * i + 1] = odd;
    }
    return true;
}

// Output pairs per tile: a tile's inputs and outputs (about 8 KB) stay in
// the first-level cache while the passes of all K tap pairs run over it.
constexpr std::size_t kTile = 256;

// The careful look at a tile whose quick check failed: zeros from the
// shortcut are evaluated again with the full formula, and the result is the
// number of pairs before the first one holding a value beyond the double
// range (all of them when there is none).
std::size_t FixZerosAndFindOverflow(const double* A, const double* h, std::size_t L, bool detailIsZero, double* out,
                                    std::size_t tile)
{
    for (std::size_t i = 0; i < tile; ++i) {
        const double even = out[2 * i];
        const double odd = out[2 * i + 1];
        if (!IsStorable(even) || !IsStorable(odd)) {
            return i;
        }
        if (detailIsZero && (even == 0.0 || odd == 0.0)) {
            // Only a zero can differ from the full formula, and only in sign.
            SynthesizeOneByOneWithZeroDetail(A + i, h, L, out + 2 * i, 1);
        }
    }
    return tile;
}

// Where the inputs of the output pairs start: pair i < split reads
// headA[i + j] and headD[i + j], pair i >= split reads A[i - split + j] and
// D[i - split + j], for j = 0 .. K-1. HeadD and D are null for a detail of
// +0.0, which is never read.
struct TInputs {
    const double* HeadA;
    const double* HeadD;
    const double* A;
    const double* D;
    std::size_t Split;
};

// Output pairs first .. last-1, written tile by tile straight into
// output[2i] and output[2i+1]. Returns the first pair holding a value beyond
// the double range (that pair and the rest of the range are left as
// computed), `last` when there is none.
std::size_t SynthesizeRange(const TInputs& inputs, const TVector& filter, bool detailIsZero, std::size_t first,
                            std::size_t last, double* output)
{
    const double* h = filter.data();
    const std::size_t L = filter.size();
    const std::size_t K = L / 2;
    for (std::size_t start = first; start < last;) {
        // A tile reads from one of the two sources only.
        const std::size_t end = std::min(start + kTile, start < inputs.Split ? std::min(last, inputs.Split) : last);
        const std::size_t tile = end - start;
        const bool inHead = start < inputs.Split;
        const double* A = inHead ? inputs.HeadA + start : inputs.A + (start - inputs.Split);
        const double* D = detailIsZero ? nullptr : inHead ? inputs.HeadD + start : inputs.D + (start - inputs.Split);
        double* out = output + 2 * start;
        for (std::size_t j = 0; j < K; ++j) {
            if (detailIsZero) {
                const double taps[2] = {h[L - 2 - 2 * j], h[L - 1 - 2 * j]};
                if (j == 0) {
                    wavelet_detail::StartSynthesisApproximation(A, taps, out, tile);
                } else {
                    wavelet_detail::AddSynthesisApproximation(A + j, taps, out, tile);
                }
            } else {
                const double taps[4] = {h[L - 2 - 2 * j], h[2 * j + 1], h[L - 1 - 2 * j], h[2 * j]};
                if (j == 0) {
                    wavelet_detail::StartSynthesisPair(A, D, taps, out, tile);
                } else {
                    wavelet_detail::AddSynthesisPair(A + j, D + j, taps, out, tile);
                }
            }
        }
        if (!wavelet_detail::AllSettled(out, 2 * tile, !detailIsZero)) {
            const std::size_t complete = FixZerosAndFindOverflow(A, h, L, detailIsZero, out, tile);
            if (complete < tile) {
                return start + complete;
            }
        }
        start = end;
    }
    return last;
}

// Runs build(result) on a vector of its own and hands the result to
// `target` afterwards, also when the build fails with an overflow (the
// partly filled result is what the caller gets then): `target` may be one of
// the build's inputs, which must stay whole until it has read them.
template <typename TBuild>
void BuildApart(TVector& target, const TBuild& build)
{
    TVector built;
    try {
        build(built);
    } catch (const Failure&) {
        target = std::move(built);
        throw;
    }
    target = std::move(built);
}

// The first `count` elements of ExtendWrapped(source, source.size(), c).
TVector WrappedHead(const TVector& source, std::size_t c, std::size_t count)
{
    const std::size_t n = source.size();
    TVector head(count);
    for (std::size_t t = 0; t < count; ++t) {
        head[t] = t < c ? source[n - c + t] : source[t - c];
    }
    return head;
}

}  // namespace

void ExtendWrapped(const TVector& source, std::size_t n, std::size_t c, TVector& result)
{
    TVector extended(n + c);
    if (n > 0) {
        const std::size_t used = std::min(source.size(), n);
        for (std::size_t t = 0; t < n + c; ++t) {
            // (t - c) mod n, kept unsigned.
            const std::size_t p = (t + n - c % n) % n;
            extended[t] = p < used ? source[p] : 0.0;
        }
    }
    result = std::move(extended);
}

namespace wavelet_detail {

void SynthesizeInto(const TVector& filter, const TVector& approx, const TVector& detail, bool dropLast,
                    bool detailIsZero, TVector& target)
{
    CheckFilterLength(filter);
    const std::size_t L = filter.size();
    const std::size_t K = L / 2;
    const std::size_t c = K - 1;
    const std::size_t n = IntMax(approx.size(), detail.size());

    // Equal lengths of at least c (always so in a reconstruction) are read in
    // place but for the first c pairs; anything else goes through the full
    // extension.
    TVector headA;
    TVector headD;
    TVector A;
    TVector D;
    TInputs inputs{};
    if (approx.size() == detail.size() && n >= c) {
        headA = WrappedHead(approx, c, 2 * c);
        inputs = {headA.data(), nullptr, approx.data(), nullptr, c};
        if (!detailIsZero) {
            headD = WrappedHead(detail, c, 2 * c);
            inputs.HeadD = headD.data();
            inputs.D = detail.data();
        }
    } else {
        ExtendWrapped(approx, n, c, A);
        inputs = {nullptr, nullptr, A.data(), nullptr, 0};
        if (!detailIsZero) {
            ExtendWrapped(detail, n, c, D);
            inputs.D = D.data();
        }
    }
    target.resize(2 * n);
    double* output = target.data();
    const std::size_t firstUnstored =
        wavelet_detail::ComputeInRanges(n, detailIsZero ? L : 2 * L, [&](std::size_t first, std::size_t last) {
            return SynthesizeRange(inputs, filter, detailIsZero, first, last, output);
        });
    const bool storable = firstUnstored == n;
    // After an overflow the samples from the failing pair on are 0.0.
    std::fill(output + 2 * firstUnstored, output + 2 * n, 0.0);
    if (dropLast && !target.empty()) {
        target.pop_back();
    }
    if (!storable) {
        throw Failure(kFloatingPointOverflow);
    }
}

void SynthesizeInPlace(const TVector& filter, const TVector& detail, bool dropLast, bool detailIsZero, TVector& target)
{
    CheckFilterLength(filter);
    const std::size_t L = filter.size();
    const std::size_t c = L / 2 - 1;
    const std::size_t n = target.size();
    if (detail.size() != n || n < c || target.capacity() < 2 * n) {
        // Not the shape of a reconstruction's level, or the result would not
        // fit in place: through a vector of its own.
        BuildApart(target,
                   [&](TVector& rebuilt) { SynthesizeInto(filter, target, detail, dropLast, detailIsZero, rebuilt); });
        return;
    }
    // Pair i writes target[2i] and target[2i + 1] and reads the
    // approximation at target[i - c .. i] (the first c pairs read a wrapped
    // copy instead). The pairs i in [lo, hi) with 2 lo >= hi therefore write
    // only where no pair below hi reads, and read only where no pair from lo
    // on writes: taking such stretches from the top down, each halving the
    // last, every pair reads its inputs intact, and the pairs of one stretch
    // may be computed in any order and split between threads as usual. The
    // last short stretch reads a copy of its inputs.
    const TVector headA = WrappedHead(target, c, 2 * c);
    TVector headD;
    TInputs inputs{headA.data(), nullptr, nullptr, nullptr, c};
    if (!detailIsZero) {
        headD = WrappedHead(detail, c, 2 * c);
        inputs.HeadD = headD.data();
        inputs.D = detail.data();
    }
    target.resize(2 * n);
    double* output = target.data();
    const std::size_t workPerPair = detailIsZero ? L : 2 * L;
    std::size_t firstUnstored = n;
    std::size_t hi = n;
    // Each stretch hands its pairs to the threads once, which costs tens of
    // microseconds on some machines: past the first few stretches, the rest
    // (at most a sixteenth of the pairs) is read from a copy instead.
    constexpr std::size_t kShortest = 2 * kTile;
    const std::size_t copied = std::max({kShortest, 2 * c, n / 16});
    while (hi > copied) {
        const std::size_t lo = (hi + 1) / 2;
        inputs.A = output;
        const std::size_t unstored = ComputeInRanges(hi - lo, workPerPair, [&](std::size_t first, std::size_t last) {
            return SynthesizeRange(inputs, filter, detailIsZero, lo + first, lo + last, output) - lo;
        });
        if (unstored < hi - lo) {
            firstUnstored = std::min(firstUnstored, lo + unstored);
        }
        hi = lo;
    }
    // Pairs below hi read target[0 .. hi), which they overwrite: from a copy.
    const TVector rest(output, output + hi);
    inputs.A = rest.data();
    const std::size_t unstoredBelow = SynthesizeRange(inputs, filter, detailIsZero, 0, hi, output);
    if (unstoredBelow < hi) {
        firstUnstored = unstoredBelow;  // below every stretch above
    }
    // After an overflow the samples from the failing pair on are 0.0.
    std::fill(output + 2 * firstUnstored, output + 2 * n, 0.0);
    if (dropLast && !target.empty()) {
        target.pop_back();
    }
    if (firstUnstored != n) {
        throw Failure(kFloatingPointOverflow);
    }
}

void SynthesizeExtendedInto(const TVector& filter, const TVector& approx, const TVector& detail, std::size_t length,
                            bool detailIsZero, TVector& target)
{
    CheckFilterLength(filter);
    const std::size_t L = filter.size();
    // Every extension mode splits `length` samples into this many of each kind.
    const std::size_t count = (length + L - 1) / 2;
    if (approx.size() != count || detail.size() != count) {
        throw Failure(kRestoredLengthMismatch);
    }
    const std::size_t pairs = (length + 1) / 2;
    const TInputs inputs{nullptr, nullptr, approx.data(), detailIsZero ? nullptr : detail.data(), 0};
    target.resize(2 * pairs);
    double* output = target.data();
    const std::size_t firstUnstored =
        ComputeInRanges(pairs, detailIsZero ? L : 2 * L, [&](std::size_t first, std::size_t last) {
            return SynthesizeRange(inputs, filter, detailIsZero, first, last, output);
        });
    // After an overflow the samples from the failing pair on are 0.0.
    std::fill(output + 2 * firstUnstored, output + 2 * pairs, 0.0);
    target.resize(length);
    if (firstUnstored != pairs) {
        throw Failure(kFloatingPointOverflow);
    }
}

void SynthesizeExtendedInPlace(const TVector& filter, const TVector& detail, std::size_t length, bool detailIsZero,
                               TVector& target)
{
    CheckFilterLength(filter);
    const std::size_t L = filter.size();
    const std::size_t K = L / 2;
    const std::size_t count = (length + L - 1) / 2;
    if (target.size() != count || detail.size() != count) {
        throw Failure(kRestoredLengthMismatch);
    }
    const std::size_t pairs = (length + 1) / 2;
    // The approximation's own elements stay where they are until read; a
    // short level's result may take fewer elements than its inputs.
    const std::size_t extent = std::max(count, 2 * pairs);
    if (target.capacity() < extent) {
        BuildApart(target, [&](TVector& rebuilt) {
            SynthesizeExtendedInto(filter, target, detail, length, detailIsZero, rebuilt);
        });
        return;
    }
    // Pair i writes target[2i] and target[2i + 1] and reads the
    // approximation at target[i .. i+K-1]. The pairs i in [lo, hi) with
    // 2 lo >= hi + K - 1 therefore write only where no pair below hi reads,
    // and read only where no pair from lo on writes: taken in stretches from
    // the top down, as SynthesizeInPlace takes them, every pair reads its
    // inputs intact. The last short stretch reads a copy of its inputs.
    TInputs inputs{nullptr, nullptr, nullptr, detailIsZero ? nullptr : detail.data(), 0};
    target.resize(extent);
    double* output = target.data();
    const std::size_t workPerPair = detailIsZero ? L : 2 * L;
    std::size_t firstUnstored = pairs;
    std::size_t hi = pairs;
    constexpr std::size_t kShortest = 2 * kTile;
    const std::size_t copied = std::max({kShortest, 2 * K, pairs / 16});
    while (hi > copied) {
        const std::size_t lo = (hi + K) / 2;
        inputs.A = output;
        const std::size_t unstored = ComputeInRanges(hi - lo, workPerPair, [&](std::size_t first, std::size_t last) {
            return SynthesizeRange(inputs, filter, detailIsZero, lo + first, lo + last, output) - lo;
        });
        if (unstored < hi - lo) {
            firstUnstored = std::min(firstUnstored, lo + unstored);
        }
        hi = lo;
    }
    // Pairs below hi read target[0 .. hi+K-1), which they overwrite: from a copy.
    const TVector rest(output, output + std::min(count, hi + K - 1));
    inputs.A = rest.data();
    const std::size_t unstoredBelow = SynthesizeRange(inputs, filter, detailIsZero, 0, hi, output);
    if (unstoredBelow < hi) {
        firstUnstored = unstoredBelow;  // below every stretch above
    }
    // After an overflow the samples from the failing pair on are 0.0.
    std::fill(output + 2 * firstUnstored, output + 2 * pairs, 0.0);
    target.resize(length);
    if (firstUnstored != pairs) {
        throw Failure(kFloatingPointOverflow);
    }
}

}  // namespace wavelet_detail

void SynthesisStep(const TVector& filter, const TVector& approx, const TVector& detail, bool dropLast, TVector& output)
{
    // Checked here as well: the failure path below hands the partly built
    // result to `output`, which is right for an overflow only.
    wavelet_detail::CheckFilterLength(filter);
    // Only a detail of +0.0 takes the shortcut, which takes the detail as +0.0
    // throughout; one holding -0.0 goes through the full formula, which gives
    // the same results.
    const bool detailIsZero = wavelet_detail::AllPositiveZero(detail);
    // Built apart and handed over once both inputs have been read in full:
    // `approx` or `detail` may be the vector that `output` refers to.
    BuildApart(output, [&](TVector& rebuilt) {
        wavelet_detail::SynthesizeInto(filter, approx, detail, dropLast, detailIsZero, rebuilt);
    });
}
