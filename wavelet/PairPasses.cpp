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

// One analysis element at byte offsets X (samples), Y (sums); ADD_A and
// ADD_D add the element's previous value: its sum in memory, or the +0.0
// kept below the taps for the first pair. Stack on entry and exit:
// d1 d0 a1 a0 (0).
#define WAVELET_ANALYSIS_ELEMENT(X, Y, ADD_A, ADD_D)                         \
    "fldl   " X "(%[x])\n\t"          /* x0 | d1 d0 a1 a0 */                 \
    "fmul   %%st(4), %%st\n\t"        /* x0*a0 */                           \
    ADD_A                             /* x0*a0 + approx */                  \
    "fldl   8+" X "(%[x])\n\t"        /* x1 | s d1 d0 a1 a0 */               \
    "fmul   %%st(4), %%st\n\t"        /* x1*a1 */                           \
    "faddp  %%st, %%st(1)\n\t"        /* s + x1*a1 */                       \
    "fstpl  " Y "(%[approx])\n\t"                                            \
    "fldl   " X "(%[x])\n\t"          /* x0 | d1 d0 a1 a0 */                 \
    "fmul   %%st(2), %%st\n\t"        /* x0*d0 */                           \
    ADD_D                             /* x0*d0 + detail */                  \
    "fldl   8+" X "(%[x])\n\t"        /* x1 | s d1 d0 a1 a0 */               \
    "fmul   %%st(2), %%st\n\t"        /* x1*d1 */                           \
    "fsubrp %%st, %%st(1)\n\t"        /* s - x1*d1 */                       \
    "fstpl  " Y "(%[detail])\n\t"

// The previous value in memory, and the +0.0 at st(5) when the element starts.
#define WAVELET_ADD_SUM(Y, SUM) "faddl  " Y "(%[" SUM "])\n\t"
#define WAVELET_ADD_ZERO "fadd   %%st(5), %%st\n\t"
#define WAVELET_ANALYSIS_ADD(X, Y) WAVELET_ANALYSIS_ELEMENT(X, Y, WAVELET_ADD_SUM(Y, "approx"), WAVELET_ADD_SUM(Y, "detail"))
#define WAVELET_ANALYSIS_START(X, Y) WAVELET_ANALYSIS_ELEMENT(X, Y, WAVELET_ADD_ZERO, WAVELET_ADD_ZERO)

// The loop of both analysis passes, with ELEMENT one of the two above.
#define WAVELET_ANALYSIS_LOOP(ELEMENT)                                       \
        "testq  $1, %[count]\n\t"                                            \
        "jz     2f\n\t"                                                      \
        ELEMENT("0", "0")                                                    \
        "addq   $16, %[x]\n\t"                                               \
        "addq   $8, %[approx]\n\t"                                           \
        "addq   $8, %[detail]\n\t"                                           \
        "2:\n\t"                                                             \
        "shrq   $1, %[count]\n\t"                                            \
        "jz     3f\n\t"                                                      \
        "1:\n\t"                                                             \
        ELEMENT("0", "0")                                                    \
        ELEMENT("16", "8")                                                   \
        "addq   $32, %[x]\n\t"                                               \
        "addq   $16, %[approx]\n\t"                                          \
        "addq   $16, %[detail]\n\t"                                          \
        "decq   %[count]\n\t"                                                \
        "jnz    1b\n\t"                                                      \
        "3:\n\t"                                                             \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"

