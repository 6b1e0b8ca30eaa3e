#pragma once

// WavUtils is the engine's unit name (wavelet utilities): filters and the
// transform, nothing to do with WAV audio, which signal_io/AudioFiles reads.
//
// The wavelet engine: orthonormal wavelets of three families (Daubechies of
// order 1 to 10, symlets of order 2 to 10, coiflets of order 1 to 5),
// one-level analysis and synthesis with periodic extension, and multi-level
// decomposition and reconstruction. The kernels take any filter of an even
// number of taps; the families differ in their tables alone, so every routine
// below does the same operations, in the same order, for each of them.
//
// Numeric contract, shared by every routine below:
//  - sums are formed in `Extended` (x87 80-bit, 64-bit significand) and rounded
//    to double once per tap pair, in a fixed order, so results are the same to
//    the last bit on every run and every build, whether a level's outputs are
//    computed on one thread or shared out between several (large levels are,
//    on a machine with more than one core; every call returns only when all
//    of its work is done);
//  - an element that would be stored beyond the double range throws
//    Failure(kFloatingPointOverflow); no infinity is ever stored or returned;
//  - every other failure is a Failure carrying one of the fixed messages below,
//    thrown before any output is touched unless the routine says otherwise;
//  - after an overflow, an output that "is partly filled" has its full length,
//    holds every element before the failing one and 0.0 from there on.

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "common/Failure.h"
#include "common/TVector.h"

using Extended = long double;
static_assert(std::numeric_limits<Extended>::digits == 64,
              "the engine's rounding is defined for a 64-bit significand (x87 extended)");

inline constexpr const char* kInvalidWaveletOrder = "Недопустимый порядок вейвлета";
inline constexpr const char* kSignalShorterThanFilter = "Длина сигнала не может быть меньше длины фильтра";
inline constexpr const char* kRestoredLengthMismatch = "Длина восстановленного сигнала не соответствует исходному";

// The Daubechies orders, the default family's.
inline constexpr int kMinWaveletOrder = 1;
inline constexpr int kMaxWaveletOrder = 10;

// The families of orthonormal filters. Daubechies' are the extremal-phase
// (minimum-phase) filters with N vanishing moments, 2N taps; symlets have the
// same N vanishing moments and length, with the phase closest to linear;
// coiflets of order N have 6N taps, 2N vanishing moments of the wavelet and
// 2N - 1 vanishing moments of the scaling function about its centre.
enum class TWaveletFamily : std::int32_t { Daubechies, Symlet, Coiflet };

struct TOrderRange {
    std::int32_t Min;
    std::int32_t Max;
};

// The short name of a family, as --family takes it and filter names begin:
// "db", "sym" or "coif" ("?" for a value that names no family).
const char* FamilyWord(TWaveletFamily family);
// The family a short name names, exactly as FamilyWord writes it (no other
// case, no blanks); nothing for any other word, "?" included.
std::optional<TWaveletFamily> FamilyFromWord(std::string_view word);

// The orders a family has: Daubechies 1..10, Symlet 2..10, Coiflet 1..5; an
// empty range (Min > Max) for a value that names no family.
constexpr TOrderRange OrderRange(TWaveletFamily family)
{
    switch (family) {
    case TWaveletFamily::Daubechies:
        return {kMinWaveletOrder, kMaxWaveletOrder};
    case TWaveletFamily::Symlet:
        return {2, 10};
    case TWaveletFamily::Coiflet:
        return {1, 5};
    }
    return {1, 0};
}

// How a level's analysis continues its input past either end.
//  - Periodization, the default: the input (an odd one padded by the mean of
//    its last and first samples) continues periodically and a level of m
//    samples splits into ceil(m/2) coefficients of each kind.
//  - The extension modes, named and defined as PyWavelets 1.1 names and
//    defines them: a level of m samples is read through the mode's extension
//    and splits into floor((m + F - 1) / 2) coefficients of each kind, F the
//    filter's length; coefficient i gathers the extended input from sample
//    2i + 2 - F on. Symmetric (half-sample mirror: x1 x0 | x0 x1 ...),
//    Reflect (whole-sample mirror: x2 x1 | x0 x1 ...), Zero, Constant (the
//    edge sample repeated), Smooth (the line through the two edge samples),
//    Periodic (the input repeated), Antisymmetric (half-sample mirror with
//    the sign changed), Antireflect (whole-sample mirror about the edge
//    sample's value: 2 x0 - x1 ...).
enum class TBoundaryMode : std::int32_t {
    Periodization,
    Symmetric,
    Reflect,
    Zero,
    Constant,
    Smooth,
    Periodic,
    Antisymmetric,
    Antireflect
};

