#pragma once

// How the signal's energy splits between the components of a decomposition.
//
// The transform is orthonormal: for a signal whose length stays even at every
// level, the squares of all coefficients add up to the squares of the signal
// (within the filters' inaccuracy), so the shares add up to 100. A level whose
// input has an odd length first pads it with one sample (the mean of its last
// and first), whose energy goes into that level's approximation and details
// and so into every deeper component. Those components' shares are then no
// part of the signal's energy, and the shares add up to more than 100: by one
// sample's worth for a long input, but a one-sample input is doubled, so deep
// levels of a short signal may add up to many times 100.

#include <cstdint>
#include <string>
#include <vector>

#include "common/TVector.h"
#include "wavelet/WavUtils.h"

struct TEnergyShare {
    std::string Component;  // "A<L>" for the approximation, "D<k>" for the details of level k
    double Percent;         // 100 * sum of squares of its unscaled coefficients / that of the signal
    // The first level that padded an odd-length input, when this component
    // holds the energy of that padding (it is that level's or a deeper one);
    // 0 when its share is a true part of the signal's energy.
    std::int32_t PaddedFromLevel = 0;
    // The mode of the split. In an extension mode the coefficients also
    // describe the extension beyond the signal's ends and the split is no
    // longer orthonormal, so the shares need not add up to 100; no level pads.
    TBoundaryMode Mode = TBoundaryMode::Periodization;

    bool InflatedByPadding() const { return PaddedFromLevel > 0; }
};

// The first of `levels` levels of a decomposition of `signalLength` samples
// whose input has an odd length, so that analysis pads it; 0 when none does.
// Level 1's input is the signal, level k's has ceil(n / 2^(k-1)) samples.
std::int32_t FirstPaddedLevel(std::int32_t signalLength, std::int32_t levels);

// The shares in the order A<L>, D<L>, ..., D1, marked from FirstPaddedLevel
// of the record's SignalLength and level count on (in periodization: an
// extension mode pads nothing), each with the record's mode. Sums of squares are formed
// in Extended, so no square overflows; a signal of zero energy gives 0 for
// every component.
std::vector<TEnergyShare> EnergyShares(const TVector& signal, const TDecomposition& decomposition);

// The band of frequencies, in Hz, that a component of a decomposition holds
// at `sampleRate` samples a second: the details of level k from
// sampleRate / 2^(k+1) to sampleRate / 2^k, the approximation of level L
// from 0 to sampleRate / 2^(L+1). Each level halves the band below it.
struct TFrequencyBand {
    double Low;
    double High;
};
TFrequencyBand DetailBand(std::int32_t level, double sampleRate);
TFrequencyBand ApproximationBand(std::int32_t level, double sampleRate);
