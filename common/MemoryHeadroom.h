#pragma once

// Memory for work that must not run out halfway. Our own allocations fail
// with std::bad_alloc and unwind cleanly, but parts of Qt, the chart library
// and fontconfig do not survive a failed allocation: they abort or crash, and
// showing the failure takes memory of its own. So the program asks before
// such work whether the memory it will need is there (EnsureHeadroom), and the
// window holds a reserve that it gives back just before it shows a failure
// (TMemoryReserve).
//
// Both ask the system for address space the way an allocation does: a
// private, writable mapping of the size, made and unmade at once without
// touching a page. It fails as a large allocation would under a limit on the
// address space (RLIMIT_AS) or a strict overcommit policy, and costs no
// memory otherwise.

#include <sys/mman.h>

#include <cstddef>
#include <new>

#include "common/SampleAllocator.h"

namespace memory_headroom {

inline void* MapUntouched(std::size_t bytes) noexcept
{
    void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return block == MAP_FAILED ? nullptr : block;
}

}  // namespace memory_headroom

inline constexpr std::size_t kMebibyte = std::size_t{1} << 20;

// Whether `bytes` more could be allocated now (0 always can). The sample
// blocks kept for reuse count as room: they are given back when the room is
// short without them.
inline bool HasHeadroom(std::size_t bytes) noexcept
{
    if (bytes == 0)
        return true;
    void* block = memory_headroom::MapUntouched(bytes);
    if (block == nullptr) {
        ReleaseKeptSampleBlocks();
        block = memory_headroom::MapUntouched(bytes);
    }
    if (block == nullptr)
        return false;
    ::munmap(block, bytes);
    return true;
}

// Throws std::bad_alloc unless HasHeadroom(bytes).
inline void EnsureHeadroom(std::size_t bytes)
{
    if (!HasHeadroom(bytes))
        throw std::bad_alloc();
}

// Address space held back for a moment of need: while it is held, every
// other allocation fails that much earlier; Release gives it to them.
class TMemoryReserve {
public:
    // Holds `bytes` at once, if the system gives them.
    explicit TMemoryReserve(std::size_t bytes) noexcept : Bytes(bytes) { Renew(); }
    ~TMemoryReserve() { Release(); }
    TMemoryReserve(const TMemoryReserve&) = delete;
    TMemoryReserve& operator=(const TMemoryReserve&) = delete;

    // Gives the reserve back; answers whether it was held.
    bool Release() noexcept
    {
        if (Block == nullptr)
            return false;
        ::munmap(Block, Bytes);
        Block = nullptr;
        return true;
    }
    // Holds the reserve again when it is not held and the system gives it;
    // answers whether it is held.
    bool Renew() noexcept
    {
        if (Block == nullptr)
            Block = memory_headroom::MapUntouched(Bytes);
        return Block != nullptr;
    }
    bool Held() const noexcept { return Block != nullptr; }
    std::size_t Size() const noexcept { return Bytes; }

private:
    std::size_t Bytes;
    void* Block = nullptr;
};
