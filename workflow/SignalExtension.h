#pragma once

// A signal continued past its ends by a boundary mode, for the views that
// define their shifts on the extended signal (Denoising.h, Components.h).

#include <cstddef>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

// The extension itself is the engine's (ExtendedSignal, WavUtils.h): the
// shifts read past the signal's ends exactly what a level's analysis does.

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
