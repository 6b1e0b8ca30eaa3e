// TVector's storage: large vectors reuse freed blocks, start on huge-page
// boundaries, and still hold 0.0 in every element that growing adds.
#include <cstdint>

#include "tests/wavelet/EngineTestSupport.h"

namespace {

// 4 MiB of samples: a huge block.
constexpr std::size_t kHugeCount = sample_blocks::kHugeBlock / sizeof(double);

bool BlocksAreKept() {
#if SAMPLE_ALLOCATOR_PLAIN
    return false;
#else
    return true;
#endif
}

TEST(SampleAllocator, AFreedLargeBlockServesTheNextVectorOfItsSizeWithZeros) {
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

TEST(SampleAllocator, HugeBlocksStartOnAHugePageBoundary) {
    if (!BlocksAreKept()) {
        GTEST_SKIP() << "AddressSanitizer builds allocate every vector with operator new";
    }
    for (std::size_t count : {kHugeCount, kHugeCount + 1, 3 * kHugeCount + 5}) {
        const TVector samples(count);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(samples.data()) % sample_blocks::kHugePage, 0u) << count;
    }
}

TEST(SampleAllocator, CopiesOwnTheirSamples) {
    for (std::size_t count : {std::size_t{5}, kHugeCount}) {
        TVector original(count, 1.5);
        TVector copy = original;
        copy[0] = 2.5;
        EXPECT_EQ(original[0], 1.5);
        EXPECT_NE(copy.data(), original.data());
    }
}

}  // namespace