void StartAnalysisPair(const double* x, const double taps[4], double* approx, double* detail, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldz\n\t"                    // st: 0
        "fldl   (%[taps])\n\t"        // st: a0 0
        "fldl   8(%[taps])\n\t"       // st: a1 a0 0
        "fldl   16(%[taps])\n\t"      // st: d0 a1 a0 0
        "fldl   24(%[taps])\n\t"      // st: d1 d0 a1 a0 0
        WAVELET_ANALYSIS_LOOP(WAVELET_ANALYSIS_START)
        "fstp   %%st(0)\n\t"
        : [x] "+r"(x), [approx] "+r"(approx), [detail] "+r"(detail), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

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
        WAVELET_ANALYSIS_LOOP(WAVELET_ANALYSIS_ADD)
        : [x] "+r"(x), [approx] "+r"(approx), [detail] "+r"(detail), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

// One synthesis output pair at byte offsets I (inputs), O (outputs); ADD_E
// and ADD_O add the elements' previous values. Stack on entry and exit:
// do ao de ae (0).
#define WAVELET_SYNTHESIS_PAIR(I, O, ADD_E, ADD_O)                           \
    "fldl   " I "(%[A])\n\t"          /* a | do ao de ae */                  \
    "fmul   %%st(4), %%st\n\t"        /* a*ae */                            \
    ADD_E                             /* a*ae + even */                     \
    "fldl   " I "(%[D])\n\t"          /* d | s do ao de ae */                \
    "fmul   %%st(4), %%st\n\t"        /* d*de */                            \
    "faddp  %%st, %%st(1)\n\t"        /* s + d*de */                        \
    "fstpl  " O "(%[out])\n\t"                                               \
    "fldl   " I "(%[A])\n\t"          /* a | do ao de ae */                  \
    "fmul   %%st(2), %%st\n\t"        /* a*ao */                            \
    ADD_O                             /* a*ao + odd */                      \
    "fldl   " I "(%[D])\n\t"          /* d | s do ao de ae */                \
    "fmul   %%st(2), %%st\n\t"        /* d*do */                            \
    "fsubrp %%st, %%st(1)\n\t"        /* s - d*do */                        \
    "fstpl  8+" O "(%[out])\n\t"

#define WAVELET_SYNTHESIS_ADD(I, O) WAVELET_SYNTHESIS_PAIR(I, O, WAVELET_ADD_SUM(O, "out"), WAVELET_ADD_SUM("8+" O, "out"))
#define WAVELET_SYNTHESIS_START(I, O) WAVELET_SYNTHESIS_PAIR(I, O, WAVELET_ADD_ZERO, WAVELET_ADD_ZERO)

#define WAVELET_SYNTHESIS_LOOP(PAIR)                                         \
        "testq  $1, %[count]\n\t"                                            \
        "jz     2f\n\t"                                                      \
        PAIR("0", "0")                                                       \
        "addq   $8, %[A]\n\t"                                                \
        "addq   $8, %[D]\n\t"                                                \
        "addq   $16, %[out]\n\t"                                             \
        "2:\n\t"                                                             \
        "shrq   $1, %[count]\n\t"                                            \
        "jz     3f\n\t"                                                      \
        "1:\n\t"                                                             \
        PAIR("0", "0")                                                       \
        PAIR("8", "16")                                                      \
        "addq   $16, %[A]\n\t"                                               \
        "addq   $16, %[D]\n\t"                                               \
        "addq   $32, %[out]\n\t"                                             \
        "decq   %[count]\n\t"                                                \
        "jnz    1b\n\t"                                                      \
        "3:\n\t"                                                             \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"

void StartSynthesisPair(const double* A, const double* D, const double taps[4], double* output, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldz\n\t"                    // st: 0
        "fldl   (%[taps])\n\t"        // st: ae 0
        "fldl   8(%[taps])\n\t"       // st: de ae 0
        "fldl   16(%[taps])\n\t"      // st: ao de ae 0
        "fldl   24(%[taps])\n\t"      // st: do ao de ae 0
        WAVELET_SYNTHESIS_LOOP(WAVELET_SYNTHESIS_START)
        "fstp   %%st(0)\n\t"
        : [A] "+r"(A), [D] "+r"(D), [out] "+r"(output), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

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
        WAVELET_SYNTHESIS_LOOP(WAVELET_SYNTHESIS_ADD)
        : [A] "+r"(A), [D] "+r"(D), [out] "+r"(output), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

// One approximation-only output pair at byte offsets I, O. Stack: ao ae (0).
#define WAVELET_SYNTHESIS_APPROXIMATION_PAIR(I, O, ADD_E, ADD_O)             \
    "fldl   " I "(%[A])\n\t"          /* a | ao ae */                        \
    "fmul   %%st(2), %%st\n\t"        /* a*ae */                            \
    ADD_E                             /* a*ae + even */                     \
    "fstpl  " O "(%[out])\n\t"                                               \
    "fldl   " I "(%[A])\n\t"          /* a | ao ae */                        \
    "fmul   %%st(1), %%st\n\t"        /* a*ao */                            \
    ADD_O                             /* a*ao + odd */                      \
    "fstpl  8+" O "(%[out])\n\t"

#define WAVELET_APPROXIMATION_ADD(I, O)                                      \
    WAVELET_SYNTHESIS_APPROXIMATION_PAIR(I, O, WAVELET_ADD_SUM(O, "out"), WAVELET_ADD_SUM("8+" O, "out"))
// With only two taps the +0.0 sits at st(3).
#define WAVELET_APPROXIMATION_START(I, O)                                    \
    WAVELET_SYNTHESIS_APPROXIMATION_PAIR(I, O, "fadd   %%st(3), %%st\n\t", "fadd   %%st(3), %%st\n\t")

#define WAVELET_APPROXIMATION_LOOP(PAIR)                                     \
        "testq  $1, %[count]\n\t"                                            \
        "jz     2f\n\t"                                                      \
        PAIR("0", "0")                                                       \
        "addq   $8, %[A]\n\t"                                                \
        "addq   $16, %[out]\n\t"                                             \
        "2:\n\t"                                                             \
        "shrq   $1, %[count]\n\t"                                            \
        "jz     3f\n\t"                                                      \
        "1:\n\t"                                                             \
        PAIR("0", "0")                                                       \
        PAIR("8", "16")                                                      \
        "addq   $16, %[A]\n\t"                                               \
        "addq   $32, %[out]\n\t"                                             \
        "decq   %[count]\n\t"                                                \
        "jnz    1b\n\t"                                                      \
        "3:\n\t"                                                             \
        "fstp   %%st(0)\n\t"                                                 \
        "fstp   %%st(0)\n\t"

void StartSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldz\n\t"                    // st: 0
        "fldl   (%[taps])\n\t"        // st: ae 0
        "fldl   8(%[taps])\n\t"       // st: ao ae 0
        WAVELET_APPROXIMATION_LOOP(WAVELET_APPROXIMATION_START)
        "fstp   %%st(0)\n\t"
        : [A] "+r"(A), [out] "+r"(output), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}

void AddSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count)
{
    if (count == 0) {
        return;
    }
    asm volatile(
        "fldl   (%[taps])\n\t"        // st: ae
        "fldl   8(%[taps])\n\t"       // st: ao ae
        WAVELET_APPROXIMATION_LOOP(WAVELET_APPROXIMATION_ADD)
        : [A] "+r"(A), [out] "+r"(output), [count] "+r"(count)
        : [taps] "r"(taps)
        : WAVELET_X87_CLOBBERS);
}
// clang-format on

