// Multi-level decomposition and reconstruction.
//
// Ownership: the record holds its vectors alone (copying a record duplicates
// them). The caller's signal is only read, and copied into the record only
// when no level replaces it (level count 0, or a signal too short for the
// first level). The running approximations alternate between two vectors;
// the deepest one becomes the record's. Reconstruction builds its result in
// local vectors, the finest level in place over the approximation it starts
// from, and hands it to `output` at the end, so `output` may be one of the
// record's own vectors.
//
// An extension mode takes the same route with its own level lengths
// (LevelLength) and its own one-level steps; a level's rebuild is trimmed to
// the length that level split, which the next finer detail's length (the
// signal's for the first level) gives.
#include <algorithm>
#include <cstdint>
#include <limits>

#include "wavelet/WavInternals.h"

namespace {

// Whether every level of an extension mode's record has the lengths its
// decomposition gives: level k's vectors LevelLength of level k - 1's
// length, the signal's for the first. A level's rebuild cannot be trimmed
// to a length whose split does not give the coefficients it has.
bool LevelLengthsFit(const TDecomposition& decomposition, std::size_t filterLength)
{
    if (decomposition.SignalLength < 0) {
        return false;
    }
    std::size_t length = static_cast<std::size_t>(decomposition.SignalLength);
    for (const TVector& detail : decomposition.Details) {
        if (detail.size() != LevelLength(length, filterLength, decomposition.Mode)) {
            return false;
        }
        length = detail.size();
    }
    return decomposition.Details.empty() || decomposition.Approximation.size() == length;
}

// With `detailsAreZero` the details count as +0.0 and only their lengths are
// read. Otherwise a level whose details are all +0.0 (a record with levels
// set to zero, one level's component) is found and rebuilt the same way.
void Rebuild(const TDecomposition& decomposition, bool detailsAreZero, TVector& output)
{
    const TVector& h = FilterFor(decomposition.Family, decomposition.Order);
    const std::vector<TVector>& details = decomposition.Details;
    const bool extended = decomposition.Mode != TBoundaryMode::Periodization;
    if (extended && !LevelLengthsFit(decomposition, h.size())) {
        throw Failure(kRestoredLengthMismatch);
    }
    if (details.empty()) {
        output = decomposition.Approximation;
    } else {
        // The finest level is rebuilt in place over the approximation it
        // starts from, in `rebuilt`, reserved at the signal's length: no
        // second vector of half that length lives beside the result. The
        // coarser levels alternate between `rebuilt` and `even`, so that each
        // reads the other vector and level 1's result lands in `rebuilt`.
        // The smaller is reserved first: it can take the block that the
        // decomposition's running approximation has just freed.
        TVector rebuilt;
        TVector even;
        if (details.size() > 2) {
            even.reserve(2 * details[2].size());
        }
        rebuilt.reserve(2 * details[0].size());
        // Level k's result: `rebuilt` for odd k and for level 0, `even` for the others.
        const auto resultOf = [&](std::size_t level) -> TVector& {
            return level % 2 == 0 && level > 0 ? even : rebuilt;
        };
        std::size_t k = details.size();
        try {
            while (k-- > 0) {
                // The approximation split at level k had the length of the
                // detail one level finer (the signal's for the first level);
                // when that was odd, the analysis appended a sample which is
                // dropped again here.
                const std::int64_t splitLength =
                    k > 0 ? static_cast<std::int64_t>(details[k - 1].size()) : decomposition.SignalLength;
                const bool dropLast = splitLength % 2 != 0;
                const bool zero = detailsAreZero || wavelet_detail::AllPositiveZero(details[k]);
                const auto length = static_cast<std::size_t>(splitLength);
                if (k == 0 && details.size() > 1) {
                    even = TVector();
                    if (extended) {
                        wavelet_detail::SynthesizeExtendedInPlace(h, details[0], length, zero, rebuilt);
                    } else {
                        wavelet_detail::SynthesizeInPlace(h, details[0], dropLast, zero, rebuilt);
                    }
                } else {
                    const TVector& approx = k + 1 == details.size() ? decomposition.Approximation : resultOf(k + 1);
                    if (extended) {
                        wavelet_detail::SynthesizeExtendedInto(h, approx, details[k], length, zero, resultOf(k));
                    } else {
                        wavelet_detail::SynthesizeInto(h, approx, details[k], dropLast, zero, resultOf(k));
                    }
                }
            }
        } catch (const Failure&) {
            output = std::move(resultOf(k));
            throw;
        }
        output = std::move(rebuilt);
    }
    if (static_cast<std::int64_t>(output.size()) != decomposition.SignalLength) {
        throw Failure(kRestoredLengthMismatch);
    }
}

}  // namespace

void Decompose(const TVector& signal, std::int32_t order, std::int32_t levelCount, TDecomposition& decomposition)
{
    Decompose(signal, TWaveletFamily::Daubechies, order, levelCount, decomposition);
}

