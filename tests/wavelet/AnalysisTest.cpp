// AnalysisStep: hand-checked vectors, agreement with the literal formula to
// the last bit, the length rule, aliasing, and overflow.
#include <functional>
#include <limits>
#include <vector>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/PairPasses.h"

namespace {

using engine_test::AllFinite;
using engine_test::BitwiseEqual;
using engine_test::kGivenDigits;
using engine_test::NearRelativeToLargest;
using engine_test::RandomSignal;
using engine_test::ReferenceAnalysis;
using ::testing::ThrowsMessage;

struct AnalysisCase {
    const char* Name;
    int Order;
    TVector Signal;
    TVector Approx;
    TVector Detail;
};

// Test output names the case instead of dumping its bytes.
void PrintTo(const AnalysisCase& c, std::ostream* os)
{
    *os << c.Name;
}

class AnalysisKnownValues : public ::testing::TestWithParam<AnalysisCase> {};

TEST_P(AnalysisKnownValues, MatchTheHandCheckedVectors)
{
    const AnalysisCase& c = GetParam();
    TVector approx;
    TVector detail;
    AnalysisStep(c.Signal, FilterForOrder(c.Order), approx, detail);
    EXPECT_TRUE(NearRelativeToLargest(approx, c.Approx, kGivenDigits));
    EXPECT_TRUE(NearRelativeToLargest(detail, c.Detail, kGivenDigits));
}

INSTANTIATE_TEST_SUITE_P(
    Engine, AnalysisKnownValues,
    ::testing::Values(AnalysisCase{"Haar_even",
                                   1,
                                   {1, 2, 3, 4},
                                   {2.121320343559643, 4.949747468305833},
                                   {-0.7071067811865476, -0.7071067811865476}},
                      // The padded sample is (3 + 1) / 2 = 2.
                      AnalysisCase{"Haar_odd",
                                   1,
                                   {1, 2, 3},
                                   {2.121320343559643, 3.5355339059327378},
                                   {-0.7071067811865476, 0.7071067811865476}},
                      AnalysisCase{"Haar_single_sample", 1, {5}, {7.0710678118654755}, {0}},
                      // e = 1, 2, 3, 2, 1, 2: padded, then wrapped by L - 2 = 2 samples.
                      AnalysisCase{"Order2_odd",
                                   2,
                                   {1, 2, 3},
                                   {2.5696080796433574, 3.0872461698490232},
                                   {0.9659258262883905, -0.9659258262883904}},
                      // The padded sample is the mean of 1.7e308 and 0.9e308, formed without overflow.
                      AnalysisCase{"Haar_odd_near_double_limit",
                                   1,
                                   {1.7e308, 0, 0.9e308},
                                   {1.2020815280171309e308, 1.5556349186104048e308},
                                   {1.2020815280171309e308, -2.8284271247461906e307}}),
    [](const ::testing::TestParamInfo<AnalysisCase>& info) { return info.param.Name; });

TEST(AnalysisStep, UsesTheStoredFiltersNotTheExactOnes)
{
    // The exact order-2 high-pass filter cancels a straight line; the stored
    // filter leaves -9.8987e-13 in the first element.
    TVector approx;
    TVector detail;
    AnalysisStep({1, 2, 3, 4}, FilterForOrder(2), approx, detail);
    EXPECT_NEAR(detail[0], -9.8987e-13, 0.0001e-13);

    // A constant gives 2 sqrt(2) and details that vanish up to the filter's
    // inaccuracy (sum of g is about 1e-13 / 2, times 2).
    AnalysisStep(TVector(6, 2.0), FilterForOrder(2), approx, detail);
    EXPECT_EQ(approx, TVector(3, 2.8284271247461903));
    EXPECT_NEAR(engine_test::MaxAbs(detail), 0.0, 3e-16);
}

// Lengths around the filter length (shortest accepted, odd and even, a few
// block remainders) and longer ones where most outputs are computed in place.
std::vector<std::size_t> LengthsFor(int order)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 2 * order - 1; n <= 2u * order + 12; ++n) {
        lengths.push_back(n);
    }
    for (std::size_t n : {101u, 1000u, 1001u}) {
        lengths.push_back(n);
    }
    return lengths;
}

