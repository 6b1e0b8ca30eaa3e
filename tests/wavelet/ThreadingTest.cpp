// Splitting a level between threads: the ranges the work is cut into, and
// results that are the single-thread ones to the last bit for every order,
// odd and even lengths, and split points anywhere (in the wrapped head and
// tail, inside tiles, on their edges), overflow included. The rebuild from
// the approximation alone that leaves the record as it is gives
// ReconstructApproximation's results to the last bit, however it is split.
// Tasks run side by side on the same threads: each once, the lowest failure
// reported, and never more threads at work than the setting.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/Stationary.h"
#include "wavelet/WavInternals.h"

namespace {

using engine_test::BitwiseEqual;
using engine_test::RandomSignal;
using engine_test::ScopedThreading;

struct RangeRecord {
    std::size_t First;
    std::size_t Last;
    std::thread::id Thread;
};

std::vector<RangeRecord> RangesOf(std::size_t count, std::size_t workPerElement, const TThreading& threading)
{
    ScopedThreading scope(threading);
    std::mutex mutex;
    std::vector<RangeRecord> ranges;
    const std::size_t result =
        wavelet_detail::ComputeInRanges(count, workPerElement, [&](std::size_t first, std::size_t last) {
            std::lock_guard lock(mutex);
            ranges.push_back({first, last, std::this_thread::get_id()});
            return last;
        });
    EXPECT_EQ(result, count);
    std::sort(ranges.begin(), ranges.end(),
              [](const RangeRecord& a, const RangeRecord& b) { return a.First < b.First; });
    return ranges;
}

TEST(ComputeInRanges, CoversTheElementsOnceAndSplitsOnlyWhenWorthwhile)
{
    struct Row {
        std::size_t Count;
        std::size_t WorkPerElement;
        TThreading Threading;
        bool Split;
    };
    const Row rows[] = {
        {1000, 4, {1, 1}, false},     // one thread: the plain path
        {1000, 4, {3, 5000}, false},  // 4000 multiply-adds: less than twice the minimum
        {1000, 4, {3, 2000}, true},   // chunks of a quarter of the minimum
        {1000, 4, {3, 1}, true},      // as fine as one element
        {2, 4, {7, 1}, true},         // ranges of one element
        {0, 4, {4, 1}, false},        // nothing to do: one empty range
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.Count << " elements, " << row.Threading.Threads << " threads, "
                                          << row.Threading.MinWorkPerThread << " multiply-adds at least");
        const std::vector<RangeRecord> ranges = RangesOf(row.Count, row.WorkPerElement, row.Threading);
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front().First, 0u);
        EXPECT_EQ(ranges.back().Last, row.Count);
        for (std::size_t part = 1; part < ranges.size(); ++part) {
            EXPECT_EQ(ranges[part].First, ranges[part - 1].Last);
            EXPECT_LT(ranges[part].First, ranges[part].Last);
        }
        EXPECT_EQ(ranges.size() > 1, row.Split);
        if (!row.Split) {
            EXPECT_EQ(ranges[0].Thread, std::this_thread::get_id());
        }
    }
}

TEST(ComputeInRanges, ReportsTheFirstUnstoredElementOverAllRanges)
{
    ScopedThreading scope({4, 1});
    // Ranges of one element; two of them stop before their element.
    const std::size_t result = wavelet_detail::ComputeInRanges(
        400, 1, [](std::size_t first, std::size_t last) { return first == 117 || first == 303 ? first : last; });
    EXPECT_EQ(result, 117u);
}

// Every thread that took part in a run: the tasks' own and those the
// engine's splits inside them ran on.
class ThreadLog {
public:
    void Note()
    {
        std::lock_guard lock(Mutex);
        Seen.insert(std::this_thread::get_id());
    }
    std::size_t Count()
    {
        std::lock_guard lock(Mutex);
        return Seen.size();
    }

private:
    std::mutex Mutex;
    std::set<std::thread::id> Seen;
};

