#pragma once

// Where the coefficients of each level sit on the signal's time axis.
//
// A level-k coefficient i is the output of k filter steps, each reading its
// input forwards from sample 2i (the analysis window starts at 2i and runs
// over the taps). The taps weigh the samples unevenly, so the coefficient
// describes the samples around the centre of energy of that cascade, not the
// sample 2^k * i where its window starts:
//
//   position(k, i) = 2^k * i + delay(k), wrapped into [0, n)
//
// with n the signal's length, c_h and c_g the centres of energy
// (sum j * t_j^2 / sum t_j^2) of the low- and high-pass taps in the order the
// analysis applies them, and
//
//   delay of the details of level k:       c_h * (2^(k-1) - 1) + c_g * 2^(k-1)
//   delay of the approximation of level k: c_h * (2^k - 1)
//
// The delays follow from the filters alone, and are never negative: a centre
// of energy lies between the first tap and the last.

#include <cmath>
#include <cstdint>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

// Centre of energy of taps t: sum j * t_j^2 / sum t_j^2, in long double;
// 0 for taps that are all zero or an empty list.
double CentreOfEnergy(const TVector& taps);

// The high-pass taps as the analysis applies them: g[j] = (-1)^j * h[L-1-j].
TVector HighPassTaps(const TVector& lowPass);

enum class TLevelComponent { Approximation, Details };

// delay(k) above for the filters of a family's order, in samples: 0 for
// level 0 (the signal itself) and below. Throws FilterFor's failures, for
// every level.
double LevelDelay(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component);

// delay(k) in a boundary mode: the delay above in Periodization; in an
// extension mode, where coefficient i of a level gathers its input from
// 2i + 2 - F on (F the filter's length), that delay less (F - 2)(2^k - 1),
// negative for the first coefficients, which weigh the extension before
// the signal.
double LevelDelay(TWaveletFamily family, std::int32_t order, std::int32_t level, TLevelComponent component,
                  TBoundaryMode mode);

// position(k, i) above for a level of stride 2^k and delay `delay`:
// stride * index + delay, wrapped into [0, signalLength) when the signal is
// not empty. The wrap subtracts a multiple of the length exactly (fmod).
inline double CoefficientPosition(double stride, double delay, double index, double signalLength)
{
    const double position = stride * index + delay;
    if (signalLength <= 0)
        return position;
    const double wrapped = std::fmod(position, signalLength);
    return wrapped < 0 ? wrapped + signalLength : wrapped;
}

// The same in a boundary mode: only Periodization wraps; in an extension
// mode a coefficient may sit before the signal's first sample or past its
// last, where its window weighs mostly the extension.
inline double CoefficientPosition(double stride, double delay, double index, double signalLength, TBoundaryMode mode)
{
    return mode == TBoundaryMode::Periodization ? CoefficientPosition(stride, delay, index, signalLength)
                                                : stride * index + delay;
}