void Decompose(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levelCount,
               TDecomposition& decomposition)
{
    Decompose(signal, family, order, levelCount, decomposition, TBoundaryMode::Periodization);
}

void Decompose(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levelCount,
               TDecomposition& decomposition, TBoundaryMode mode)
{
    const TVector& h = FilterFor(family, order);
    if (signal.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
        throw Failure(kRangeCheckError);
    }
    // Replacing Details below would free a signal that is one of them.
    TVector signalCopy;
    const bool signalIsADetail = std::any_of(decomposition.Details.begin(), decomposition.Details.end(),
                                             [&signal](const TVector& detail) { return &detail == &signal; });
    if (signalIsADetail) {
        signalCopy = signal;
    }
    const TVector& source = signalIsADetail ? signalCopy : signal;

    const bool extended = mode != TBoundaryMode::Periodization;
    // Whether the level after `levelsDone` levels splits an input of `length` samples.
    const auto splits = [&](std::size_t levelsDone, std::size_t length) {
        return extended ? length >= (levelsDone == 0 ? 1 : h.size()) : SplitsWithFilter(length, h.size());
    };

    decomposition.Order = order;
    decomposition.Family = family;
    decomposition.Mode = mode;
    decomposition.SignalLength = static_cast<std::int32_t>(source.size());
    const bool firstLevelReplacesApproximation = levelCount > 0 && splits(0, source.size());
    if (!firstLevelReplacesApproximation) {
        decomposition.Approximation = source;
    }
    if (levelCount < 0) {
        throw Failure(kRangeCheckError);
    }

    decomposition.Details.assign(static_cast<std::size_t>(levelCount), TVector{});
    // Level k writes its approximation into running[k % 2] and reads the one
    // of level k - 1 (the signal for the first level), so the two vectors,
    // sized once by the first two levels, serve every level.
    TVector running[2];
    const double* approximation = source.data();
    std::size_t length = source.size();
    for (std::size_t k = 0; k < decomposition.Details.size(); ++k) {
        const std::size_t half = LevelLength(length, h.size(), mode);
        if (!splits(k, length)) {
            if (k > 0) {
                decomposition.Approximation = std::move(running[(k - 1) % 2]);
                decomposition.Approximation.shrink_to_fit();
            }
            throw Failure(kSignalShorterThanFilter, TFailureKind::SignalTooShort);
        }
        TVector& next = running[k % 2];
        next.resize(half);
        decomposition.Details[k].resize(half);
        const bool storable =
            extended
                ? wavelet_detail::AnalyzeExtendedInto(approximation, length, h, mode, next.data(),
                                                      decomposition.Details[k].data())
                : wavelet_detail::AnalyzeInto(approximation, length, h, next.data(), decomposition.Details[k].data());
        if (!storable) {
            decomposition.Approximation = std::move(next);
            decomposition.Approximation.shrink_to_fit();
            throw Failure(kFloatingPointOverflow);
        }
        approximation = next.data();
        length = half;
    }
    if (!decomposition.Details.empty()) {
        decomposition.Approximation = std::move(running[(decomposition.Details.size() - 1) % 2]);
        // Only the deepest level's length is kept.
        decomposition.Approximation.shrink_to_fit();
    }
}

std::int32_t DeepestLevel(std::size_t length, std::int32_t order)
{
    return DeepestLevel(length, TWaveletFamily::Daubechies, order);
}

std::int32_t DeepestLevel(std::size_t length, TWaveletFamily family, std::int32_t order, TBoundaryMode mode)
{
    if (mode == TBoundaryMode::Periodization) {
        return DeepestLevel(length, family, order);
    }
    const std::size_t filterLength = FilterFor(family, order).size();
    if (length == 0) {
        return 0;
    }
    // An input at least as long as the filter comes out shorter, so the
    // levels end.
    std::int32_t levels = 1;
    for (length = LevelLength(length, filterLength, mode); length >= filterLength;
         length = LevelLength(length, filterLength, mode)) {
        ++levels;
    }
    return levels;
}

std::int32_t DeepestLevel(std::size_t length, TWaveletFamily family, std::int32_t order)
{
    const std::size_t filterLength = FilterFor(family, order).size();
    std::int32_t levels = 0;
    while (SplitsWithFilter(length, filterLength)) {
        const std::size_t half = (length + length % 2) / 2;
        // Only a single sample halves to itself, and it splits again forever.
        if (half == length) {
            return kAnyLevelCount;
        }
        length = half;
        ++levels;
    }
    return levels;
}

void Reconstruct(const TDecomposition& decomposition, TVector& output)
{
    Rebuild(decomposition, false, output);
}

void ReconstructFromApproximation(const TDecomposition& decomposition, TVector& output)
{
    Rebuild(decomposition, true, output);
}

void ReconstructApproximation(TDecomposition& decomposition, TVector& output)
{
    for (TVector& detail : decomposition.Details) {
        std::fill(detail.begin(), detail.end(), 0.0);
    }
    ReconstructFromApproximation(decomposition, output);
}
