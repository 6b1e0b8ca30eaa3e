#pragma once

// The names the save dialogs start with, made from the name the signal was
// loaded from, so that what the user writes lands beside what they work on.
// Names are bytes as the file system has them (not necessarily UTF-8); each
// proposal keeps the loaded name's folder and its stem, the name without its
// last extension as RebuiltFileName has it ("/data/ecg.txt" -> "/data/ecg"):
//
//   Save                 STEM-rebuilt.txt for a text signal, STEM-rebuilt.flac
//                        for a FLAC one, STEM-rebuilt.wav for any other audio
//                        (Ogg too: Save writes no Ogg)
//   Export Coefficients  STEM-coefficients.csv
//   Export Picture       STEM.png
//
// Each is empty while no signal is loaded: the dialog then starts in the
// folder last used.

#include <string>

#include "signal_io/SignalFiles.h"

std::string ProposedRebuiltName(const std::string& loaded, const TSignalSource& source);
std::string ProposedCoefficientName(const std::string& loaded);
std::string ProposedPictureName(const std::string& loaded);
