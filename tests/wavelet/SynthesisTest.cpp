// SynthesisStep and ExtendWrapped: hand-checked vectors, agreement with the
// literal formula to the last bit (the zero-detail shortcut included),
// perfect reconstruction after one analysis, and overflow.
#include <limits>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/WavInternals.h"

namespace {

using engine_test::AllFinite;
using engine_test::BitwiseEqual;
using engine_test::kGivenDigits;
using engine_test::NearRelativeToLargest;
using engine_test::RandomSignal;
using engine_test::ReferenceSynthesis;
using ::testing::ThrowsMessage;

struct SynthesisCase {
    const char* Name;
    int Order;
    TVector Approx;
    TVector Detail;
    bool DropLast;
    TVector Expected;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const SynthesisCase& c, std::ostream* os)
{
    *os << c.Name;
}

class SynthesisKnownValues : public ::testing::TestWithParam<SynthesisCase> {};

TEST_P(SynthesisKnownValues, MatchTheHandCheckedVectors)
{
    const SynthesisCase& c = GetParam();
    TVector output{-1.0};
    SynthesisStep(FilterForOrder(c.Order), c.Approx, c.Detail, c.DropLast, output);
    EXPECT_TRUE(NearRelativeToLargest(output, c.Expected, kGivenDigits));
}

const TVector kHaarOf123Approx{2.121320343559643, 3.5355339059327378};
const TVector kHaarOf123Detail{-0.7071067811865476, 0.7071067811865476};

INSTANTIATE_TEST_SUITE_P(
    Engine, SynthesisKnownValues,
    ::testing::Values(SynthesisCase{"Haar",
                                    1,
                                    {2.121320343559643, 4.949747468305833},
                                    {-0.7071067811865476, -0.7071067811865476},
                                    false,
                                    {1, 2, 3, 4}},
                      SynthesisCase{"Haar_zero_detail_gives_pairwise_means",
                                    1,
                                    {2.121320343559643, 4.949747468305833},
                                    {0, 0},
                                    false,
                                    {1.5, 1.5, 3.5, 3.5}},
                      SynthesisCase{"Haar_drop_last", 1, kHaarOf123Approx, kHaarOf123Detail, true, {1, 2, 3}},
                      // Without the drop, the padded sample (3 + 1) / 2 comes back.
                      SynthesisCase{
                          "Haar_keep_padded_sample", 1, kHaarOf123Approx, kHaarOf123Detail, false, {1, 2, 3, 2}},
                      SynthesisCase{"Haar_single_sample", 1, {7.0710678118654755}, {0}, true, {5.000000000000001}},
                      // The deviation from 1 and 3 comes from the stored filter values.
                      SynthesisCase{"Order2_drop_last",
                                    2,
                                    {2.5696080796433574, 3.0872461698490232},
                                    {0.9659258262883905, -0.9659258262883904},
                                    true,
                                    {1.000000000001148, 2, 2.999999999998852}},
                      // The approximation is padded to 1, 2, 0 and wrapped to 0, 1, 2, 0.
                      SynthesisCase{"Order2_unequal_lengths",
                                    2,
                                    {1, 2},
                                    {0, 0, 0},
                                    false,
                                    {0.4829629131446902, 0.836516303737469, 1.1900696943312377, 1.5436230849240165,
                                     0.44828773608371464, -0.2588190451018429}}),
    [](const ::testing::TestParamInfo<SynthesisCase>& info) { return info.param.Name; });

TEST(ExtendWrapped, PrecedesTheZeroPaddedSourceWithItsLastSamples)
{
    struct Row {
        TVector Source;
        std::size_t N;
        std::size_t C;
        TVector Expected;
    };
    const Row rows[] = {
        {{1, 2, 3, 4}, 4, 3, {2, 3, 4, 1, 2, 3, 4}},
        {{1, 2}, 3, 1, {0, 1, 2, 0}},
        {{1, 2}, 2, 0, {1, 2}},
        // Fewer samples than the wrap count: still periodic.
        {{1, 2}, 2, 5, {2, 1, 2, 1, 2, 1, 2}},
        {{}, 0, 2, {0, 0}},
    };
    for (const Row& row : rows) {
        TVector result{-1.0};
        ExtendWrapped(row.Source, row.N, row.C, result);
        EXPECT_EQ(result, row.Expected) << "n " << row.N << ", c " << row.C;
    }
}

// Input lengths from 1 to past the filter length (the wrapped head, block
// remainders, inputs shorter than the wrap count) and a few long ones.
std::vector<std::size_t> LengthsFor(int order)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 1; n <= 2u * order + 9; ++n) {
        lengths.push_back(n);
    }
    lengths.push_back(500);
    lengths.push_back(503);
    return lengths;
}

