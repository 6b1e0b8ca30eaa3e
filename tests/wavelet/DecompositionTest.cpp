// Decompose, Reconstruct and ReconstructApproximation: hand-checked records,
// the level limits, reconstruction bounds, and the state each failure leaves.
#include <algorithm>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/wavelet/EngineTestSupport.h"

namespace {

using engine_test::AllFinite;
using engine_test::BitwiseEqual;
using engine_test::kGivenDigits;
using engine_test::NearRelativeToLargest;
using engine_test::RandomSignal;
using ::testing::ThrowsMessage;

const TVector kRoot2Pair{-0.7071067811865476, -0.7071067811865476};

TDecomposition Decomposed(const TVector& signal, int order, int levels)
{
    TDecomposition record;
    Decompose(signal, order, levels, record);
    return record;
}

TEST(Decompose, HaarOfOneToFourOverTwoLevels)
{
    TDecomposition record = Decomposed({1, 2, 3, 4}, 1, 2);
    EXPECT_EQ(record.Order, 1);
    EXPECT_EQ(record.SignalLength, 4);
    ASSERT_EQ(record.Details.size(), 2u);
    EXPECT_TRUE(NearRelativeToLargest(record.Details[0], kRoot2Pair, kGivenDigits));
    EXPECT_TRUE(NearRelativeToLargest(record.Details[1], {-2}, kGivenDigits));
    EXPECT_TRUE(NearRelativeToLargest(record.Approximation, {5}, kGivenDigits));

    TVector output;
    Reconstruct(record, output);
    EXPECT_TRUE(NearRelativeToLargest(output, {1, 2, 3, 4}, kGivenDigits));

    ReconstructApproximation(record, output);
    EXPECT_TRUE(NearRelativeToLargest(output, {2.5, 2.5, 2.5, 2.5}, kGivenDigits));
    EXPECT_EQ(record.Details, (std::vector<TVector>{{0, 0}, {0}}));
}

TEST(Decompose, OddLengthsArePaddedAndTheirPaddingDroppedAgain)
{
    // One level of 1..5: the last sample is the mean of 5 and the padded 3.
    TDecomposition record = Decomposed({1, 2, 3, 4, 5}, 1, 1);
    TVector output;
    ReconstructApproximation(record, output);
    EXPECT_TRUE(NearRelativeToLargest(output, {1.5, 1.5, 3.5, 3.5, 4}, kGivenDigits));

    // 13 samples: lengths 13 -> 7 -> 4 -> 2; rebuilding drops a sample at
    // level 2 (7 is odd) and at level 1 (13 is odd).
    TVector ramp(13);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<double>(i);
    }
    record = Decomposed(ramp, 1, 3);
    ASSERT_EQ(record.Details.size(), 3u);
    EXPECT_EQ(record.Details[0].size(), 7u);
    EXPECT_EQ(record.Details[1].size(), 4u);
    EXPECT_EQ(record.Details[2].size(), 2u);
    EXPECT_EQ(record.Approximation.size(), 2u);
    Reconstruct(record, output);
    ASSERT_EQ(output.size(), 13u);
    for (std::size_t i = 0; i < output.size(); ++i) {
        EXPECT_NEAR(output[i], ramp[i], 1e-14) << "sample " << i;
    }
}

TEST(Decompose, ConstantSignalGivesScaledApproximationAndZeroDetails)
{
    const TDecomposition record = Decomposed(TVector(8, 2.0), 2, 2);
    EXPECT_TRUE(NearRelativeToLargest(record.Approximation, {4, 4}, kGivenDigits));
    for (const TVector& detail : record.Details) {
        EXPECT_LE(engine_test::MaxAbs(detail), 3e-16);
    }
}