TEST(RunSideBySide, RunsEveryTaskOnceAndSharesOnlyWhenWorthwhile)
{
    struct Row {
        std::size_t Tasks;
        std::size_t WorkPerTask;
        TThreading Threading;
        bool OnCallerOnly;
    };
    const Row rows[] = {
        {40, 1000, {1, 1}, true},      // one thread: plain calls in order
        {40, 10, {3, 5000}, true},     // 400 multiply-adds: less than twice the minimum
        {1, 1000000, {3, 1}, true},    // a single task
        {0, 1000000, {3, 1}, true},    // nothing to do
        {40, 1000, {3, 1000}, false},  // worthwhile
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.Tasks << " tasks, " << row.Threading.Threads << " threads, "
                                          << row.Threading.MinWorkPerThread << " multiply-adds at least");
        ScopedThreading scope(row.Threading);
        std::vector<std::atomic<int>> runs(row.Tasks);
        std::vector<std::size_t> order;
        std::set<std::thread::id> threads;
        std::mutex mutex;
        RunSideBySide(row.Tasks, row.WorkPerTask, [&](std::size_t i) {
            ++runs[i];
            std::lock_guard lock(mutex);
            order.push_back(i);
            threads.insert(std::this_thread::get_id());
        });
        for (std::size_t i = 0; i < row.Tasks; ++i) {
            EXPECT_EQ(runs[i], 1) << "task " << i;
        }
        if (row.OnCallerOnly) {
            std::vector<std::size_t> inOrder(row.Tasks);
            for (std::size_t i = 0; i < row.Tasks; ++i) {
                inOrder[i] = i;
            }
            EXPECT_EQ(order, inOrder);
            EXPECT_LE(threads.size(), 1u);
            EXPECT_TRUE(threads.empty() || *threads.begin() == std::this_thread::get_id());
        }
    }
}

TEST(RunSideBySide, TasksRunAtTheSameTimeWhenTheSettingAllows)
{
    // Each of two tasks waits for the other to start: only two threads at
    // once get both through without the wait running out.
    ScopedThreading scope({2, 1});
    std::mutex mutex;
    std::condition_variable arrived;
    int started = 0;
    bool metTheOther[2] = {false, false};
    RunSideBySide(2, 1000, [&](std::size_t i) {
        std::unique_lock lock(mutex);
        ++started;
        arrived.notify_all();
        metTheOther[i] = arrived.wait_for(lock, std::chrono::seconds(20), [&] { return started == 2; });
    });
    EXPECT_TRUE(metTheOther[0]);
    EXPECT_TRUE(metTheOther[1]);
}

TEST(RunSideBySide, EngineWorkInATaskStaysOnItsThreadAndTheThreadsStayWithinTheSetting)
{
    for (const unsigned threads : {2u, 3u}) {
        SCOPED_TRACE(::testing::Message() << threads << " threads");
        ScopedThreading scope({threads, 1});
        ThreadLog log;
        std::atomic<int> splitInsideATask{0};
        RunSideBySide(12, 1000, [&](std::size_t) {
            log.Note();
            const std::thread::id task = std::this_thread::get_id();
            wavelet_detail::ComputeInRanges(1000, 4, [&](std::size_t first, std::size_t last) {
                log.Note();
                if (first != 0 || last != 1000 || std::this_thread::get_id() != task) {
                    ++splitInsideATask;
                }
                return last;
            });
            // A run of its own inside a task stays on the task's thread too.
            RunSideBySide(4, 1000, [&](std::size_t) {
                if (std::this_thread::get_id() != task) {
                    ++splitInsideATask;
                }
            });
        });
        EXPECT_EQ(splitInsideATask, 0);
        EXPECT_LE(log.Count(), threads);

        // A single task is a plain call: its engine work splits as ever.
        std::vector<RangeRecord> ranges;
        RunSideBySide(1, 1000, [&](std::size_t) { ranges = RangesOf(1000, 4, {threads, 1}); });
        EXPECT_GT(ranges.size(), 1u);
    }
}

TEST(RunSideBySide, ReportsTheLowestFailureAndStartsNoTaskAfterIt)
{
    for (const TThreading& threading : {TThreading{1, 1}, TThreading{3, 1}}) {
        SCOPED_TRACE(::testing::Message() << threading.Threads << " threads");
        ScopedThreading scope(threading);
        std::vector<std::atomic<int>> runs(100);
        EXPECT_THAT(
            [&] {
                RunSideBySide(100, 1000, [&](std::size_t i) {
                    ++runs[i];
                    if (i == 37 || i == 80) {
                        throw Failure("task " + std::to_string(i));
                    }
                });
            },
            ::testing::ThrowsMessage<Failure>("task 37"));
        for (std::size_t i = 0; i < 100; ++i) {
            EXPECT_LE(runs[i], 1) << "task " << i;
            if (i <= 37 || threading.Threads == 1) {
                EXPECT_EQ(runs[i], i <= 37 ? 1 : 0) << "task " << i;
            }
        }
    }
}