TEST(SynthesisStep, AgreesToTheLastBitWithTheFormulaAtEveryOrder)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = FilterForOrder(order);
        for (std::size_t n : LengthsFor(order)) {
            const TVector approx = RandomSignal(n, 2000 * order + n);
            const TVector detail = RandomSignal(n, 3000 * order + n);
            const TVector zeros(n, 0.0);
            for (bool dropLast : {false, true}) {
                SCOPED_TRACE(::testing::Message() << "order " << order << ", n " << n << ", drop " << dropLast);
                TVector output;
                SynthesisStep(h, approx, detail, dropLast, output);
                EXPECT_TRUE(BitwiseEqual(output, ReferenceSynthesis(h, approx, detail, dropLast)));

                // The approximation-only rebuild, with the running result as input.
                output = approx;
                SynthesisStep(h, output, zeros, dropLast, output);
                EXPECT_TRUE(BitwiseEqual(output, ReferenceSynthesis(h, approx, zeros, dropLast)));
            }
        }
    }
}

TEST(SynthesisStep, ZeroDetailShortcutKeepsTheSignOfEveryZero)
{
    // Products of the smallest subnormals underflow to zeros of either sign
    // when an element is stored; adding the skipped detail products (signed
    // zeros themselves) can then flip the sign of a zero result. A detail of
    // +0.0 takes the shortcut; one with zeros of both signs the full formula.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double pattern[] = {tiny, -0.0, -tiny, 0.0, -0.0, -tiny, tiny, -0.0, 0.0, -tiny, -0.0, -0.0, tiny};
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = FilterForOrder(order);
        TVector approx(64);
        TVector mixedZeros(64);
        for (std::size_t i = 0; i < approx.size(); ++i) {
            approx[i] = pattern[(i * 5 + order) % std::size(pattern)];
            mixedZeros[i] = (i * 7 + order) % 3 == 0 ? -0.0 : 0.0;
        }
        for (const TVector& detail : {mixedZeros, TVector(64, 0.0)}) {
            TVector output;
            SynthesisStep(h, approx, detail, false, output);
            EXPECT_TRUE(BitwiseEqual(output, ReferenceSynthesis(h, approx, detail, false))) << "order " << order;
        }
    }
}

// Part of the filters' stated inaccuracy: one analysis and synthesis give the
// signal back within this fraction of its largest magnitude.
double OneLevelTolerance(int order)
{
    switch (order) {
    case 1:
        // Rounding only: each output takes at most four roundings to
        // double plus the extended steps, all below 2 ulp of max|x|.
        return 4 * std::numeric_limits<double>::epsilon();
    case 3:
        return 1.2e-11;
    case 9:
        return 1.1e-10;
    default:
        return 1e-11;
    }
}

TEST(SynthesisStep, UndoesOneLevelOfAnalysis)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = FilterForOrder(order);
        for (std::size_t n : {2u * order - 1, 2u * order, 257u, 1000u}) {
            const TVector signal = RandomSignal(n, 4000 * order + n, 1e3);
            TVector approx;
            TVector detail;
            AnalysisStep(signal, h, approx, detail);
            TVector rebuilt;
            SynthesisStep(h, approx, detail, n % 2 != 0, rebuilt);
            EXPECT_TRUE(NearRelativeToLargest(rebuilt, signal, OneLevelTolerance(order)))
                << "order " << order << ", " << n << " samples";
        }
    }
}

TEST(SynthesisStep, OverflowLeavesTheOutputFilledUpToTheFailingPair)
{
    // Order 2 reads a[i - 1] and a[i]: a[15] = d[15] = 1.7e308 keeps pair 15 in
    // range and overflows the even sample of pair 16.
    TVector approx = RandomSignal(32, 11);
    TVector detail = RandomSignal(32, 12);
    approx[15] = 1.7e308;
    detail[15] = 1.7e308;
    const TVector& h = FilterForOrder(2);
    const TVector expected = ReferenceSynthesis(h, approx, detail, false);

    TVector output;
    EXPECT_THAT([&] { SynthesisStep(h, approx, detail, false, output); },
                ThrowsMessage<Failure>(kFloatingPointOverflow));
    ASSERT_EQ(output.size(), 64u);
    EXPECT_TRUE(AllFinite(output));
    EXPECT_TRUE(
        BitwiseEqual(TVector(output.begin(), output.begin() + 32), TVector(expected.begin(), expected.begin() + 32)));
}

}  // namespace