TEST(Decompose, LevelCountZeroKeepsTheSignalAsApproximation)
{
    const TVector signal{3, 1, 4, 1, 5};
    TDecomposition record = Decomposed(signal, 4, 0);
    EXPECT_EQ(record.Approximation, signal);
    EXPECT_TRUE(record.Details.empty());
    TVector output;
    Reconstruct(record, output);
    EXPECT_EQ(output, signal);

    record = Decomposed({}, 3, 0);
    EXPECT_EQ(record.SignalLength, 0);
    output = {1.0};
    Reconstruct(record, output);
    EXPECT_TRUE(output.empty());
}

// The largest level count that succeeds for 100 and 1000 samples; order 1
// accepts any level count for a non-empty signal.
struct LevelLimit {
    int Order;
    int For100;
    int For1000;
};

TEST(Decompose, AcceptsLevelsWhileTheApproximationIsAtLeastTwiceTheOrderMinusOne)
{
    const LevelLimit limits[] = {{2, 6, 9}, {3, 5, 8}, {4, 5, 8}, {5, 4, 7}, {6, 4, 7},
                                 {7, 4, 7}, {8, 3, 7}, {9, 3, 6}, {10, 3, 6}};
    for (const LevelLimit& limit : limits) {
        for (const std::pair<std::size_t, int>& row :
             {std::pair<std::size_t, int>{100, limit.For100}, std::pair<std::size_t, int>{1000, limit.For1000}}) {
            const std::size_t n = row.first;
            const int largest = row.second;
            const TVector signal = RandomSignal(n, n);
            TDecomposition record;
            EXPECT_NO_THROW(Decompose(signal, limit.Order, largest, record))
                << "order " << limit.Order << ", " << n << " samples";
            EXPECT_THAT([&] { Decompose(signal, limit.Order, largest + 1, record); },
                        ThrowsMessage<Failure>(kSignalShorterThanFilter))
                << "order " << limit.Order << ", " << n << " samples";
        }
    }
    TDecomposition record;
    EXPECT_NO_THROW(Decompose(RandomSignal(100, 1), 1, 40, record));
    EXPECT_EQ(record.Approximation.size(), 1u);
    EXPECT_NO_THROW(Decompose({7.0}, 1, 5, record));
}

// DeepestLevel answers what Decompose does: the level count it names
// succeeds and one more fails, for every order, for lengths around every
// filter length and for the lengths of the table above.
TEST(DeepestLevel, IsTheLastLevelCountDecomposeAccepts)
{
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n <= 80; ++n) {
        lengths.push_back(n);
    }
    for (const std::size_t n : {100, 127, 128, 129, 1000, 1025}) {
        lengths.push_back(n);
    }
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        for (const std::size_t n : lengths) {
            const std::int32_t deepest = DeepestLevel(n, order);
            const TVector signal = RandomSignal(n, n + 1);
            TDecomposition record;
            SCOPED_TRACE(testing::Message() << "order " << order << ", " << n << " samples");
            if (deepest == kAnyLevelCount) {
                EXPECT_EQ(order, 1);
                EXPECT_NO_THROW(Decompose(signal, order, 40, record));
                continue;
            }
            EXPECT_NO_THROW(Decompose(signal, order, deepest, record));
            EXPECT_THAT([&] { Decompose(signal, order, deepest + 1, record); },
                        ThrowsMessage<Failure>(kSignalShorterThanFilter));
        }
    }
    EXPECT_EQ(DeepestLevel(0, 1), 0);
    EXPECT_EQ(DeepestLevel(1, 1), kAnyLevelCount);
    EXPECT_EQ(DeepestLevel(100, 3), 5);
    EXPECT_EQ(DeepestLevel(1000, 9), 6);
    EXPECT_THAT([] { DeepestLevel(100, 11); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
}

// A record made by Decompose rebuilds the signal within these fractions of
// its largest magnitude at any level count: the filters' stated inaccuracy
// for orders 2 to 10. They hold for random signals, not for worst cases: a
// +/-1 sign pattern of 1024 samples reaches 1.02e-10 for order 3 at 8 levels
// and 3.42e-10 for order 9 at 6 levels.
double MultiLevelTolerance(int order, int levels)
{
    if (order == 1) {
        // Rounding only: each level's analysis and synthesis add at most
        // 4 ulp of the largest magnitude (see UndoesOneLevelOfAnalysis).
        return 4 * std::numeric_limits<double>::epsilon() * std::max(levels, 1);
    }
    return order == 9 ? 3e-10 : 5e-11;
}

TEST(Reconstruct, RebuildsRandomSignalsAtEveryOrderAndLevelCount)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        for (std::size_t n : {1000u, 1001u}) {
            const TVector signal = RandomSignal(n, 5000 * order + n, 1e6);
            for (int levels = 0; levels <= 12; ++levels) {
                SCOPED_TRACE(::testing::Message()
                             << "order " << order << ", " << n << " samples, " << levels << " levels");
                TDecomposition record;
                try {
                    Decompose(signal, order, levels, record);
                } catch (const Failure&) {
                    break;  // the level limits are checked above
                }
                TVector output;
                Reconstruct(record, output);
                EXPECT_TRUE(NearRelativeToLargest(output, signal, MultiLevelTolerance(order, levels)));

                // The approximation-only rebuild equals the full formula run
                // on explicitly zeroed details, to the last bit.
                TDecomposition zeroed = record;
                for (TVector& detail : zeroed.Details) {
                    detail.assign(detail.size(), 0.0);
                }
                TVector expected;
                Reconstruct(zeroed, expected);
                ReconstructApproximation(record, output);
                EXPECT_TRUE(BitwiseEqual(output, expected));
                EXPECT_EQ(record.Details, zeroed.Details);

                // A second call sees the zeroed record and gives the same.
                TVector again;
                ReconstructApproximation(record, again);
                EXPECT_TRUE(BitwiseEqual(again, output));
            }
        }
    }
}