// Everything the engine computes from one signal, to compare bit for bit;
// each stage runs even when an earlier one failed, and its failure is kept.
struct EngineResults {
    TVector Approx;
    TVector Detail;
    TVector Synthesized;
    TDecomposition Record;
    TVector Rebuilt;
    TVector FromApproximation;
    TVector ApproximationOnly;
    std::vector<std::string> Failures;
};

EngineResults RunEngine(const TVector& signal, int order, int levels)
{
    EngineResults results;
    const auto attempt = [&results](auto&& stage) {
        try {
            stage();
            results.Failures.emplace_back();
        } catch (const Failure& failure) {
            results.Failures.emplace_back(failure.what());
        }
    };
    const TVector& h = FilterForOrder(order);
    attempt([&] { AnalysisStep(signal, h, results.Approx, results.Detail); });
    attempt([&] { SynthesisStep(h, results.Approx, results.Detail, signal.size() % 2 != 0, results.Synthesized); });
    attempt([&] { Decompose(signal, order, levels, results.Record); });
    attempt([&] { Reconstruct(results.Record, results.Rebuilt); });
    attempt([&] { ReconstructFromApproximation(results.Record, results.FromApproximation); });
    TDecomposition zeroed = results.Record;
    attempt([&] { ReconstructApproximation(zeroed, results.ApproximationOnly); });
    return results;
}

void ExpectSameResults(const EngineResults& actual, const EngineResults& expected)
{
    EXPECT_EQ(actual.Failures, expected.Failures);
    EXPECT_TRUE(BitwiseEqual(actual.Approx, expected.Approx));
    EXPECT_TRUE(BitwiseEqual(actual.Detail, expected.Detail));
    EXPECT_TRUE(BitwiseEqual(actual.Synthesized, expected.Synthesized));
    EXPECT_TRUE(BitwiseEqual(actual.Record.Approximation, expected.Record.Approximation));
    ASSERT_EQ(actual.Record.Details.size(), expected.Record.Details.size());
    for (std::size_t k = 0; k < actual.Record.Details.size(); ++k) {
        EXPECT_TRUE(BitwiseEqual(actual.Record.Details[k], expected.Record.Details[k])) << "level " << k + 1;
    }
    EXPECT_TRUE(BitwiseEqual(actual.Rebuilt, expected.Rebuilt));
    EXPECT_TRUE(BitwiseEqual(actual.FromApproximation, expected.FromApproximation));
    EXPECT_TRUE(BitwiseEqual(actual.ApproximationOnly, expected.ApproximationOnly));
}

// The deepest level count that the signal allows, at most 4.
int LevelsFor(std::size_t n, int order)
{
    int levels = 0;
    while (levels < 4 && n + n % 2 >= 2u * order) {
        n = (n + n % 2) / 2;
        ++levels;
    }
    return levels;
}

TEST(Threading, EverySplitGivesTheSingleThreadResultsToTheLastBit)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        // From the shortest signal (every range in the wrapped part) to a few
        // tiles of 256 outputs per range.
        for (std::size_t n : {2u * order - 1, 2u * order + 6, 2u * order + 7, 255u, 1000u, 1001u, 4099u, 5120u}) {
            const TVector signal = RandomSignal(n, 7000 * order + n);
            const int levels = LevelsFor(n, order);
            EngineResults single;
            {
                ScopedThreading scope({1, 1});
                single = RunEngine(signal, order, levels);
            }
            ASSERT_EQ(single.Failures, std::vector<std::string>(6)) << "order " << order << ", " << n << " samples";
            for (unsigned threads : {2u, 5u}) {
                SCOPED_TRACE(::testing::Message()
                             << "order " << order << ", " << n << " samples, " << threads << " threads");
                ScopedThreading scope({threads, 1});
                ExpectSameResults(RunEngine(signal, order, levels), single);
            }
        }
    }
}