// Every mode, in the order above (the order the window lists them in).
inline constexpr TBoundaryMode kBoundaryModes[] = {
    TBoundaryMode::Periodization, TBoundaryMode::Symmetric,     TBoundaryMode::Reflect,
    TBoundaryMode::Zero,          TBoundaryMode::Constant,      TBoundaryMode::Smooth,
    TBoundaryMode::Periodic,      TBoundaryMode::Antisymmetric, TBoundaryMode::Antireflect};

// The name of a mode as --mode takes it: "periodization", "symmetric", ...,
// "antireflect" ("?" for a value that names no mode).
const char* ModeWord(TBoundaryMode mode);
// The mode a name names, exactly as ModeWord writes it; nothing otherwise.
std::optional<TBoundaryMode> ModeFromWord(std::string_view word);

// `signal` with `before` samples before its first and `after` after its
// last, continued exactly as a level's analysis in `mode` reads its input
// past the ends, at any width (Periodization and Periodic repeat the
// signal). An empty signal gives zeros. A continued value beyond the double
// range (Smooth, Antireflect) is stored as it comes, infinite.
TVector ExtendedSignal(const TVector& signal, std::size_t before, std::size_t after, TBoundaryMode mode);

// The number of coefficients of each kind that one level of `mode` makes of
// an input of `length` samples with a filter of `filterLength` taps.
constexpr std::size_t LevelLength(std::size_t length, std::size_t filterLength, TBoundaryMode mode)
{
    return mode == TBoundaryMode::Periodization ? (length + length % 2) / 2 : (length + filterLength - 1) / 2;
}

// The taps of the longest filter of any family: coiflet 5's 30.
inline constexpr std::size_t kMostFilterTaps = 30;

// The result of a multi-level decomposition. Details[0] is level 1 (the finest
// and longest); Approximation is the deepest level, or the signal itself when
// no level was computed. A never-filled record has Order 0 and SignalLength 0.
// The rebuilds use the filter of Family and Order. Copying a record
// duplicates its vectors.
struct TDecomposition {
    std::int32_t Order = 0;
    std::int32_t SignalLength = 0;
    TVector Approximation;
    std::vector<TVector> Details;
    TWaveletFamily Family = TWaveletFamily::Daubechies;
    // How each level's input was extended; the rebuilds take the same mode.
    TBoundaryMode Mode = TBoundaryMode::Periodization;
};

// The ten low-pass filters, indexed by order 1 to 10 (index 0 is empty):
// entry N holds 2N taps, each sqrt(2) times the table's scaling coefficient,
// rounded once to the nearest double. Built before main() runs, read-only after.
extern const std::array<TVector, kMaxWaveletOrder + 1>& WaveletFilters;

// The Daubechies filter of the given order; throws
// Failure(kInvalidWaveletOrder) outside 1..10.
const TVector& FilterForOrder(std::int32_t order);

// The low-pass filter of a family's order, in the order of taps the
// Daubechies table uses (AnalysisStep applies h[0] to the first sample of
// each window); the high-pass one is its quadrature mirror, as for
// Daubechies. Symlets and coiflets are tables of doubles, each tap the double
// nearest to the exact filter (wavelet/derive_filters.py derives them), built
// before main() runs and read-only after; FilterFor(Daubechies, N) is
// FilterForOrder(N). Throws Failure(kInvalidWaveletOrder) for an order
// outside OrderRange(family), or a family that is none of the three.
const TVector& FilterFor(TWaveletFamily family, std::int32_t order);

// The engine's length rule: `length` samples, padded to an even count, split
// with a filter of `filterLength` taps when the padded count is at least the
// filter's. AnalysisStep and every level of Decompose decide by it.
constexpr bool SplitsWithFilter(std::size_t length, std::size_t filterLength)
{
    return length + length % 2 >= filterLength;
}

// What DeepestLevel returns when every level count succeeds: order 1 splits a
// one-sample approximation into one sample again, without end.
inline constexpr std::int32_t kAnyLevelCount = std::numeric_limits<std::int32_t>::max();