TEST(Decompose, TooShortAtSomeLevelLeavesThePartlyFilledRecord)
{
    TDecomposition record;
    EXPECT_THAT(
        [&] {
            Decompose({1, 2, 3, 4, 5, 6, 7, 8}, 2, 3, record);
        },
        ThrowsMessage<Failure>(kSignalShorterThanFilter));
    EXPECT_EQ(record.Order, 2);
    EXPECT_EQ(record.SignalLength, 8);
    ASSERT_EQ(record.Details.size(), 3u);
    EXPECT_EQ(record.Details[0].size(), 4u);
    EXPECT_TRUE(NearRelativeToLargest(record.Details[1], {0.3660254037824638, -3.8301270189191836}, kGivenDigits));
    EXPECT_TRUE(record.Details[2].empty());
    EXPECT_TRUE(NearRelativeToLargest(record.Approximation, {5.901923788648168, 12.098076211351833}, kGivenDigits));

    // Too short for the first level: the approximation is the signal itself.
    record = TDecomposition{};
    EXPECT_THAT([&] { Decompose({}, 1, 1, record); }, ThrowsMessage<Failure>(kSignalShorterThanFilter));
    EXPECT_THAT([&] { Decompose({1, 2}, 2, 1, record); }, ThrowsMessage<Failure>(kSignalShorterThanFilter));
    EXPECT_EQ(record.Approximation, (TVector{1, 2}));
    EXPECT_EQ(record.Details, std::vector<TVector>(1));
}

