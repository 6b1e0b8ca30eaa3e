#pragma once

// The engine's inner loops. Each pass adds the contribution of one tap pair j
// to a run of `count` output elements that already hold the sums of the pairs
// before j, and stores each element back as a double:
//
//   element = double((sample0 * tap0 + element) +/- sample1 * tap1)
//
// with both products and both additions carried in Extended. Running the
// passes for j = 0, 1, ..., K-1 over elements that start at +0.0 is exactly
// the element-by-element evaluation of the analysis and synthesis formulas;
// the Start passes run the pair j = 0 over elements taken as +0.0, which are
// written and never read (the same additions of +0.0, without clearing the
// run first);
// doing it pass by pass over a short run keeps the four taps of a pair in x87
// registers and lets the independent elements' dependency chains overlap.
//
// The passes store whatever they compute, infinities included: callers check
// the finished elements before handing them on.

#include <cstddef>

namespace wavelet_detail {

// For i < count, with x pointing at e[2j] for the first element's window:
//   approx[i] = (x[2i] * taps[0] + approx[i]) + x[2i+1] * taps[1]
//   detail[i] = (x[2i] * taps[2] + detail[i]) - x[2i+1] * taps[3]
void AddAnalysisPair(const double* x, const double taps[4], double* approx, double* detail, std::size_t count);
void StartAnalysisPair(const double* x, const double taps[4], double* approx, double* detail, std::size_t count);

// For i < count, with A and D pointing at the extended inputs' element j for
// the first output pair:
//   output[2i]   = (A[i] * taps[0] + output[2i])   + D[i] * taps[1]
//   output[2i+1] = (A[i] * taps[2] + output[2i+1]) - D[i] * taps[3]
void AddSynthesisPair(const double* A, const double* D, const double taps[4], double* output, std::size_t count);
void StartSynthesisPair(const double* A, const double* D, const double taps[4], double* output, std::size_t count);

// The same without the detail products (a detail of zeros):
//   output[2i]   = A[i] * taps[0] + output[2i]
//   output[2i+1] = A[i] * taps[1] + output[2i+1]
void AddSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count);
void StartSynthesisApproximation(const double* A, const double taps[2], double* output, std::size_t count);

// True when every one of the n values is finite and, unless zeros are
// allowed, nonzero: the common case, checked without a branch per value.
bool AllSettled(const double* values, std::size_t n, bool zerosAllowed);

}  // namespace wavelet_detail
