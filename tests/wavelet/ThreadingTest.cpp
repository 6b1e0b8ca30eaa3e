// Splitting a level between threads: the ranges the work is cut into, and
// results that are the single-thread ones to the last bit for every order,
// odd and even lengths, and split points anywhere (in the wrapped head and
// tail, inside tiles, on their edges), overflow included.
#include <algorithm>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "tests/wavelet/EngineTestSupport.h"
#include "wavelet/WavInternals.h"

namespace {

using engine_test::BitwiseEqual;
using engine_test::RandomSignal;
using wavelet_detail::TThreading;

// Sets the engine's threading for one scope and restores it afterwards.
class ScopedThreading {
public:
    explicit ScopedThreading(const TThreading& threading) : Saved(wavelet_detail::CurrentThreading()) {
        wavelet_detail::SetThreading(threading);
    }
    ~ScopedThreading() { wavelet_detail::SetThreading(Saved); }
    ScopedThreading(const ScopedThreading&) = delete;
    ScopedThreading& operator=(const ScopedThreading&) = delete;

private:
    TThreading Saved;
};

struct RangeRecord {
    std::size_t first;
    std::size_t last;
    std::thread::id thread;
};

std::vector<RangeRecord> RangesOf(std::size_t count, std::size_t workPerElement, const TThreading& threading) {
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
              [](const RangeRecord& a, const RangeRecord& b) { return a.first < b.first; });
    return ranges;
}

TEST(ComputeInRanges, CoversTheElementsOnceAndSplitsOnlyWhenWorthwhile) {
    struct Row {
        std::size_t count;
        std::size_t workPerElement;
        TThreading threading;
        bool split;
    };
    const Row rows[] = {
        {1000, 4, {1, 1}, false},    // one thread: the plain path
        {1000, 4, {3, 5000}, false},  // 4000 multiply-adds: less than twice the minimum
        {1000, 4, {3, 2000}, true},   // chunks of a quarter of the minimum
        {1000, 4, {3, 1}, true},      // as fine as one element
        {2, 4, {7, 1}, true},         // ranges of one element
        {0, 4, {4, 1}, false},        // nothing to do: one empty range
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.count << " elements, " << row.threading.Threads << " threads, "
                                          << row.threading.MinWorkPerThread << " multiply-adds at least");
        const std::vector<RangeRecord> ranges = RangesOf(row.count, row.workPerElement, row.threading);
        ASSERT_FALSE(ranges.empty());
        EXPECT_EQ(ranges.front().first, 0u);
        EXPECT_EQ(ranges.back().last, row.count);
        for (std::size_t part = 1; part < ranges.size(); ++part) {
            EXPECT_EQ(ranges[part].first, ranges[part - 1].last);
            EXPECT_LT(ranges[part].first, ranges[part].last);
        }
        EXPECT_EQ(ranges.size() > 1, row.split);
        if (!row.split) {
            EXPECT_EQ(ranges[0].thread, std::this_thread::get_id());
        }
    }
}

TEST(ComputeInRanges, ReportsTheFirstUnstoredElementOverAllRanges) {
    ScopedThreading scope({4, 1});
    // Ranges of one element; two of them stop before their element.
    const std::size_t result = wavelet_detail::ComputeInRanges(
        400, 1, [](std::size_t first, std::size_t last) { return first == 117 || first == 303 ? first : last; });
    EXPECT_EQ(result, 117u);
}

// Everything the engine computes from one signal, to compare bit for bit;
// each stage runs even when an earlier one failed, and its failure is kept.
struct EngineResults {
    TVector approx;
    TVector detail;
    TVector synthesized;
    TDecomposition record;
    TVector rebuilt;
    TVector approximationOnly;
    std::vector<std::string> failures;
};

EngineResults RunEngine(const TVector& signal, int order, int levels) {
    EngineResults results;
    const auto attempt = [&results](auto&& stage) {
        try {
            stage();
            results.failures.emplace_back();
        } catch (const Failure& failure) {
            results.failures.emplace_back(failure.what());
        }
    };
    const TVector& h = FilterForOrder(order);
    attempt([&] { AnalysisStep(signal, h, results.approx, results.detail); });
    attempt([&] { SynthesisStep(h, results.approx, results.detail, signal.size() % 2 != 0, results.synthesized); });
    attempt([&] { Decompose(signal, order, levels, results.record); });
    attempt([&] { Reconstruct(results.record, results.rebuilt); });
    TDecomposition zeroed = results.record;
    attempt([&] { ReconstructApproximation(zeroed, results.approximationOnly); });
    return results;
}

void ExpectSameResults(const EngineResults& actual, const EngineResults& expected) {
    EXPECT_EQ(actual.failures, expected.failures);
    EXPECT_TRUE(BitwiseEqual(actual.approx, expected.approx));
    EXPECT_TRUE(BitwiseEqual(actual.detail, expected.detail));
    EXPECT_TRUE(BitwiseEqual(actual.synthesized, expected.synthesized));
    EXPECT_TRUE(BitwiseEqual(actual.record.Approximation, expected.record.Approximation));
    ASSERT_EQ(actual.record.Details.size(), expected.record.Details.size());
    for (std::size_t k = 0; k < actual.record.Details.size(); ++k) {
        EXPECT_TRUE(BitwiseEqual(actual.record.Details[k], expected.record.Details[k])) << "level " << k + 1;
    }
    EXPECT_TRUE(BitwiseEqual(actual.rebuilt, expected.rebuilt));
    EXPECT_TRUE(BitwiseEqual(actual.approximationOnly, expected.approximationOnly));
}

// The deepest level count that the signal allows, at most 4.
int LevelsFor(std::size_t n, int order) {
    int levels = 0;
    while (levels < 4 && n + n % 2 >= 2u * order) {
        n = (n + n % 2) / 2;
        ++levels;
    }
    return levels;
}

TEST(Threading, EverySplitGivesTheSingleThreadResultsToTheLastBit) {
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
            ASSERT_EQ(single.failures, std::vector<std::string>(5)) << "order " << order << ", " << n << " samples";
            for (unsigned threads : {2u, 5u}) {
                SCOPED_TRACE(::testing::Message()
                             << "order " << order << ", " << n << " samples, " << threads << " threads");
                ScopedThreading scope({threads, 1});
                ExpectSameResults(RunEngine(signal, order, levels), single);
            }
        }
    }
}

TEST(Threading, OverflowLeavesTheSameOutputsAsOnOneThread) {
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
        EXPECT_EQ(single.failures[0], kFloatingPointOverflow) << "order " << order;
        EXPECT_EQ(single.failures[2], kFloatingPointOverflow) << "order " << order;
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

}  // namespace