TEST(Threading, OverflowLeavesTheSameOutputsAsOnOneThread)
{
    // Two runs of samples near the double limit, in the middle and near the
    // end, where any filter's sums pass it (the taps add up to sqrt(2)): the
    // first failing element lies in the second of three ranges, and the
    // third range fails as well.
    const auto spike = [](TVector& v, std::size_t at) { std::fill_n(v.begin() + at, 20, 1.7e308); };
    for (int order : {1, 2, 10}) {
        TVector signal = RandomSignal(3000, 11 * order);
        spike(signal, 1500);
        spike(signal, 2900);
        EngineResults single;
        {
            ScopedThreading scope({1, 1});
            single = RunEngine(signal, order, 3);
        }
        EXPECT_EQ(single.Failures[0], kFloatingPointOverflow) << "order " << order;
        EXPECT_EQ(single.Failures[2], kFloatingPointOverflow) << "order " << order;
        ScopedThreading scope({3, 1});
        ExpectSameResults(RunEngine(signal, order, 3), single);

        // The same for a synthesis whose rebuilt signal overflows.
        const TVector& h = FilterForOrder(order);
        TVector approx = RandomSignal(3000, 13 * order);
        TVector detail = RandomSignal(3000, 17 * order);
        for (std::size_t at : {1200u, 2500u}) {
            spike(approx, at);
            spike(detail, at);
        }
        TVector threaded;
        EXPECT_THAT([&] { SynthesisStep(h, approx, detail, false, threaded); },
                    ::testing::ThrowsMessage<Failure>(kFloatingPointOverflow));
        TVector plain;
        {
            ScopedThreading one({1, 1});
            EXPECT_THROW(SynthesisStep(h, approx, detail, false, plain), Failure);
        }
        EXPECT_TRUE(BitwiseEqual(threaded, plain)) << "order " << order;
    }
}