#else  // the same passes in C++

void StartAnalysisPair(const double* x, const double taps[4], double* approx, double* detail, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        approx[i] = 0.0;
        detail[i] = 0.0;
    }
    AddAnalysisPair(x, taps, approx, detail, count);
}

void StartSynthesisPair(const double* A, const double* D, const double taps[4], double* output, std::size_t count)
{
    for (std::size_t i = 0; i < 2 * count; ++i) {
        output[i] = 0.0;
    }
    AddSynthesisPair(A, D, taps, output, count);
}

void StartSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count)
{
    for (std::size_t i = 0; i < 2 * count; ++i) {
        output[i] = 0.0;
    }
    AddSynthesisApproximation(A, taps, output, count);
}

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
    // v * 0 is +/-0 for a finite v and NaN for an infinity or a NaN, so a sum
    // of such products is NaN exactly when some value is not finite; the
    // smallest |v| is 0 exactly when some value is a zero of either sign (it
    // means nothing once a NaN took part, but then the sum says no already).
    // Four values a round in two lanes each, two sums to overlap the adds.
    const __m128d signMask = _mm_set1_pd(-0.0);
    const __m128d zero = _mm_setzero_pd();
    __m128d sum0 = zero;
    __m128d sum1 = zero;
    __m128d smallest0 = _mm_set1_pd(std::numeric_limits<double>::infinity());
    __m128d smallest1 = smallest0;
    std::size_t i = 0;
    if (zerosAllowed) {
        for (; i + 4 <= n; i += 4) {
            sum0 = _mm_add_pd(sum0, _mm_mul_pd(_mm_loadu_pd(values + i), zero));
            sum1 = _mm_add_pd(sum1, _mm_mul_pd(_mm_loadu_pd(values + i + 2), zero));
        }
    } else {
        for (; i + 4 <= n; i += 4) {
            const __m128d v0 = _mm_loadu_pd(values + i);
            const __m128d v1 = _mm_loadu_pd(values + i + 2);
            sum0 = _mm_add_pd(sum0, _mm_mul_pd(v0, zero));
            sum1 = _mm_add_pd(sum1, _mm_mul_pd(v1, zero));
            smallest0 = _mm_min_pd(smallest0, _mm_andnot_pd(signMask, v0));
            smallest1 = _mm_min_pd(smallest1, _mm_andnot_pd(signMask, v1));
        }
    }
    const __m128d sum = _mm_add_pd(sum0, sum1);
    const __m128d smallest = _mm_min_pd(smallest0, smallest1);
    bool all = _mm_movemask_pd(_mm_cmpord_pd(sum, sum)) == 3 &&
               (zerosAllowed || _mm_movemask_pd(_mm_cmpgt_pd(smallest, zero)) == 3);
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