TEST(AnalysisStep, AgreesToTheLastBitWithTheFormulaAtEveryOrder)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = FilterForOrder(order);
        for (std::size_t n : LengthsFor(order)) {
            SCOPED_TRACE(::testing::Message() << "order " << order << ", " << n << " samples");
            const TVector signal = RandomSignal(n, 1000 * order + n);
            TVector expectedApprox;
            TVector expectedDetail;
            ReferenceAnalysis(signal, h, expectedApprox, expectedDetail);

            TVector approx{-1.0};
            TVector detail{-1.0};
            AnalysisStep(signal, h, approx, detail);
            EXPECT_TRUE(BitwiseEqual(approx, expectedApprox));
            EXPECT_TRUE(BitwiseEqual(detail, expectedDetail));

            // The running approximation of Decompose is both signal and output.
            TVector inPlace = signal;
            AnalysisStep(inPlace, h, inPlace, detail);
            EXPECT_TRUE(BitwiseEqual(inPlace, expectedApprox));
        }
    }
}

TEST(AnalysisStep, RejectsASignalWhosePaddedLengthIsShorterThanTheFilter)
{
    // For order N the shortest accepted signal has 2N - 1 samples (padded to 2N).
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        const TVector& h = FilterForOrder(order);
        std::vector<std::size_t> tooShort{0};
        if (order > 1) {
            tooShort.push_back(2 * order - 2);
            tooShort.push_back(2 * order - 3);
        }
        for (std::size_t n : tooShort) {
            TVector approx{42.0};
            TVector detail{43.0, 44.0};
            EXPECT_THAT([&] { AnalysisStep(TVector(n, 1.0), h, approx, detail); },
                        ThrowsMessage<Failure>(kSignalShorterThanFilter))
                << "order " << order << ", " << n << " samples";
            EXPECT_EQ(approx, TVector{42.0});
            EXPECT_EQ(detail, (TVector{43.0, 44.0}));
        }
        TVector approx;
        TVector detail;
        EXPECT_NO_THROW(AnalysisStep(TVector(2 * order - 1, 1.0), h, approx, detail)) << "order " << order;
        EXPECT_EQ(approx.size(), static_cast<std::size_t>(order));
    }
}

// Both one-level steps check the filter before anything else: a malformed
// one leaves every output exactly as it was.
struct MalformedFilterCase {
    const char* Step;
    std::function<void(const TVector& filter, TVector& first, TVector& second)> Call;
};

