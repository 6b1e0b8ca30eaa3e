#pragma once

// The sample rate a user gives a signal, and how frequencies read with it.

#include <optional>
#include <string>

#include "workflow/LevelEnergy.h"

// The rate typed into the window: blanks around it are ignored, nothing (or
// blanks only) means no rate, anything else must be a whole decimal number
// that is positive and finite, in Hz. Throws Failure with a message that
// quotes the text otherwise.
std::optional<double> ParseSampleRate(const std::string& text);

// A frequency band as the energy table shows it, in kHz when its upper end
// is 1000 Hz or more, else in Hz, each end rounded to `digits` significant
// digits but never into an exponent (whole numbers keep all their digits):
// "0\u201311 Hz", "90\u2013180 Hz", "5.5\u201311 kHz"; the narrow column
// has room for no more, and the tooltip gives the band to 6 digits.
std::string BandText(const TFrequencyBand& band, int digits = 2);

// A rate as the window names it: "360 Hz", "44100 Hz", "12.5 Hz" (the
// shortest form that reads back to the same number).
std::string SampleRateText(double rate);