// The greatest level count that Decompose accepts for a signal of `length`
// samples at `order` (SplitsWithFilter at every level): 0 when not even the
// first level splits, kAnyLevelCount when none ever fails. Throws
// Failure(kInvalidWaveletOrder) for an order outside 1..10.
std::int32_t DeepestLevel(std::size_t length, std::int32_t order);
// The same with the filter of a family's order (FilterFor's failures).
std::int32_t DeepestLevel(std::size_t length, TWaveletFamily family, std::int32_t order);
// The same in a boundary mode: Periodization is the rule above. In an
// extension mode the first level splits any signal of at least one sample
// (the extension supplies what the filter reads beyond it), and a deeper
// level splits an approximation only when it is at least as long as the
// filter (a shorter one would come out no shorter).
std::int32_t DeepestLevel(std::size_t length, TWaveletFamily family, std::int32_t order, TBoundaryMode mode);

// One level of analysis. `signal` may be the very object passed as `approx`
// (or `detail`). Throws kSignalShorterThanFilter (outputs untouched) when the
// signal, padded to even length, is shorter than the filter, and
// kInvalidWaveletOrder (outputs untouched) for a filter of odd or zero length;
// on overflow the outputs have been replaced and are partly filled.
void AnalysisStep(const TVector& signal, const TVector& filter, TVector& approx, TVector& detail);

// One level of synthesis, the transpose of AnalysisStep. `approx` (or
// `detail`) may be the very object passed as `output`. With `dropLast` the
// rebuilt signal loses its last sample (the one analysis appended to an
// odd-length signal). Inputs of unequal lengths are zero-padded to the longer.
// On overflow the output has been replaced and is partly filled; a filter of
// odd or zero length throws kInvalidWaveletOrder with the output untouched.
void SynthesisStep(const TVector& filter, const TVector& approx, const TVector& detail, bool dropLast, TVector& output);

// Splits `signal` into `levelCount` detail vectors and the deepest approximation.
// On failure the record is left as follows: untouched for a bad order, or for
// a signal longer than SignalLength can count ("Range check error"); Order,
// SignalLength and Approximation set but Details unchanged for a negative
// level count ("Range check error"); Details[0 .. k-1] filled, the rest empty
// and Approximation the one after k levels when level k+1 found it too short;
// partly computed after an overflow. `signal` may be one of the record's own
// vectors. The record's Family becomes Daubechies.
void Decompose(const TVector& signal, std::int32_t order, std::int32_t levelCount, TDecomposition& decomposition);
// The same with the filter of a family's order; the record keeps the family
// beside the order (set along with Order above). An order outside the
// family's range leaves the record untouched, as a bad order does above.
void Decompose(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levelCount,
               TDecomposition& decomposition);
// The same in a boundary mode, which the record keeps (Mode). Periodization
// is the transform above, bit for bit; in an extension mode level k's
// vectors have LevelLength(length of level k - 1, F, mode) elements and each
// level splits as DeepestLevel(..., mode) allows (kSignalShorterThanFilter
// otherwise, the record left as above).
void Decompose(const TVector& signal, TWaveletFamily family, std::int32_t order, std::int32_t levelCount,
               TDecomposition& decomposition, TBoundaryMode mode);

// Rebuilds the signal from the record with the filter of its Family and
// Order, in its Mode. Throws kInvalidWaveletOrder (output untouched) for an Order outside
// its family's range, and kRestoredLengthMismatch when the
// rebuilt length differs from SignalLength; `output` then holds the rebuilt
// vector. In an extension mode each level's rebuild is trimmed to the length
// that level split (the next finer detail's, the signal's for the first
// level), so the result has SignalLength samples; a record whose lengths are
// not the ones Decompose gives in that mode (LevelLength level by level from
// SignalLength, the approximation as long as the deepest detail) throws
// kRestoredLengthMismatch before anything is computed, `output` untouched.
// `output` may be one of the record's own vectors.
void Reconstruct(const TDecomposition& decomposition, TVector& output);

// Sets every detail vector of the record to zero in place (before the order is
// checked), then Reconstruct. Bit for bit the same as Reconstruct of the
// zeroed record, with about half the multiply-adds.
void ReconstructApproximation(TDecomposition& decomposition, TVector& output);

// ReconstructApproximation without writing the record: rebuilds the signal as
// if every detail were +0.0, reading only the details' lengths, never their
// values. Bit for bit what ReconstructApproximation gives for the same record
// (the same code after its zeroing, on any number of threads), with the same
// failures: kInvalidWaveletOrder (output untouched) for an Order outside
// its family's range, kRestoredLengthMismatch with `output` holding the rebuilt vector,
// and an overflow with `output` partly filled. The record does not change,
// unless `output` is one of its own vectors (then that one only).
void ReconstructFromApproximation(const TDecomposition& decomposition, TVector& output);