TEST(OneLevelSteps, RejectAMalformedFilterBeforeTouchingTheOutputs)
{
    const MalformedFilterCase steps[] = {
        {"AnalysisStep", [](const TVector& filter, TVector& approx,
                            TVector& detail) { AnalysisStep(TVector(8, 1.0), filter, approx, detail); }},
        {"SynthesisStep",
         [](const TVector& filter, TVector& output, TVector&) {
             SynthesisStep(filter, {1, 2}, {3, 4}, false, output);
         }},
        // The output is also the approximation it is rebuilt from.
        {"SynthesisStep_in_place",
         [](const TVector& filter, TVector& output, TVector&) {
             SynthesisStep(filter, output, {3, 4}, true, output);
         }},
    };
    for (const MalformedFilterCase& step : steps) {
        for (const TVector& filter : {TVector{}, TVector{0.5, 0.5, 0.5}}) {
            SCOPED_TRACE(::testing::Message() << step.Step << ", " << filter.size() << " taps");
            TVector first{42.0, 43.0};
            TVector second{44.0};
            EXPECT_THAT([&] { step.Call(filter, first, second); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
            EXPECT_EQ(first, (TVector{42.0, 43.0}));
            EXPECT_EQ(second, TVector{44.0});
        }
    }
}

TEST(AnalysisStep, FailsOnOverflowInsteadOfStoringAnInfinity)
{
    TVector approx;
    TVector detail;
    EXPECT_THAT(
        [&] {
            AnalysisStep({1.5e308, 1.5e308}, FilterForOrder(1), approx, detail);
        },
        ThrowsMessage<Failure>(kFloatingPointOverflow));
    EXPECT_EQ(approx.size(), 1u);
    EXPECT_TRUE(AllFinite(approx));
    EXPECT_TRUE(AllFinite(detail));
}

TEST(AnalysisStep, ChecksEveryStoredPartialSumNotOnlyTheFinalOne)
{
    const TVector signal{1.2e308, 1.2e308, 1.2e308, 6e307, 1.2e308, -1.2e308};
    const TVector& h = FilterForOrder(3);
    // The whole sum of approx[0] fits in a double; the sum stored after the
    // second tap pair does not.
    Extended whole = 0;
    Extended afterTwoPairs = 0;
    for (std::size_t k = 0; k < 6; ++k) {
        whole += static_cast<Extended>(signal[k]) * h[k];
        if (k < 4) {
            afterTwoPairs += static_cast<Extended>(signal[k]) * h[k];
        }
    }
    ASSERT_LT(whole, std::numeric_limits<double>::max());
    ASSERT_GT(afterTwoPairs, std::numeric_limits<double>::max());

    TVector approx;
    TVector detail;
    EXPECT_THAT([&] { AnalysisStep(signal, h, approx, detail); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
}

TEST(AnalysisStep, OverflowLeavesTheOutputsFilledUpToTheFailingElement)
{
    // Samples 30 and 31 overflow approx[15] (the last of a block of four);
    // approx[14] sees them only through taps that keep it in range.
    TVector signal = RandomSignal(64, 7);
    signal[30] = 1.7e308;
    signal[31] = 1.7e308;
    const TVector& h = FilterForOrder(2);
    TVector expectedApprox;
    TVector expectedDetail;
    ReferenceAnalysis(signal, h, expectedApprox, expectedDetail);

    TVector approx;
    TVector detail;
    EXPECT_THAT([&] { AnalysisStep(signal, h, approx, detail); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
    ASSERT_EQ(approx.size(), 32u);
    ASSERT_EQ(detail.size(), 32u);
    EXPECT_TRUE(AllFinite(approx));
    EXPECT_TRUE(AllFinite(detail));
    const auto firstFifteen = [](const TVector& v) { return TVector(v.begin(), v.begin() + 15); };
    EXPECT_TRUE(BitwiseEqual(firstFifteen(approx), firstFifteen(expectedApprox)));
    EXPECT_TRUE(BitwiseEqual(firstFifteen(detail), firstFifteen(expectedDetail)));

    // Written over the signal itself, no sample of the signal is left behind.
    TVector inPlace = signal;
    EXPECT_THAT([&] { AnalysisStep(inPlace, h, inPlace, detail); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
    EXPECT_TRUE(BitwiseEqual(inPlace, approx));
}

}  // namespace

// The quick check after each tile: one odd value anywhere in a run (in the
// four-a-round body or in the remainder) must be seen.
TEST(AllSettledTest, FindsEveryNonFiniteValueAndEveryZeroWhereverItSits)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct TOdd {
        double Value;
        bool SettledWithZeros;
        bool SettledWithoutZeros;
    };
    const TOdd odds[] = {
        {inf, false, false},
        {-inf, false, false},
        {std::numeric_limits<double>::quiet_NaN(), false, false},
        {0.0, true, false},
        {-0.0, true, false},
        {std::numeric_limits<double>::max(), true, true},
        {-std::numeric_limits<double>::denorm_min(), true, true},
    };
    for (const std::size_t n : {1, 3, 4, 7, 9}) {
        for (std::size_t at = 0; at < n; ++at) {
            for (const TOdd& odd : odds) {
                std::vector<double> values(n, 0.5);
                values[at] = odd.Value;
                EXPECT_EQ(wavelet_detail::AllSettled(values.data(), n, true), odd.SettledWithZeros)
                    << n << " values, " << odd.Value << " at " << at;
                EXPECT_EQ(wavelet_detail::AllSettled(values.data(), n, false), odd.SettledWithoutZeros)
                    << n << " values, " << odd.Value << " at " << at;
            }
        }
    }
}
