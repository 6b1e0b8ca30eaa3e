// The extension modes: the extension itself on a short signal, the
// transform against its literal formulas to the last bit on any number of
// threads, the rebuild of every mode and family, the deepest level and the
// record a level too deep leaves, overflow, and records whose lengths do
// not fit. The comparison with PyWavelets is tests/peers/check_modes.py.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/LevelDelay.h"

namespace {

using engine_test::AllFinite;
using engine_test::BitwiseEqual;
using engine_test::MaxAbs;
using engine_test::NearRelativeToLargest;
using engine_test::RandomSignal;
using engine_test::ReferenceExtendedAnalysis;
using engine_test::ReferenceExtendedSynthesis;
using engine_test::ScopedThreading;
using ::testing::ThrowsMessage;

constexpr TBoundaryMode kExtensionModes[] = {
    TBoundaryMode::Symmetric, TBoundaryMode::Reflect,  TBoundaryMode::Zero,          TBoundaryMode::Constant,
    TBoundaryMode::Smooth,    TBoundaryMode::Periodic, TBoundaryMode::Antisymmetric, TBoundaryMode::Antireflect};

struct TFilterChoice {
    TWaveletFamily Family;
    std::int32_t Order;
};

// The shortest filter, a middling one of each family and the longest ones.
constexpr TFilterChoice kFilters[] = {{TWaveletFamily::Daubechies, 1},  {TWaveletFamily::Daubechies, 4},
                                      {TWaveletFamily::Daubechies, 10}, {TWaveletFamily::Symlet, 5},
                                      {TWaveletFamily::Symlet, 10},     {TWaveletFamily::Coiflet, 2},
                                      {TWaveletFamily::Coiflet, 5}};

std::string FilterName(const TFilterChoice& filter)
{
    return FamilyWord(filter.Family) + std::to_string(filter.Order);
}

TEST(ExtendedSample, ContinuesAShortSignalAsEachModeDoes)
{
    // Samples -7 .. 9 of {1, 2, 4}, and of one and two samples where a mode
    // needs more than one sample or reaches beyond one reflection, as
    // PyWavelets' own transform reads them.
    struct TRow {
        TVector Signal;
        TBoundaryMode Mode;
        TVector Expected;
    };
    const TRow rows[] = {
        {{1, 2, 4}, TBoundaryMode::Symmetric, {1, 1, 2, 4, 4, 2, 1, 1, 2, 4, 4, 2, 1, 1, 2, 4, 4}},
        {{1, 2, 4}, TBoundaryMode::Reflect, {2, 4, 2, 1, 2, 4, 2, 1, 2, 4, 2, 1, 2, 4, 2, 1, 2}},
        {{1, 2, 4}, TBoundaryMode::Zero, {0, 0, 0, 0, 0, 0, 0, 1, 2, 4, 0, 0, 0, 0, 0, 0, 0}},
        {{1, 2, 4}, TBoundaryMode::Constant, {1, 1, 1, 1, 1, 1, 1, 1, 2, 4, 4, 4, 4, 4, 4, 4, 4}},
        {{1, 2, 4}, TBoundaryMode::Smooth, {-6, -5, -4, -3, -2, -1, 0, 1, 2, 4, 6, 8, 10, 12, 14, 16, 18}},
        {{1, 2, 4}, TBoundaryMode::Periodic, {4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1}},
        {{1, 2, 4}, TBoundaryMode::Antisymmetric, {-1, 1, 2, 4, -4, -2, -1, 1, 2, 4, -4, -2, -1, 1, 2, 4, -4}},
        {{1, 2, 4}, TBoundaryMode::Antireflect, {-10, -8, -6, -5, -4, -2, 0, 1, 2, 4, 6, 7, 8, 10, 12, 13, 14}},
        {{5}, TBoundaryMode::Antisymmetric, {-5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5, 5, -5}},
        {{5}, TBoundaryMode::Reflect, TVector(17, 5.0)},
        {{5}, TBoundaryMode::Smooth, TVector(17, 5.0)},
        {{5}, TBoundaryMode::Antireflect, TVector(17, 5.0)},
        {{1, 3}, TBoundaryMode::Antireflect, {-13, -11, -9, -7, -5, -3, -1, 1, 3, 5, 7, 9, 11, 13, 15, 17, 19}},
        {{1, 3}, TBoundaryMode::Symmetric, {3, 3, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 3, 3, 1, 1, 3}},
    };
    for (const TRow& row : rows) {
        TVector got;
        for (std::int64_t t = -7; t <= 9; ++t) {
            got.push_back(wavelet_detail::ExtendedSample(row.Signal.data(), row.Signal.size(), row.Mode, t));
        }
        EXPECT_EQ(got, row.Expected) << ModeWord(row.Mode) << ", " << row.Signal.size() << " samples";
    }
}

TEST(ExtensionModes, AreTheLiteralFormulasToTheLastBitOnAnyNumberOfThreads)
{
    // Lengths from one sample (every output reads the extension) through the
    // filter's length (the first outputs to read the signal in place) to
    // several tiles, and a finest level long enough to be rebuilt in place
    // in stretches.
    const TThreading oneThread{1, 1};
    const TThreading threeThreadsSplittingEveryLevel{3, 1};
    for (const TFilterChoice filter : {kFilters[0], kFilters[1], kFilters[6]}) {
        const TVector& h = FilterFor(filter.Family, filter.Order);
        std::vector<std::size_t> lengths = {1, 2, 3, h.size() - 1, h.size(), h.size() + 1, h.size() + 2, 601, 2501};
        for (const TBoundaryMode mode : kExtensionModes) {
            for (const std::size_t n : lengths) {
                SCOPED_TRACE(::testing::Message()
                             << FilterName(filter) << ", " << ModeWord(mode) << ", " << n << " samples");
                const TVector signal = RandomSignal(n, 31 * n + static_cast<std::uint64_t>(mode));
                const std::int32_t levels = std::min(3, DeepestLevel(n, filter.Family, filter.Order, mode));
                // The chain of literal steps and the rebuild through it.
                TDecomposition expected;
                expected.Approximation = signal;
                for (std::int32_t k = 0; k < levels; ++k) {
                    TVector approx;
                    expected.Details.emplace_back();
                    ReferenceExtendedAnalysis(expected.Approximation, h, mode, approx, expected.Details.back());
                    expected.Approximation = std::move(approx);
                }
                TVector expectedRebuild = expected.Approximation;
                TVector expectedFromApproximation = expected.Approximation;
                for (std::int32_t k = levels; k-- > 0;) {
                    const std::size_t length = k > 0 ? expected.Details[k - 1].size() : n;
                    const auto& detail = expected.Details[k];
                    expectedRebuild = ReferenceExtendedSynthesis(h, expectedRebuild, detail, length);
                    expectedFromApproximation =
                        ReferenceExtendedSynthesis(h, expectedFromApproximation, TVector(detail.size(), 0.0), length);
                }
                for (const TThreading& threading : {oneThread, threeThreadsSplittingEveryLevel}) {
                    SCOPED_TRACE(::testing::Message() << threading.Threads << " threads");
                    ScopedThreading scope(threading);
                    TDecomposition record;
                    Decompose(signal, filter.Family, filter.Order, levels, record, mode);
                    EXPECT_EQ(record.Mode, mode);
                    ASSERT_EQ(record.Details.size(), expected.Details.size());
                    EXPECT_TRUE(BitwiseEqual(record.Approximation, expected.Approximation));
                    for (std::size_t k = 0; k < record.Details.size(); ++k) {
                        EXPECT_TRUE(BitwiseEqual(record.Details[k], expected.Details[k])) << "level " << k + 1;
                    }
                    TVector output;
                    Reconstruct(record, output);
                    EXPECT_TRUE(BitwiseEqual(output, expectedRebuild));
                    ReconstructFromApproximation(record, output);
                    EXPECT_TRUE(BitwiseEqual(output, expectedFromApproximation));
                    ReconstructApproximation(record, output);
                    EXPECT_TRUE(BitwiseEqual(output, expectedFromApproximation));
                }
            }
        }
    }
}

// The filter's orthonormality defect: the sum over even shifts s of
// |sum_t h[t] h[t+s] - delta(s)|, both signs of s counted. No rebuild can
// undo what the taps themselves get wrong (the Daubechies table's 14
// decimals leave up to about 1e-11).
double OrthonormalityDefect(const TVector& h)
{
    double defect = 0.0;
    for (std::size_t s = 0; s < h.size(); s += 2) {
        Extended sum = 0;
        for (std::size_t t = 0; t + s < h.size(); ++t) {
            sum += static_cast<Extended>(h[t]) * h[t + s];
        }
        const double off = static_cast<double>(std::abs(sum - (s == 0 ? 1 : 0)));
        defect += s == 0 ? off : 2 * off;
    }
    return defect;
}

TEST(ExtensionModes, RebuildGivesTheSignalBackInEveryModeAndFamily)
{
    // Each level's rebuild misses its input by at most the defect times the
    // largest magnitude X it read through the extension (which smooth and
    // antireflect can make larger than the signal), plus the rounding of
    // both steps: K pair roundings each way, each within eps of a partial
    // sum bounded by ||h||_1 X. The errors of coarser levels pass through
    // the finer levels' synthesis with a gain of at most ||h||_1.
    constexpr double eps = std::numeric_limits<double>::epsilon();
    for (const TFilterChoice filter : kFilters) {
        const TVector& h = FilterFor(filter.Family, filter.Order);
        double taps = 0;
        for (const double tap : h) {
            taps += std::abs(tap);
        }
        const double perLevel = 2 * OrthonormalityDefect(h) + 2.0 * static_cast<double>(h.size()) * taps * eps;
        for (const TBoundaryMode mode : kExtensionModes) {
            for (const std::size_t n :
                 {std::size_t{1}, std::size_t{2}, std::size_t{5}, h.size() - 1, std::size_t{1001}, std::size_t{4096}}) {
                const TVector signal = RandomSignal(n, 17 * n + static_cast<std::uint64_t>(mode), 1e6);
                const std::int32_t deepest = DeepestLevel(n, filter.Family, filter.Order, mode);
                for (const std::int32_t levels : {1, 2, deepest}) {
                    if (levels > deepest) {
                        continue;
                    }
                    SCOPED_TRACE(::testing::Message() << FilterName(filter) << ", " << ModeWord(mode) << ", " << n
                                                      << " samples, " << levels << " levels");
                    TDecomposition record;
                    Decompose(signal, filter.Family, filter.Order, levels, record, mode);
                    // X: the largest magnitude any level read, through the
                    // one-level steps that make up the record.
                    double largest = 0;
                    TVector input = signal;
                    for (std::int32_t k = 0; k < levels; ++k) {
                        const auto reach = static_cast<std::int64_t>(2 * LevelLength(input.size(), h.size(), mode));
                        for (std::int64_t t = 2 - static_cast<std::int64_t>(h.size()); t < reach; ++t) {
                            largest = std::max(
                                largest, std::abs(wavelet_detail::ExtendedSample(input.data(), input.size(), mode, t)));
                        }
                        TDecomposition step;
                        Decompose(input, filter.Family, filter.Order, 1, step, mode);
                        input = step.Approximation;
                    }
                    const double gain = std::pow(std::max(taps, 1.0), levels - 1);
                    TVector output;
                    Reconstruct(record, output);
                    EXPECT_EQ(output.size(), n);
                    EXPECT_TRUE(
                        NearRelativeToLargest(output, signal, levels * perLevel * gain * largest / MaxAbs(signal)));
                }
            }
        }
    }
}

TEST(ExtensionModes, DeepestLevelSplitsAnySignalOnceAndDeeperOnlyWhatTheFilterCovers)
{
    struct TRow {
        std::size_t Length;
        TFilterChoice Filter;
        std::int32_t Deepest;
    };
    // db10 has 20 taps: 21 samples give 20 coefficients, which split once
    // more into 19; 20 give 19. Haar halves down to one sample and stops
    // there. 1000 samples at db4: 503 255 131 69 37 22 14 10 8 7.
    const TRow rows[] = {
        {0, {TWaveletFamily::Daubechies, 1}, 0},     {1, {TWaveletFamily::Daubechies, 1}, 1},
        {2, {TWaveletFamily::Daubechies, 1}, 1},     {4, {TWaveletFamily::Daubechies, 1}, 2},
        {1, {TWaveletFamily::Daubechies, 10}, 1},    {2, {TWaveletFamily::Daubechies, 10}, 1},
        {20, {TWaveletFamily::Daubechies, 10}, 1},   {21, {TWaveletFamily::Daubechies, 10}, 2},
        {1000, {TWaveletFamily::Daubechies, 4}, 10}, {29, {TWaveletFamily::Coiflet, 5}, 1},
        {31, {TWaveletFamily::Coiflet, 5}, 2},
    };
    for (const TRow& row : rows) {
        for (const TBoundaryMode mode : kExtensionModes) {
            SCOPED_TRACE(::testing::Message()
                         << row.Length << " samples, " << FilterName(row.Filter) << ", " << ModeWord(mode));
            EXPECT_EQ(DeepestLevel(row.Length, row.Filter.Family, row.Filter.Order, mode), row.Deepest);
            const TVector signal = RandomSignal(row.Length, row.Length);
            TDecomposition record;
            if (row.Deepest > 0) {
                Decompose(signal, row.Filter.Family, row.Filter.Order, row.Deepest, record, mode);
            }
            // One level more fails and keeps the levels that split, as in
            // periodization.
            const TDecomposition complete = record;
            EXPECT_THAT([&] { Decompose(signal, row.Filter.Family, row.Filter.Order, row.Deepest + 1, record, mode); },
                        ThrowsMessage<Failure>(kSignalShorterThanFilter));
            EXPECT_EQ(record.Mode, mode);
            EXPECT_EQ(record.SignalLength, static_cast<std::int32_t>(row.Length));
            ASSERT_EQ(record.Details.size(), static_cast<std::size_t>(row.Deepest + 1));
            EXPECT_TRUE(record.Details.back().empty());
            record.Details.pop_back();
            EXPECT_EQ(record.Details, complete.Details);
            EXPECT_EQ(record.Approximation, row.Deepest > 0 ? complete.Approximation : signal);
        }
    }
    EXPECT_EQ(DeepestLevel(1000, TWaveletFamily::Daubechies, 4, TBoundaryMode::Periodization), DeepestLevel(1000, 4));
    EXPECT_THAT([] { DeepestLevel(100, TWaveletFamily::Symlet, 1, TBoundaryMode::Symmetric); },
                ThrowsMessage<Failure>(kInvalidWaveletOrder));
}

TEST(ExtensionModes, OverflowFailsWithoutStoringAnInfinity)
{
    // Finite samples whose sums pass the double limit, and extensions that
    // do (smooth and antireflect continue 1.5e308 -> -1.5e308 beyond it).
    struct TRow {
        TBoundaryMode Mode;
        TVector Signal;
    };
    TVector flat(40, 1.7e308);
    const TRow rows[] = {
        {TBoundaryMode::Symmetric, flat},
        {TBoundaryMode::Constant, flat},
        {TBoundaryMode::Smooth, {1.5e308, -1.5e308}},
        {TBoundaryMode::Antireflect, {1.5e308, -1.5e308, 0.0}},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(ModeWord(row.Mode));
        TDecomposition record;
        EXPECT_THAT([&] { Decompose(row.Signal, TWaveletFamily::Daubechies, 2, 1, record, row.Mode); },
                    ThrowsMessage<Failure>(kFloatingPointOverflow));
        EXPECT_EQ(record.Approximation.size(), LevelLength(row.Signal.size(), 4, row.Mode));
        EXPECT_TRUE(AllFinite(record.Approximation));
        EXPECT_TRUE(AllFinite(record.Details[0]));
    }

    // A rebuild whose sums pass the limit at the coarser level.
    TDecomposition record;
    Decompose(RandomSignal(40, 3), TWaveletFamily::Daubechies, 2, 2, record, TBoundaryMode::Symmetric);
    std::fill(record.Approximation.begin(), record.Approximation.end(), 1.5e308);
    std::fill(record.Details[1].begin(), record.Details[1].end(), 1.5e308);
    TVector output;
    EXPECT_THAT([&] { Reconstruct(record, output); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
    EXPECT_EQ(output.size(), record.Details[0].size());
    EXPECT_TRUE(AllFinite(output));
}

TEST(ExtensionModes, ARecordWhoseLengthsDoNotFitIsARestoredLengthMismatch)
{
    TDecomposition made;
    Decompose(RandomSignal(100, 9), TWaveletFamily::Symlet, 4, 2, made, TBoundaryMode::Reflect);
    struct TRow {
        const char* Name;
        void (*Spoil)(TDecomposition&);
    };
    const TRow rows[] = {
        {"signal length", [](TDecomposition& r) { r.SignalLength = 97; }},
        {"negative signal length", [](TDecomposition& r) { r.SignalLength = -1; }},
        {"finest detail", [](TDecomposition& r) { r.Details[0].pop_back(); }},
        {"approximation", [](TDecomposition& r) { r.Approximation.push_back(0.0); }},
        {"the periodization lengths",
         [](TDecomposition& r) {
             Decompose(RandomSignal(100, 9), TWaveletFamily::Symlet, 4, 2, r);
             r.Mode = TBoundaryMode::Reflect;
         }},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.Name);
        TDecomposition record = made;
        row.Spoil(record);
        TVector output{42.0};
        EXPECT_THAT([&] { Reconstruct(record, output); }, ThrowsMessage<Failure>(kRestoredLengthMismatch));
        EXPECT_THAT([&] { ReconstructFromApproximation(record, output); },
                    ThrowsMessage<Failure>(kRestoredLengthMismatch));
        EXPECT_EQ(output, TVector{42.0});
    }
}

TEST(ExtensionModes, AnImpulseShowsAtItsPlaceInEveryLevel)
{
    // As in periodization (LevelDelayTest), the largest detail of each level
    // placed by the mode's delay lies within two coefficient spacings of the
    // impulse, here without wrapping, at either end too. With zeros beyond
    // the signal that holds for every coefficient; a mirror shows the
    // impulse's image beyond the end as well, so there only the coefficients
    // placed on the signal count.
    constexpr std::size_t n = 300;
    for (const TFilterChoice filter : kFilters) {
        const std::int32_t levels = std::min(5, DeepestLevel(n, filter.Family, filter.Order, TBoundaryMode::Zero));
        for (const TBoundaryMode mode : {TBoundaryMode::Zero, TBoundaryMode::Symmetric}) {
            for (std::size_t s = 0; s < n; ++s) {
                TVector signal(n, 0.0);
                signal[s] = 1.0;
                TDecomposition d;
                Decompose(signal, filter.Family, filter.Order, levels, d, mode);
                for (std::int32_t k = 1; k <= levels; ++k) {
                    const TVector& details = d.Details[static_cast<std::size_t>(k - 1)];
                    const double delay = LevelDelay(filter.Family, filter.Order, k, TLevelComponent::Details, mode);
                    double largest = 0;
                    double placed = 0;
                    for (std::size_t i = 0; i < details.size(); ++i) {
                        const double position = CoefficientPosition(std::ldexp(1.0, k), delay, static_cast<double>(i),
                                                                    static_cast<double>(n), mode);
                        const bool counts = mode == TBoundaryMode::Zero || (position >= 0 && position < n);
                        if (counts && std::abs(details[i]) > largest) {
                            largest = std::abs(details[i]);
                            placed = position;
                        }
                    }
                    // Haar's level k covers 2^k samples: within one of the
                    // mirror's windows the impulse and its image cancel.
                    if (largest < 1e-9) {
                        continue;
                    }
                    ASSERT_LE(std::abs(placed - static_cast<double>(s)), std::ldexp(1.0, k + 1))
                        << FilterName(filter) << ", " << ModeWord(mode) << ", impulse at " << s << ", level " << k
                        << ", largest detail placed at " << placed;
                }
            }
        }
    }
}

// 1, 2, 4 with 5 samples before and 4 after, as PyWavelets 1.1's pad writes
// them: each mirroring, the trend of Smooth and Antireflect, and widths beyond
// the signal.
TEST(ExtendedSignal, ContinuesAsPyWaveletsPads)
{
    const TVector x{1, 2, 4};
    const struct {
        TBoundaryMode Mode;
        TVector Extended;
    } cases[] = {
        {TBoundaryMode::Symmetric, {2, 4, 4, 2, 1, 1, 2, 4, 4, 2, 1, 1}},
        {TBoundaryMode::Reflect, {2, 1, 2, 4, 2, 1, 2, 4, 2, 1, 2, 4}},
        {TBoundaryMode::Zero, {0, 0, 0, 0, 0, 1, 2, 4, 0, 0, 0, 0}},
        {TBoundaryMode::Constant, {1, 1, 1, 1, 1, 1, 2, 4, 4, 4, 4, 4}},
        {TBoundaryMode::Smooth, {-4, -3, -2, -1, 0, 1, 2, 4, 6, 8, 10, 12}},
        {TBoundaryMode::Periodic, {2, 4, 1, 2, 4, 1, 2, 4, 1, 2, 4, 1}},
        {TBoundaryMode::Antisymmetric, {2, 4, -4, -2, -1, 1, 2, 4, -4, -2, -1, 1}},
        {TBoundaryMode::Antireflect, {-6, -5, -4, -2, 0, 1, 2, 4, 6, 7, 8, 10}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExtendedSignal(x, 5, 4, c.Mode), c.Extended) << ModeWord(c.Mode);
    EXPECT_EQ(ExtendedSignal({3}, 2, 2, TBoundaryMode::Reflect), (TVector{3, 3, 3, 3, 3}));
    EXPECT_EQ(ExtendedSignal({3}, 2, 2, TBoundaryMode::Antisymmetric), (TVector{3, -3, 3, -3, 3}));
}

}  // namespace
