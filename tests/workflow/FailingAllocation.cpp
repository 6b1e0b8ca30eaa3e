#include "tests/workflow/FailingAllocation.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// 0: nothing fails.
std::atomic<std::size_t> gFailingBytes{0};

}  // namespace

TFailingAllocation::TFailingAllocation(std::size_t bytes)
{
    gFailingBytes = bytes;
}

TFailingAllocation::~TFailingAllocation()
{
    gFailingBytes = 0;
}

// The other forms of new and delete (arrays, nothrow) come to these.
void* operator new(std::size_t bytes)
{
    if (bytes != 0 && bytes == gFailingBytes.load(std::memory_order_relaxed))
        throw std::bad_alloc();
    if (void* block = std::malloc(bytes != 0 ? bytes : 1))
        return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}
