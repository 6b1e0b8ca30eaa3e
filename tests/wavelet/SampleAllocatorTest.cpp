// TVector's storage: large vectors reuse freed blocks, start on huge-page
// boundaries, still hold 0.0 in every element that growing adds, and never
// share a block with another live vector; a shared copy has storage of its
// own.
#include <algorithm>
#include <cstdint>
#include <fstream>
#include <new>
#include <utility>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "common/SharedVector.h"
#include "tests/wavelet/EngineTestSupport.h"

namespace {

// 4 MiB of samples: a huge block.
constexpr std::size_t kHugeCount = sample_blocks::kHugeBlock / sizeof(double);

bool BlocksAreKept()
{
#if SAMPLE_ALLOCATOR_PLAIN
    return false;
#else
    return true;
#endif
}

TEST(SampleAllocator, AFreedLargeBlockServesTheNextVectorOfItsSizeWithZeros)
{
    if (!BlocksAreKept()) {
        GTEST_SKIP() << "AddressSanitizer builds allocate every vector with operator new";
    }
    const double* first = nullptr;
    {
        TVector samples(kHugeCount, 42.0);
        first = samples.data();
    }
    TVector again(kHugeCount);
    EXPECT_EQ(again.data(), first);
    EXPECT_EQ(again, TVector(kHugeCount, 0.0));
    again.resize(kHugeCount + 3);
    EXPECT_EQ(again.back(), 0.0);
}

TEST(SampleAllocator, HugeBlocksStartOnAHugePageBoundary)
{
    if (!BlocksAreKept()) {
        GTEST_SKIP() << "AddressSanitizer builds allocate every vector with operator new";
    }
    for (std::size_t count : {kHugeCount, kHugeCount + 1, 3 * kHugeCount + 5}) {
        const TVector samples(count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(samples.data()) % sample_blocks::kHugePage, 0u) << count;
    }
}

TEST(SampleAllocator, LiveVectorsKeepTheirOwnSamplesWhileBlocksAreReused)
{
    // Large vectors of several sizes, two of them freed so that the next ones
    // take their blocks (a larger one trimmed to size) and others of the same
    // sizes need blocks of their own, and copies of live vectors: no two live
    // vectors share a sample.
    constexpr std::size_t kLargeCount = sample_blocks::kLargeSampleBlock / sizeof(double);
    std::vector<TVector> live;
    for (std::size_t count : {kHugeCount, 3 * kLargeCount, kLargeCount, 2 * kHugeCount, 5 * kLargeCount}) {
        live.emplace_back(count, 1.0);
    }
    live.erase(live.begin() + 3);
    live.erase(live.begin() + 1);
    for (std::size_t count : {kHugeCount + 7, kHugeCount, 2 * kLargeCount, 2 * kLargeCount}) {
        live.emplace_back(count);
    }
    for (std::size_t original : {std::size_t{0}, std::size_t{1}}) {
        TVector copy = live[original];
        live.push_back(std::move(copy));
    }
    for (std::size_t v = 0; v < live.size(); ++v) {
        std::fill(live[v].begin(), live[v].end(), static_cast<double>(v + 2));
    }
    for (std::size_t v = 0; v < live.size(); ++v) {
        EXPECT_EQ(live[v], TVector(live[v].size(), static_cast<double>(v + 2))) << "vector " << v;
    }
}

// The address space the process has mapped now, in bytes.
std::size_t MappedBytes()
{
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

TEST(SampleAllocator, KeptBlocksGoBackBeforeARequestFails)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer's shadow memory leaves no address-space limit meaningful";
#endif
    if (!BlocksAreKept()) {
        GTEST_SKIP() << "AddressSanitizer builds allocate every vector with operator new";
    }
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Only the blocks of this test are kept.
    ReleaseKeptSampleBlocks();
    {
        // Freed, both are kept for reuse: 128 MiB still mapped.
        const TVector first(64 * kMiB / sizeof(double), 1.0);
        const TVector second(64 * kMiB / sizeof(double), 2.0);
    }
    // 100 MiB more than is mapped now: a vector of 180 MiB fits only where
    // the kept blocks go back.
    rlimit before{};
    ::getrlimit(RLIMIT_AS, &before);
    rlimit capped = before;
    capped.rlim_cur = std::min<rlim_t>(before.rlim_max, MappedBytes() + 100 * kMiB);
    ASSERT_EQ(::setrlimit(RLIMIT_AS, &capped), 0);
    bool made = false;
    try {
        const TVector large(180 * kMiB / sizeof(double), 3.0);
        made = large.back() == 3.0;
    } catch (const std::bad_alloc&) {
    }
    ::setrlimit(RLIMIT_AS, &before);
    EXPECT_TRUE(made);
}

TEST(SharedVector, SharedCopyHoldsTheValuesInStorageOfItsOwn)
{
    // Empty, smaller than a huge page, and spanning several of them.
    // The source changed afterwards (as the window's analysis is by a
    // synthesis) leaves the copy as it was.
    for (std::size_t count : {std::size_t{0}, std::size_t{1000}, std::size_t{3} << 20}) {
        const TVector values = engine_test::RandomSignal(count, 3);
        TVector source = values;
        const TSharedVector copy = SharedCopy(source);
        std::fill(source.begin(), source.end(), 0.0);
        EXPECT_EQ(*copy, values);
    }
}

}  // namespace
