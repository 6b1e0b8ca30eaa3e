#pragma once

// The English line under a failure's text, in the window's failure box and
// on wavelet-cli's standard error: the failure's text stays as it is (scripts
// and users know it), and this line says what it was about, with the numbers.
// It is decided by the failure's kind, never by its text.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>

#include "signal_io/TextFiles.h"
#include "wavelet/WavUtils.h"

// What an action was doing when a failure ended it, and the figures that
// explain the failure there.
struct TFailureScene {
    enum class TStep {
        Other,    // nothing to add: the failure's text says it
        Reading,  // reading the signal from File
        Working,  // analysing or rebuilding a signal of SignalLength samples
        Writing,  // writing File; standard output when File is empty
    };
    TStep Step = TStep::Other;
    std::string File;      // bytes, as the file system names it
    bool Picture = false;  // Writing: the file is a picture of the charts
    std::size_t SignalLength = 0;
    TWaveletFamily Family = TWaveletFamily::Daubechies;
    std::int32_t Order = 0;
    std::int32_t Level = 0;
    // How the analysis extends each level's input; the lines name an
    // extension mode and take its deepest level.
    TBoundaryMode Mode = TBoundaryMode::Periodization;
    // Working: where reading the signal stopped short of its file's end, a
    // reason for a signal shorter than its file.
    std::optional<TTextStop> ReadStop;
    // The line is wavelet-cli's: a hint names the option to give.
    bool OnCommandLine = false;
};

TFailureScene ReadingScene(const std::string& file);
TFailureScene WorkingScene(std::size_t signalLength, TWaveletFamily family, std::int32_t order, std::int32_t level,
                           const std::optional<TTextStop>& readStop = std::nullopt);
// The same in a boundary mode.
TFailureScene WorkingScene(std::size_t signalLength, TWaveletFamily family, std::int32_t order, std::int32_t level,
                           TBoundaryMode mode, const std::optional<TTextStop>& readStop = std::nullopt);
TFailureScene WritingScene(const std::string& file, bool picture = false);

// The line for `failure` met in `scene`, one sentence or two, ending in a full
// stop; empty for TStep::Other. File names are quoted as MessageQuoted does.
//  Reading, Writing: "Reading the file 'x.txt' failed: the folder does not
//    exist." with the failure's cause (Failure::Cause), or without one
//    "Reading the file 'x.txt' failed."; "Writing the picture 'x.png'
//    failed."; "Writing to standard output failed: no space left on device."
//  Working, a signal too short for the level (TFailureKind::SignalTooShort):
//    "The signal has 10 samples, and level 3 was asked for: at order 3
//    (db3, 6 taps) the deepest level it allows is 2; level 3 needs at least
//    17 samples." ("it is too short for any level" when it allows none).
//    In an extension mode the order is followed by " in symmetric mode" (the
//    mode's word), and the levels and samples are those of the mode's length
//    rule (DeepestLevel in the mode).
//  Working, an order outside its family (TFailureKind::InvalidOrder): "db has
//    the orders 1 to 10, and order 15 was asked for."
//  Working, anything else: "The signal has 10 samples; the work at order 3
//    (db3, 6 taps) and level 3 failed on it." (" in symmetric mode" after the
//    order in an extension mode).
//  Working with a read stop adds "Reading stopped at byte 0 of 58: 'time' is
//    not a number." (TextStopText), and when it stopped at a word before the
//    first number, TableHintText's sentence.
std::string FailureExplanation(const std::exception& failure, const TFailureScene& scene);

// The fewest samples a signal needs to be split into `level` levels by a
// filter of `taps` taps (an even count): the engine's length rule, applied
// at every level, gives (taps - 2) * 2^(level - 1) + 1, and 1 for two taps.
// Nothing when the count is beyond 2^63.
std::optional<std::uint64_t> ShortestSignalFor(std::size_t taps, std::int32_t level);
