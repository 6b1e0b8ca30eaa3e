#pragma once

// Transparent huge pages for the 2 MiB-aligned inside of a block of memory
// about to be written for the first time. On the virtual machines this
// program runs on, the first touch of a fresh 4 KiB page costs about 20 us; a
// huge page's costs about a third of that per byte. Advice only: where the
// kernel declines (huge pages off, or "never"), the block is the same in
// small pages.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>

inline void AdviseHugePages(const void* data, std::size_t bytes)
{
    constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
    const auto address = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (address + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (address + bytes) & ~(kHugePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}
