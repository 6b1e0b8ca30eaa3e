#pragma once

// A signal continued past its ends by a boundary mode, for the views that
// define their shifts on the extended signal (Denoising.h, Components.h).

#include <cstddef>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

// `signal` with `before` samples before its first and `after` after its
// last, continued as the mode continues a level's input (WavUtils.h), for
// any widths, also wider than the signal, as numpy's pad (which PyWavelets'
// pad uses) continues it:
//  - Symmetric and Reflect mirror again at each end of the mirrored part
//    (periods 2n and 2n - 2); Antisymmetric is Symmetric with the sign
//    changed in every other mirrored copy, starting with those beside the
//    signal;
//  - Antireflect mirrors about the end's value, v[E + j] = 2 v[E] - v[E - j],
//    chunk by chunk, each chunk at most the part continued so far less one
//    sample, the left end's chunk first, then the right end's, in turn, so a
//    wide extension follows the signal's trend;
//  - Smooth continues the line through the two samples at each end: v + k *
//    (v - w) at distance k, v the end sample and w its neighbour, the product
//    and the sum each rounded to double;
//  - Zero, Constant (the end sample), Periodic and Periodization (the signal
//    repeated, at any width: numpy 1.24's wrap goes off the period where a
//    width exceeds the signal, which this does not follow).
// A single sample continues as a constant in every mode but Zero (and
// Antisymmetric, whose copies alternate in sign). An empty signal gives
// zeros.
TVector ExtendedByMode(const TVector& signal, std::size_t before, std::size_t after, TBoundaryMode mode);

// How far the shifts of a level-`levels` view in an extension mode extend a
// signal of `length` samples (Denoising.h, "Shifts in an extension mode"):
// Before = (F - 1)(2^levels - 1) for F taps, as far as a level-L
// coefficient and its rebuild reach, and After as much again plus what
// makes the extended length a multiple of 2^levels. Throws
// Failure(kRangeCheckError) when the extended length would not fit a size.
struct TShiftExtension {
    std::size_t Before = 0;
    std::size_t After = 0;
};
TShiftExtension ShiftExtension(std::size_t length, std::size_t filterLength, std::size_t levels);
