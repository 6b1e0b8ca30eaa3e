#pragma once

// The allocator of TVector. Small vectors come from operator new as usual.
// Large ones (kLargeSampleBlock bytes and more, where operator new would map
// pages of its own anyway) get whole mappings of their own, and a freed one
// is kept for the next large vector instead of going back to the system.
// Mappings of kHugeBlock bytes and more are 2 MiB-aligned and advised for
// transparent huge pages.
//
// Why: on the virtual machines this program runs on, the first touch of a
// fresh 4 KiB page costs about 20 us, more than the transform does with it;
// a huge page's first touch costs about a third of that per byte, and a kept
// block costs nothing. The window and the engine free and allocate vectors of
// the same few sizes step after step (each analysis replaces the last one).
//
// What it keeps, and the memory bound: a freed block joins the kept ones
// (at most kKeptBlocksLimit bytes and kKeptBlocksCount blocks in all; the
// oldest go first). A request takes the smallest kept block that holds it,
// if that is at most twice its size, and gives the rest of that block back
// to the system. When none fits, kept blocks are given back, oldest first,
// until the new mapping keeps the bytes mapped in all (in use and kept)
// within kKeptSlack of the most ever in use. So the peak of mapped memory is
// at most kKeptSlack above the peak of the vectors themselves, while the
// blocks of a step that frees and allocates the same sizes again (an
// analysis and its reconstruction, repeated) stay mapped.
//
// When a new mapping fails, every kept block is given back and the mapping
// tried once more, so that what is kept never makes a request fail; before a
// failure is shown, the window gives them back too (ReleaseKeptSampleBlocks).
//
// Builds with AddressSanitizer allocate everything through operator new, so
// that every access to a vector stays checked.

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SAMPLE_ALLOCATOR_PLAIN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define SAMPLE_ALLOCATOR_PLAIN 1
#endif

namespace sample_blocks {

inline constexpr std::size_t kPage = std::size_t{4} << 10;
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Below this operator new serves a vector from its heap, reusing freed memory.
inline constexpr std::size_t kLargeSampleBlock = std::size_t{128} << 10;
// From this size on a block is made of huge pages; a smaller one would waste
// too large a part of its last huge page.
inline constexpr std::size_t kHugeBlock = std::size_t{4} << 20;
// Kept blocks in all, in bytes and in number; beyond either the oldest are
// given back.
inline constexpr std::size_t kKeptBlocksLimit = std::size_t{1} << 30;
inline constexpr std::size_t kKeptBlocksCount = 64;
// How far the mapped bytes may exceed the most ever in use.
inline constexpr std::size_t kKeptSlack = std::size_t{64} << 20;

// Whole huge pages for a huge block, whole small pages otherwise.
inline std::size_t MappedSize(std::size_t bytes)
{
    const std::size_t unit = bytes >= kHugeBlock ? kHugePage : kPage;
    return (bytes + unit - 1) / unit * unit;
}

class TBlockStore {
public:
    static TBlockStore& Instance()
    {
        // Never destroyed: vectors with static storage may be freed after it.
        static TBlockStore* store = new TBlockStore;
        return *store;
    }

    void* Take(std::size_t bytes)
    {
        const std::size_t size = MappedSize(bytes);
        {
            std::lock_guard lock(Mutex);
            // The smallest that fits; of equal ones the last freed, whose
            // pages are the likeliest to be in the caches still.
            auto best = Kept.end();
            for (auto block = Kept.begin(); block != Kept.end(); ++block) {
                if (block->Size >= size && (best == Kept.end() || block->Size <= best->Size)) {
                    best = block;
                }
            }
            // A block more than twice as large is left for a larger vector.
            if (best != Kept.end() && best->Size / 2 <= size) {
                const TBlock block = *best;
                KeptBytes -= block.Size;
                Kept.erase(best);
                if (block.Size > size) {
                    ::munmap(static_cast<char*>(block.Address) + size, block.Size - size);
                }
                LiveBytes += size;
                return block.Address;
            }
            PeakLiveBytes = std::max(PeakLiveBytes, LiveBytes + size);
            while (!Kept.empty() && LiveBytes + KeptBytes + size > PeakLiveBytes + kKeptSlack) {
                GiveBackOldestLocked();
            }
            // Counted before the mapping is made, so that a concurrent Take
            // sees it; undone below if the mapping fails.
            LiveBytes += size;
        }
        try {
            return MapFresh(size);
        } catch (const std::bad_alloc&) {
        }
        // The address space may be short only because of the kept blocks
        // (under a limit on it, or a strict overcommit policy): they all go
        // back before the request fails.
        GiveBackKept();
        try {
            return MapFresh(size);
        } catch (...) {
            std::lock_guard lock(Mutex);
            LiveBytes -= size;
            throw;
        }
    }

