#pragma once

// How the window describes where a loaded signal came from.

#include <string>

#include "AudioFiles.h"

// For an audio file: its format, the channel that became the signal and the
// rate, e.g. "WAV 16-bit PCM, channel 1 of 2, 48000 Hz" ("mono" in place of
// the channel for a one-channel file). Empty for a text file: it has nothing
// to say beyond its name.
std::string SignalSourceText(const TSignalSource& source);
