#pragma once

// What the list of rebuilt versions says of each: the parameters that made it
// in a short line, and its figures.

#include <cstddef>
#include <string>

#include "workflow/RebuiltVersions.h"

// The version's parameters in one line of words: the wavelet, the level and
// a mode other than periodization, then what the synthesis kept and how,
// the noise estimate when it is each level's, and the shifts when more than
// one (counted for `signalLength` samples, as ShiftCount does):
//   "db4, level 5: soft SURE, noise each level, all 32 shifts"
//   "sym8, level 3, symmetric: approximation alone"
//   "db4, level 5: Wiener (sym8), all 32 shifts"
//   "db2, level 3: hard FDR q = 0.1 on details 1 and 3"
//   "coif1, level 2: all details, 4 shifts"
// A value rule shows its value ("soft t = 0.5"), as typed (shortest form).
std::string VersionText(const TRebuiltVersion& version, std::size_t signalLength);

// The version's figures with 4 significant digits: "residual RMS 0.3071",
// and against a reference "residual RMS 0.3071; RMSE 0.1201, SNR 18.72 dB".
// An infinite figure reads "∞" ("SNR ∞ dB" for a version equal to its
// reference, "SNR -∞ dB" for one that overflows).
std::string VersionFiguresText(const TRebuiltVersion& version);
