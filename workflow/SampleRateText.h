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
// is 1000 Hz or more, else in Hz, each end with at most `digits` significant
// digits: "0\u201311.3 Hz", "5.51\u201311 kHz".
std::string BandText(const TFrequencyBand& band, int digits = 3);

// A rate as the window names it: "360 Hz", "44100 Hz", "12.5 Hz" (the
// shortest form that reads back to the same number).
std::string SampleRateText(double rate);