TEST(Decompose, InvalidOrderLeavesTheRecordUntouched)
{
    const TDecomposition before = Decomposed({1, 2, 3, 4}, 1, 2);
    for (std::int32_t order : {0, 11, -3}) {
        TDecomposition record = before;
        EXPECT_THAT([&] { Decompose({5, 6, 7, 8}, order, 1, record); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
        EXPECT_EQ(record.Order, before.Order);
        EXPECT_EQ(record.SignalLength, before.SignalLength);
        EXPECT_EQ(record.Approximation, before.Approximation);
        EXPECT_EQ(record.Details, before.Details);
    }
}

TEST(Decompose, NegativeLevelCountSetsTheHeaderButKeepsTheDetails)
{
    TDecomposition record = Decomposed({1, 2, 3, 4}, 1, 2);
    const std::vector<TVector> detailsBefore = record.Details;
    EXPECT_THAT([&] { Decompose({9, 8, 7}, 3, -1, record); }, ThrowsMessage<Failure>(kRangeCheckError));
    EXPECT_EQ(record.Order, 3);
    EXPECT_EQ(record.SignalLength, 3);
    EXPECT_EQ(record.Approximation, (TVector{9, 8, 7}));
    EXPECT_EQ(record.Details, detailsBefore);
}

TEST(Decompose, OverflowFailsWithoutStoringAnInfinity)
{
    TDecomposition record;
    EXPECT_THAT([&] { Decompose({1.5e308, 1.5e308}, 1, 1, record); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
    EXPECT_TRUE(AllFinite(record.Approximation));
    for (const TVector& detail : record.Details) {
        EXPECT_TRUE(AllFinite(detail));
    }
}

TEST(Decompose, ReadsASignalThatIsOneOfTheRecordsOwnVectors)
{
    const TVector signal = RandomSignal(37, 3);
    const TDecomposition expected = Decomposed(signal, 3, 2);

    TDecomposition record;
    record.Approximation = signal;
    Decompose(record.Approximation, 3, 2, record);
    EXPECT_EQ(record.Approximation, expected.Approximation);
    EXPECT_EQ(record.Details, expected.Details);

    record.Details = {signal, {1.0}};
    Decompose(record.Details[0], 3, 2, record);
    EXPECT_EQ(record.Approximation, expected.Approximation);
    EXPECT_EQ(record.Details, expected.Details);
}

TEST(Reconstruct, InvalidOrderLeavesTheOutputUntouched)
{
    const TDecomposition neverFilled;
    TVector output{42.0};
    EXPECT_THAT([&] { Reconstruct(neverFilled, output); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
    EXPECT_EQ(output, TVector{42.0});

    // ReconstructApproximation zeroes the details before it looks at the order.
    TDecomposition record = Decomposed({1, 2, 3, 4}, 1, 2);
    record.Order = 11;
    EXPECT_THAT([&] { ReconstructApproximation(record, output); }, ThrowsMessage<Failure>(kInvalidWaveletOrder));
    EXPECT_EQ(output, TVector{42.0});
    EXPECT_EQ(record.Details, (std::vector<TVector>{{0, 0}, {0}}));
}

TEST(Reconstruct, LengthMismatchLeavesTheRebuiltVectorInTheOutput)
{
    TDecomposition record;
    record.Order = 2;
    record.SignalLength = 3;
    record.Approximation = {1, 2};
    TVector output;
    EXPECT_THAT([&] { Reconstruct(record, output); }, ThrowsMessage<Failure>(kRestoredLengthMismatch));
    EXPECT_EQ(output, (TVector{1, 2}));

    // One level whose drop flag (SignalLength 5 is odd) cannot make 4 samples into 5.
    record = Decomposed({1, 2, 3, 4}, 1, 1);
    record.SignalLength = 5;
    EXPECT_THAT([&] { ReconstructApproximation(record, output); }, ThrowsMessage<Failure>(kRestoredLengthMismatch));
    EXPECT_TRUE(NearRelativeToLargest(output, {1.5, 1.5, 3.5}, kGivenDigits));
}

TEST(Reconstruct, OverflowFailsWithoutStoringAnInfinity)
{
    TDecomposition record;
    record.Order = 1;
    record.SignalLength = 2;
    record.Approximation = {1.5e308};
    record.Details = {{1.5e308}};
    TVector output;
    EXPECT_THAT([&] { Reconstruct(record, output); }, ThrowsMessage<Failure>(kFloatingPointOverflow));
    EXPECT_EQ(output.size(), 2u);
    EXPECT_TRUE(AllFinite(output));
}

// The rebuild level by level through SynthesisStep, each level into a vector
// of its own: what Reconstruct (or, with `zeroDetails`,
// ReconstructFromApproximation) must give to the last bit, however it lays
// out its levels. On a failure, the partly built level and the message.
std::pair<TVector, std::string> StepByStep(const TDecomposition& record, bool zeroDetails)
{
    const TVector& h = FilterForOrder(record.Order);
    TVector approx = record.Approximation;
    for (std::size_t k = record.Details.size(); k-- > 0;) {
        const std::int64_t split =
            k > 0 ? static_cast<std::int64_t>(record.Details[k - 1].size()) : record.SignalLength;
        const TVector detail = zeroDetails ? TVector(record.Details[k].size(), 0.0) : record.Details[k];
        TVector rebuilt;
        try {
            SynthesisStep(h, approx, detail, split % 2 != 0, rebuilt);
        } catch (const Failure& failure) {
            return {rebuilt, failure.what()};
        }
        approx = std::move(rebuilt);
    }
    return {approx, ""};
}

TEST(Reconstruct, IsTheLevelByLevelSynthesisToTheLastBit)
{
    // The finest level is rebuilt in place over its approximation, in
    // stretches that halve from the top: lengths of one stretch and of many,
    // odd lengths, one level and several, and runs near the double limit
    // that overflow in the upper and the lower stretches of the finest level.
    struct TCase {
        std::size_t Length;
        int Order;
        int Levels;
        std::vector<std::size_t> Spikes;  // signal positions where the finest levels overflow
    };
    const TCase cases[] = {{40, 2, 2, {}},       {1000, 1, 1, {}},    {5000, 10, 3, {}},
                           {4099, 3, 4, {}},     {20001, 6, 2, {}},   {65536, 2, 5, {}},
                           {6000, 4, 2, {4100}}, {6000, 4, 2, {300}}, {9001, 10, 2, {2000, 8000}}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.Length << " samples, order " << c.Order << ", " << c.Levels << " levels");
        TDecomposition record = Decomposed(RandomSignal(c.Length, 31 * c.Length + c.Order), c.Order, c.Levels);
        // A run near the double limit in the two finest levels' details
        // makes the finest level's sums pass it there.
        for (const std::size_t at : c.Spikes) {
            std::fill_n(record.Details[0].begin() + static_cast<std::ptrdiff_t>(at / 2), 40, 1.79e308);
            if (c.Levels > 1)
                std::fill_n(record.Details[1].begin() + static_cast<std::ptrdiff_t>(at / 4), 20, 1e308);
        }
        for (const bool zeroDetails : {false, true}) {
            const auto [expected, failure] = StepByStep(record, zeroDetails);
            TVector output;
            std::string message;
            try {
                zeroDetails ? ReconstructFromApproximation(record, output) : Reconstruct(record, output);
            } catch (const Failure& f) {
                message = f.what();
            }
            EXPECT_EQ(message, failure) << (zeroDetails ? "from the approximation" : "with the details");
            if (!zeroDetails && !c.Spikes.empty()) {
                EXPECT_EQ(failure, kFloatingPointOverflow);
            }
            EXPECT_TRUE(BitwiseEqual(output, expected))
                << (zeroDetails ? "from the approximation" : "with the details");
        }
    }
}

TEST(Reconstruct, WritesIntoOneOfTheRecordsOwnVectors)
{
    const TVector signal = RandomSignal(20, 9);
    TDecomposition record = Decomposed(signal, 2, 2);
    TVector expected;
    Reconstruct(record, expected);

    TDecomposition copy = record;
    Reconstruct(copy, copy.Approximation);
    EXPECT_EQ(copy.Approximation, expected);

    // The rebuild that leaves the record changes only the vector it writes.
    const TDecomposition original = record;
    TDecomposition kept = record;
    ReconstructFromApproximation(kept, kept.Details[0]);
    EXPECT_EQ(kept.Details[1], original.Details[1]);
    EXPECT_EQ(kept.Approximation, original.Approximation);

    ReconstructApproximation(record, expected);
    EXPECT_EQ(kept.Details[0], expected);
    ReconstructApproximation(record, record.Details[0]);
    EXPECT_EQ(record.Details[0], expected);
}

}  // namespace
