#pragma once

// Two doubles in one SSE2 register: GCC's vector extension, whose + and *
// are the double operations lane by lane, each rounded as a double. The
// plain-double kernels (the undecimated transform, and the views' phase-class
// rebuilds beside it) keep a block's sums in such pairs, in registers,
// across all taps.

#include <cstring>

using TPair = double __attribute__((vector_size(2 * sizeof(double))));

// Unaligned loads and stores: a run may start at any element.
inline TPair LoadPair(const double* p)
{
    TPair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void StorePair(double* p, TPair v)
{
    std::memcpy(p, &v, sizeof v);
}

inline TPair Broadcast(double c)
{
    return TPair{c, c};
}