    // Every kept block goes back to the system, so that others (Qt, the C
    // library) can map that memory; the blocks in use stay.
    void GiveBackKept() noexcept
    {
        std::lock_guard lock(Mutex);
        while (!Kept.empty()) {
            GiveBackOldestLocked();
        }
    }

    void Give(void* address, std::size_t bytes) noexcept
    {
        const std::size_t size = MappedSize(bytes);
        std::lock_guard lock(Mutex);
        LiveBytes -= size;
        try {
            Kept.push_back({address, size});
        } catch (...) {
            ::munmap(address, size);
            return;
        }
        KeptBytes += size;
        while (KeptBytes > kKeptBlocksLimit || Kept.size() > kKeptBlocksCount) {
            GiveBackOldestLocked();
        }
    }

private:
    struct TBlock {
        void* Address;
        std::size_t Size;
    };

    TBlockStore() = default;

    void GiveBackOldestLocked()
    {
        ::munmap(Kept.front().Address, Kept.front().Size);
        KeptBytes -= Kept.front().Size;
        Kept.erase(Kept.begin());
    }

    // A fresh mapping of `size` bytes; a huge block starts on a huge-page
    // boundary: one huge page more is mapped and the ends trimmed.
    static void* MapFresh(std::size_t size)
    {
        if (size > std::numeric_limits<std::size_t>::max() - kHugePage) {
            throw std::bad_alloc();
        }
        if (size < kHugeBlock) {
            void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (block == MAP_FAILED) {
                throw std::bad_alloc();
            }
            return block;
        }
        void* mapped = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED) {
            throw std::bad_alloc();
        }
        const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
        const std::uintptr_t aligned = (start + kHugePage - 1) / kHugePage * kHugePage;
        if (aligned > start) {
            ::munmap(mapped, aligned - start);
        }
        const std::size_t after = start + size + kHugePage - (aligned + size);
        if (after > 0) {
            ::munmap(reinterpret_cast<void*>(aligned + size), after);
        }
        void* block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
        // Advice only: where huge pages are off, the block works with small ones.
        ::madvise(block, size, MADV_HUGEPAGE);
#endif
        return block;
    }

    std::mutex Mutex;
    std::vector<TBlock> Kept;  // oldest first
    std::size_t KeptBytes = 0;
    std::size_t LiveBytes = 0;  // in blocks handed out
    std::size_t PeakLiveBytes = 0;
};

}  // namespace sample_blocks

// Gives every kept block back to the system (TBlockStore::GiveBackKept).
inline void ReleaseKeptSampleBlocks() noexcept
{
    sample_blocks::TBlockStore::Instance().GiveBackKept();
}

template <typename T>
class TSampleAllocator {
public:
    using value_type = T;

    TSampleAllocator() noexcept = default;
    template <typename U>
    TSampleAllocator(const TSampleAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        if (!IsLarge(n)) {
            return std::allocator<T>().allocate(n);
        }
        return static_cast<T*>(sample_blocks::TBlockStore::Instance().Take(n * sizeof(T)));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        if (!IsLarge(n)) {
            std::allocator<T>().deallocate(p, n);
            return;
        }
        sample_blocks::TBlockStore::Instance().Give(p, n * sizeof(T));
    }

    friend bool operator==(const TSampleAllocator&, const TSampleAllocator&) noexcept { return true; }

private:
    static bool IsLarge([[maybe_unused]] std::size_t n)
    {
#if SAMPLE_ALLOCATOR_PLAIN
        return false;
#else
        return n >= sample_blocks::kLargeSampleBlock / sizeof(T);
#endif
    }
};
