#pragma once

// The sample rate a user gives a signal, and how frequencies read with it.

#include <optional>
#include <string>

#include "workflow/LevelEnergy.h"

// The rates a signal may be given, in Hz, the window's and wavelet-cli's
// alike. A sample's time is its index over the rate, and the time axis reads
// in µs at the finest, with six significant digits. From 1e-12 Hz (a sample
// every 31700 years) the last sample of the longest signal (2^31 samples)
// is at a finite time, 2.1e21 s; up to 1e12 Hz (a sample every picosecond,
// 1e-6 µs) neighbouring samples still read as distinct times, and the
// highest band, half the rate, reads "500 GHz". A subnormal rate would put
// every time but the first at infinity, and 1e308 Hz every tick at "0".
inline constexpr double kLeastSampleRate = 1e-12;
inline constexpr double kGreatestSampleRate = 1e12;
inline constexpr const char* kSampleRateRange = "from 1e-12 to 1e12 (Hz)";

// Whether `rate` lies from kLeastSampleRate to kGreatestSampleRate (never a
// NaN or an infinity).
bool IsUsableSampleRate(double rate);

// The rate typed into the window: blanks around it are ignored, nothing (or
// blanks only) means no rate, anything else must be a decimal number that
// IsUsableSampleRate takes, in Hz. Throws Failure with a message that names
// the range and quotes the text otherwise.
std::optional<double> ParseSampleRate(const std::string& text);

// A frequency band as the energy table shows it, in the unit of its upper
// end: GHz from 1e9 Hz, MHz from 1e6 Hz, kHz from 1000 Hz, else Hz, so that
// no end has more than three digits before the point; each end rounded to
// `digits` significant digits but never into an exponent (whole numbers keep
// all their digits): "0\u201311 Hz", "90\u2013180 Hz", "5.5\u201311 kHz";
// the narrow column has room for no more, and the tooltip gives the band to
// 6 digits. An end below 1e-4 of its unit reads with an exponent ("5e-13").
std::string BandText(const TFrequencyBand& band, int digits = 2);

// A rate as the window names it: "360 Hz", "44100 Hz", "12.5 Hz" (the
// shortest form that reads back to the same number).
std::string SampleRateText(double rate);