// The record's vectors, bit for bit.
::testing::AssertionResult SameRecord(const TDecomposition& actual, const TDecomposition& expected)
{
    if (actual.Order != expected.Order || actual.SignalLength != expected.SignalLength ||
        actual.Details.size() != expected.Details.size()) {
        return ::testing::AssertionFailure() << "the record's header or level count changed";
    }
    if (auto same = BitwiseEqual(actual.Approximation, expected.Approximation); !same) {
        return same << " (approximation)";
    }
    for (std::size_t k = 0; k < actual.Details.size(); ++k) {
        if (auto same = BitwiseEqual(actual.Details[k], expected.Details[k]); !same) {
            return same << " (details of level " << k + 1 << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

const TThreading kOneThread{1, 1};
const TThreading kThreeThreadsSplittingEveryLevel{3, 1};

TEST(ReconstructFromApproximation, IsReconstructApproximationToTheLastBitAndLeavesTheRecord)
{
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        for (std::size_t n : {1u, 2u * order - 1, 2u * order, 2u * order + 7, 255u, 1001u, 4099u}) {
            const TVector signal = RandomSignal(n, 9000 * order + n);
            const std::int32_t deepest = std::min(DeepestLevel(n, order), 12);
            for (std::int32_t levels = 0; levels <= deepest; ++levels) {
                TDecomposition record;
                Decompose(signal, order, levels, record);
                const TDecomposition before = record;
                TVector expected;
                {
                    ScopedThreading scope(kOneThread);
                    TDecomposition zeroed = record;
                    ReconstructApproximation(zeroed, expected);
                }
                for (const TThreading& threading : {kOneThread, kThreeThreadsSplittingEveryLevel}) {
                    SCOPED_TRACE(::testing::Message() << "order " << order << ", " << n << " samples, " << levels
                                                      << " levels, " << threading.Threads << " threads");
                    ScopedThreading scope(threading);
                    TVector output;
                    ReconstructFromApproximation(record, output);
                    EXPECT_TRUE(BitwiseEqual(output, expected));
                    EXPECT_TRUE(SameRecord(record, before));
                }
            }
        }
    }
}

TEST(ReconstructFromApproximation, SignsItsZerosAsTheZeroedDetailsWould)
{
    // Approximations of the smallest subnormals rebuild to zeros of either
    // sign, which the shortcut evaluates again on zero details: never on the
    // record's own details, which here are anything but zero.
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double pattern[] = {tiny, -0.0, -tiny, 0.0, -0.0, -tiny, tiny, -0.0, 0.0, -tiny, -0.0, -0.0, tiny};
    for (int order = kMinWaveletOrder; order <= kMaxWaveletOrder; ++order) {
        TDecomposition record;
        record.Order = order;
        record.SignalLength = 2 * 600 - 1;
        record.Approximation.resize(600);
        for (std::size_t i = 0; i < record.Approximation.size(); ++i) {
            record.Approximation[i] = pattern[(i * 5 + order) % std::size(pattern)];
        }
        record.Details = {RandomSignal(600, 31 * order)};
        const TDecomposition before = record;
        TVector expected;
        TDecomposition zeroed = record;
        ReconstructApproximation(zeroed, expected);
        // The formula itself, on details of +0.0.
        ASSERT_TRUE(BitwiseEqual(expected, engine_test::ReferenceSynthesis(FilterForOrder(order), record.Approximation,
                                                                           TVector(600, 0.0), true)));
        for (const TThreading& threading : {kOneThread, kThreeThreadsSplittingEveryLevel}) {
            ScopedThreading scope(threading);
            TVector output;
            ReconstructFromApproximation(record, output);
            EXPECT_TRUE(BitwiseEqual(output, expected)) << "order " << order << ", " << threading.Threads << " threads";
            EXPECT_TRUE(SameRecord(record, before));
        }
    }
}

TEST(ReconstructFromApproximation, FailsAsReconstructApproximationDoesWithTheRecordUntouched)
{
    struct Row {
        const char* Name;
        TDecomposition Record;
        const char* Message;
    };
    // Order 9's odd taps add up to 1.44 in magnitude: nine approximations near
    // the double limit, signed as those taps, overflow one output in the middle.
    TDecomposition overflowing;
    overflowing.Order = 9;
    overflowing.SignalLength = 2000;
    overflowing.Approximation = RandomSignal(1000, 41);
    const TVector& h = FilterForOrder(9);
    for (std::size_t j = 0; j < 9; ++j) {
        overflowing.Approximation[600 + j] = h[17 - 2 * j] > 0 ? 1.7e308 : -1.7e308;
    }
    overflowing.Details = {RandomSignal(1000, 43)};
    TDecomposition tooLong;
    Decompose(RandomSignal(40, 53), 3, 2, tooLong);
    tooLong.SignalLength = 41;
    TDecomposition badOrder = tooLong;
    badOrder.Order = 11;
    const Row rows[] = {
        {"order 11", badOrder, kInvalidWaveletOrder},
        {"signal length not the rebuilt one", tooLong, kRestoredLengthMismatch},
        {"overflow in the middle", overflowing, kFloatingPointOverflow},
    };
    for (const Row& row : rows) {
        for (const TThreading& threading : {kOneThread, kThreeThreadsSplittingEveryLevel}) {
            SCOPED_TRACE(::testing::Message() << row.Name << ", " << threading.Threads << " threads");
            ScopedThreading scope(threading);
            TVector expected{42.0};
            TDecomposition zeroed = row.Record;
            EXPECT_THAT([&] { ReconstructApproximation(zeroed, expected); },
                        ::testing::ThrowsMessage<Failure>(row.Message));
            TVector output{42.0};
            EXPECT_THAT([&] { ReconstructFromApproximation(row.Record, output); },
                        ::testing::ThrowsMessage<Failure>(row.Message));
            EXPECT_TRUE(BitwiseEqual(output, expected));
        }
    }
}

// The undecimated steps, split anywhere between threads, give the one-thread
// results to the last bit, and report a value beyond the range alike.
TEST(StationarySteps, AreTheSameOnAnyNumberOfThreads)
{
    const double big = std::numeric_limits<double>::max();
    for (const int order : {1, 4, 10}) {
        const TVector& h = FilterForOrder(order);
        for (const std::size_t n : {40u, 1000u, 4096u}) {
            for (const std::size_t step : {1u, 4u, 16u}) {
                for (const bool overflowing : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << "order " << order << ", " << n << " samples, step " << step
                                                      << (overflowing ? ", overflowing" : ""));
                    // Two largest doubles that one output's neighbouring taps meet.
                    TVector signal = RandomSignal(n, 700 * order + n);
                    if (overflowing)
                        signal[n / 3] = signal[n / 3 + step] = big;
                    TVector next[2], detail[2], rebuilt[2];
                    bool finite[2][2];
                    for (const std::size_t t : {0u, 1u}) {
                        ScopedThreading scope(t == 0 ? kOneThread : kThreeThreadsSplittingEveryLevel);
                        finite[t][0] = StationaryAnalysisStep(signal, h, step, next[t], &detail[t]);
                        finite[t][1] = StationarySynthesisStep(h, signal, &signal, step, rebuilt[t]);
                    }
                    EXPECT_EQ(finite[0][0], !overflowing);
                    EXPECT_EQ(finite[1][0], finite[0][0]);
                    EXPECT_EQ(finite[1][1], finite[0][1]);
                    EXPECT_TRUE(BitwiseEqual(next[1], next[0]));
                    EXPECT_TRUE(BitwiseEqual(detail[1], detail[0]));
                    EXPECT_TRUE(BitwiseEqual(rebuilt[1], rebuilt[0]));
                }
            }
        }
    }
}

}  // namespace
