#pragma once

// The coefficients, the energy shares and the components of an analysis as
// CSV (RFC 4180: a header row, comma-separated fields, CR LF after every row).
//
// Numbers are written in the shortest form that reads back to the same
// double (std::to_chars), so a table loses nothing.

#include "signal_io/TextFiles.h"
#include "wavelet/WavUtils.h"
#include "workflow/Components.h"
#include "workflow/LevelEnergy.h"

// "level,kind,index,position,value": the approximation first (kind A, level
// L), then the details of levels L down to 1 (kind D), each by index.
// `value` is the unscaled coefficient; `position` the sample the coefficient
// describes: 2^level * index, or with `aligned` the position of the charts'
// aligned view (wavelet/LevelDelay.h). In the record's extension mode both are
// taken as the mode places them and never wrapped: unaligned, where the
// coefficient's window starts, 2^level * index - (F - 2)(2^level - 1) for F
// taps; aligned, CoefficientPosition in the mode. Either may be negative or
// beyond the signal's last sample for a coefficient that weighs mostly the
// extension. With a sample rate above 0, a column "time"
// (position / rate, in seconds) follows "position".
void WriteCoefficientTable(const TDecomposition& decomposition, bool aligned, const TTextSink& sink,
                           double sampleRate = 0);

// "component,percent": the shares as EnergyShares gives them (A<L>, D<L>,
// ..., D1, LevelEnergy.h), one row each, so L is one less than their count.
// With a sample rate above 0, the columns "low_hz,high_hz" follow: the
// component's band (LevelEnergy.h).
void WriteEnergyTable(const std::vector<TEnergyShare>& shares, const TTextSink& sink, double sampleRate = 0);

// "sample,A<L>,D<L>,...,D1": the components (Components.h), one row per
// sample. With a sample rate above 0, a column "time" (sample / rate, in
// seconds) follows "sample".
void WriteComponentTable(const TComponents& components, double sampleRate, const TTextSink& sink);
