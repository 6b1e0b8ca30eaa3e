// The inner loops of PairPasses.h, written out in x87 instructions on x86-64.
//
// Why assembly: the compiler keeps such loops correct but not lean; it copies
// samples between x87 registers, spills taps and shuffles the sums through SSE
// registers, which costs about twice the time. Here every product takes one
// load and one FMUL with the tap already in a register, every sum one FADD
// (the element's previous value read straight from memory), and every element
// one FSTP to double, which is also the rounding the formulas call for.
//
// The x87 precision control must be at its default, a 64-bit significand; the
// Extended code of the engine assumes the same. Builds with AddressSanitizer
// use the C++ loops instead, so that their memory accesses are checked; the
// tests compare both with a literal evaluation of the formulas bit for bit.
#include "wavelet/PairPasses.h"

#include <cmath>
#include <limits>

#include "wavelet/WavUtils.h"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define WAVELET_CHECKED_MEMORY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define WAVELET_CHECKED_MEMORY 1
#endif

#if defined(__x86_64__) && !defined(WAVELET_CHECKED_MEMORY)
#define WAVELET_X87_PASSES 1
#endif

namespace wavelet_detail {

#if WAVELET_X87_PASSES

// The assembly keeps its own layout: one instruction a line, with the x87
// stack beside it.
// clang-format off

// The asm pushes up to five values on the x87 stack; clobbering every stack
// register makes the compiler hand it over empty.
#define WAVELET_X87_CLOBBERS "memory", "cc", "st", "st(1)", "st(2)", "st(3)", "st(4)", "st(5)", "st(6)", "st(7)"

// Note on GNU assembler syntax: "fsubrp %st, %st(1)" computes
// st(1) = st(1) - st, then pops.
//
// Each loop handles two elements per round (the loop's own bookkeeping would
// otherwise cost a quarter of the instructions); an odd count first handles
// one element alone.

// One analysis element at byte offsets X (samples), Y (sums). Stack on entry
// and exit: d1 d0 a1 a0.
#define WAVELET_ANALYSIS_ELEMENT(X, Y)                                       \
    "fldl   " X "(%[x])\n\t"          /* x0 | d1 d0 a1 a0 */                 \
    "fmul   %%st(4), %%st\n\t"        /* x0*a0 */                           \
    "faddl  " Y "(%[approx])\n\t"     /* x0*a0 + approx */                  \
    "fldl   8+" X "(%[x])\n\t"        /* x1 | s d1 d0 a1 a0 */               \
    "fmul   %%st(4), %%st\n\t"        /* x1*a1 */                           \
    "faddp  %%st, %%st(1)\n\t"        /* s + x1*a1 */                       \
    "fstpl  " Y "(%[approx])\n\t"                                            \
    "fldl   " X "(%[x])\n\t"          /* x0 | d1 d0 a1 a0 */                 \
    "fmul   %%st(2), %%st\n\t"        /* x0*d0 */                           \
    "faddl  " Y "(%[detail])\n\t"     /* x0*d0 + detail */                  \
    "fldl   8+" X "(%[x])\n\t"        /* x1 | s d1 d0 a1 a0 */               \
    "fmul   %%st(2), %%st\n\t"        /* x1*d1 */                           \
    "fsubrp %%st, %%st(1)\n\t"        /* s - x1*d1 */                       \
    "fstpl  " Y "(%[detail])\n\t"

void AddAnalysisPair(const double* x, const double taps[4], double* approx, double* detail, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldl   (%[taps])\n\t"        // st: a0
        "fldl   8(%[taps])\n\t"       // st: a1 a0
        "fldl   16(%[taps])\n\t"      // st: d0 a1 a0
        "fldl   24(%[taps])\n\t"      // st: d1 d0 a1 a0
        "testq  $1, %[count]\n\t"
        "jz     2f\n\t"
        WAVELET_ANALYSIS_ELEMENT("0", "0")
        "addq   $16, %[x]\n\t"
        "addq   $8, %[approx]\n\t"
        "addq   $8, %[detail]\n\t"
        "2:\n\t"
        "shrq   $1, %[count]\n\t"
        "jz     3f\n\t"
        "1:\n\t"
        WAVELET_ANALYSIS_ELEMENT("0", "0")
        WAVELET_ANALYSIS_ELEMENT("16", "8")
        "addq   $32, %[x]\n\t"
        "addq   $16, %[approx]\n\t"
        "addq   $16, %[detail]\n\t"
        "decq   %[count]\n\t"
        "jnz    1b\n\t"
        "3:\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        : [x] "+r"(x), [approx] "+r"(approx), [detail] "+r"(detail), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

// One synthesis output pair at byte offsets I (inputs), O (outputs). Stack on
// entry and exit: do ao de ae.
#define WAVELET_SYNTHESIS_PAIR(I, O)                                         \
    "fldl   " I "(%[A])\n\t"          /* a | do ao de ae */                  \
    "fmul   %%st(4), %%st\n\t"        /* a*ae */                            \
    "faddl  " O "(%[out])\n\t"        /* a*ae + even */                     \
    "fldl   " I "(%[D])\n\t"          /* d | s do ao de ae */                \
    "fmul   %%st(4), %%st\n\t"        /* d*de */                            \
    "faddp  %%st, %%st(1)\n\t"        /* s + d*de */                        \
    "fstpl  " O "(%[out])\n\t"                                               \
    "fldl   " I "(%[A])\n\t"          /* a | do ao de ae */                  \
    "fmul   %%st(2), %%st\n\t"        /* a*ao */                            \
    "faddl  8+" O "(%[out])\n\t"      /* a*ao + odd */                      \
    "fldl   " I "(%[D])\n\t"          /* d | s do ao de ae */                \
    "fmul   %%st(2), %%st\n\t"        /* d*do */                            \
    "fsubrp %%st, %%st(1)\n\t"        /* s - d*do */                        \
    "fstpl  8+" O "(%[out])\n\t"

void AddSynthesisPair(const double* A, const double* D, const double taps[4], double* output, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldl   (%[taps])\n\t"        // st: ae
        "fldl   8(%[taps])\n\t"       // st: de ae
        "fldl   16(%[taps])\n\t"      // st: ao de ae
        "fldl   24(%[taps])\n\t"      // st: do ao de ae
        "testq  $1, %[count]\n\t"
        "jz     2f\n\t"
        WAVELET_SYNTHESIS_PAIR("0", "0")
        "addq   $8, %[A]\n\t"
        "addq   $8, %[D]\n\t"
        "addq   $16, %[out]\n\t"
        "2:\n\t"
        "shrq   $1, %[count]\n\t"
        "jz     3f\n\t"
        "1:\n\t"
        WAVELET_SYNTHESIS_PAIR("0", "0")
        WAVELET_SYNTHESIS_PAIR("8", "16")
        "addq   $16, %[A]\n\t"
        "addq   $16, %[D]\n\t"
        "addq   $32, %[out]\n\t"
        "decq   %[count]\n\t"
        "jnz    1b\n\t"
        "3:\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        : [A] "+r"(A), [D] "+r"(D), [out] "+r"(output), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

// One approximation-only output pair at byte offsets I, O. Stack: ao ae.
#define WAVELET_SYNTHESIS_APPROXIMATION_PAIR(I, O)                           \
    "fldl   " I "(%[A])\n\t"          /* a | ao ae */                        \
    "fmul   %%st(2), %%st\n\t"        /* a*ae */                            \
    "faddl  " O "(%[out])\n\t"        /* a*ae + even */                     \
    "fstpl  " O "(%[out])\n\t"                                               \
    "fldl   " I "(%[A])\n\t"          /* a | ao ae */                        \
    "fmul   %%st(1), %%st\n\t"        /* a*ao */                            \
    "faddl  8+" O "(%[out])\n\t"      /* a*ao + odd */                      \
    "fstpl  8+" O "(%[out])\n\t"

void AddSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldl   (%[taps])\n\t"        // st: ae
        "fldl   8(%[taps])\n\t"       // st: ao ae
        "testq  $1, %[count]\n\t"
        "jz     2f\n\t"
        WAVELET_SYNTHESIS_APPROXIMATION_PAIR("0", "0")
        "addq   $8, %[A]\n\t"
        "addq   $16, %[out]\n\t"
        "2:\n\t"
        "shrq   $1, %[count]\n\t"
        "jz     3f\n\t"
        "1:\n\t"
        WAVELET_SYNTHESIS_APPROXIMATION_PAIR("0", "0")
        WAVELET_SYNTHESIS_APPROXIMATION_PAIR("8", "16")
        "addq   $16, %[A]\n\t"
        "addq   $32, %[out]\n\t"
        "decq   %[count]\n\t"
        "jnz    1b\n\t"
        "3:\n\t"
        "fstp   %%st(0)\n\t"
        "fstp   %%st(0)\n\t"
        : [A] "+r"(A), [out] "+r"(output), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}
// clang-format on

#else  // the same passes in C++

void AddAnalysisPair(const double* x, const double taps[4], double* approx, double* detail, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Extended x0 = x[2 * i];
        const Extended x1 = x[2 * i + 1];
        approx[i] = static_cast<double>((x0 * taps[0] + approx[i]) + x1 * taps[1]);
        detail[i] = static_cast<double>((x0 * taps[2] + detail[i]) - x1 * taps[3]);
    }
}

void AddSynthesisPair(const double* A, const double* D, const double taps[4], double* output, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Extended a = A[i];
        const Extended d = D[i];
        output[2 * i] = static_cast<double>((a * taps[0] + output[2 * i]) + d * taps[1]);
        output[2 * i + 1] = static_cast<double>((a * taps[2] + output[2 * i + 1]) - d * taps[3]);
    }
}

void AddSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const Extended a = A[i];
        output[2 * i] = static_cast<double>(a * taps[0] + output[2 * i]);
        output[2 * i + 1] = static_cast<double>(a * taps[1] + output[2 * i + 1]);
    }
}

#endif

#if defined(__x86_64__)

bool AllSettled(const double* values, std::size_t n, bool zerosAllowed)
{
    // Two values per SSE2 operation: |v| <= DBL_MAX is false for infinities
    // and NaNs, v != 0 for zeros of either sign.
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d largest = _mm_set1_pd(std::numeric_limits<double>::max());
    const __m128d zero = _mm_setzero_pd();
    __m128d finite = _mm_castsi128_pd(_mm_set1_epi32(-1));
    __m128d nonzero = finite;
    std::size_t i = 0;
    for (; i + 2 <= n; i += 2) {
        const __m128d v = _mm_loadu_pd(values + i);
        finite = _mm_and_pd(finite, _mm_cmple_pd(_mm_andnot_pd(signMask, v), largest));
        nonzero = _mm_and_pd(nonzero, _mm_cmpneq_pd(v, zero));
    }
    const __m128d settled = zerosAllowed ? finite : _mm_and_pd(finite, nonzero);
    bool all = _mm_movemask_pd(settled) == 3;
    for (; i < n; ++i) {
        all = all && std::fabs(values[i]) <= std::numeric_limits<double>::max() && (zerosAllowed || values[i] != 0.0);
    }
    return all;
}

#else

bool AllSettled(const double* values, std::size_t n, bool zerosAllowed)
{
    bool all = true;
    for (std::size_t i = 0; i < n; ++i) {
        all = all && std::fabs(values[i]) <= std::numeric_limits<double>::max() && (zerosAllowed || values[i] != 0.0);
    }
    return all;
}

#endif

}  // namespace wavelet_detail
