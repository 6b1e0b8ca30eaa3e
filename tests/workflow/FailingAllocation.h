#pragma once

// Out of memory on demand: while a TFailingAllocation lives, every
// allocation through operator new of exactly its byte count throws
// std::bad_alloc. The test program's operator new is replaced for this
// (FailingAllocation.cpp); with none alive it allocates as ever.

#include <cstddef>

class TFailingAllocation {
public:
    explicit TFailingAllocation(std::size_t bytes);
    ~TFailingAllocation();
    TFailingAllocation(const TFailingAllocation&) = delete;
    TFailingAllocation& operator=(const TFailingAllocation&) = delete;
};
