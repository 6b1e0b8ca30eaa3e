#pragma once

// The command line of wavelet-cli, parsed into a request. Parsing checks the
// words, the numbers' forms and their ranges, those of the window's controls:
// nothing is sized by an option's value before it is checked. What only the
// signal can tell (a level it is too short for) is the work's failure.
//
// The parts, a subject to a file: the parsing (CommandParsing.cpp), the help
// text (CommandHelp.cpp), the command text and the window's request
// (CommandText.cpp); the rules of a request that parsing and the command text
// share (RequestCheck.h), and the forms of the values as words
// (CommandWords.h).

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "signal_io/MessageQuoted.h"
#include "signal_io/SignalFiles.h"
#include "workflow/Denoising.h"

enum class TCliCommand { Decompose, Synthesize, Energy, Components, Plot, Help, Version };

struct TCliRequest {
    TCliCommand Command = TCliCommand::Help;
    // --family; the order's range is the family's (OrderRange).
    TWaveletFamily Family = TWaveletFamily::Daubechies;
    std::int32_t Order = 3;
    std::int32_t Level = 3;
    // Every command: how each level's input continues past its ends (--mode).
    TBoundaryMode Mode = TBoundaryMode::Periodization;
    bool Aligned = false;
    TDetailChoice Choice;
    std::string Input;
    std::optional<std::string> Output;
    // plot: the rebuilt signal is drawn over the signal, made with Choice;
    // set by any of --keep, --threshold, --rule, --noise, --fdr-q,
    // --wiener-wavelet and --shifts.
    bool PlotRebuilt = false;
    // decompose: the details are written as Choice's rule leaves them
    // (ChangeDetails on the analysis: dropped levels zero, the approximation
    // as it is), so that a script sees what the denoiser keeps; set by any of
    // --threshold, --rule, --noise, --fdr-q and --keep. The shifts and
    // Wiener's second wavelet are no part of it: one analysis is written, and
    // Wiener's second pass works in the analysis' own wavelet.
    bool DetailsAfterRule = false;
    // plot: the level charts draw each level's component (--components).
    bool PlotComponents = false;
    // components, and plot with PlotComponents: the components are the
    // undecimated ones, each level's averaged over every shift of the signal
    // (UndecimatedComponents), not those of the one analysis (--undecimated).
    bool Undecimated = false;
    // decompose, energy, components, plot: the signal's sample rate in Hz (--rate),
    // over an audio input's own; none for a text input without it. The
    // parser takes the rates IsUsableSampleRate takes.
    std::optional<double> Rate;
    // plot: the size of each chart in pixels (--size WxH); the picture, as
    // high as all its charts together, has at most kMostPicturePixels.
    std::int32_t ChartWidth = 800;
    std::int32_t ChartHeight = 200;
    // Every command: what to take from the input (--column, --time-column,
    // --channel); the default takes what a file gives without a choice.
    // A time column gives the rate, so it never goes with one.
    TReadChoice Read;
};

// The levels and the shifts the window's controls allow; --order takes the
// orders of the --family (OrderRange: 1 to 10 for db, the default, 2 to 10
// for sym, 1 to 5 for coif), and --keep levels from 1 to --level.
// More shifts than kMaxShifts average away nothing more that shows; --shifts
// all (kAllShifts) asks for every distinct one, however many.
inline constexpr std::int32_t kMinLevel = 1;
inline constexpr std::int32_t kMaxLevel = 9;
inline constexpr std::int32_t kMinShifts = 1;
inline constexpr std::int32_t kMaxShifts = 256;

// The least and greatest chart side that --size takes, in pixels.
inline constexpr std::int32_t kMinChartSide = 50;
inline constexpr std::int32_t kMaxChartSide = 10000;
// The most pixels a plot's picture may have: its width times the height of
// all its charts (--level + 2 of them). 200 megapixels are 800 MB of image
// in memory before a byte is written.
inline constexpr std::int64_t kMostPicturePixels = 200'000'000;

// A command line that cannot be used; the message says why on one line,
// naming the option, the value given and what the option takes.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses argv[1 ..]; throws TUsageError.
TCliRequest ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();

// The wavelet-cli command line that makes what the request asks for, as text
// for a POSIX shell (one line unless a path holds a newline):
//   wavelet-cli COMMAND [--family F] --order N --level L [--mode M] [--aligned]
//               [--components] [--undecimated] [--keep WHICH]
//               [--threshold KIND] [--rule RULE] [--noise each] [--fdr-q Q]
//               [--wiener-wavelet FAMILY ORDER] [--shifts K|all] [--rate HZ]
//               [--size WxH] [--column C] [--time-column C] [--channel N|mix]
//               'INPUT' [-o 'OUTPUT']
// --order and --level are always written, --family only when it is not db,
// --mode only when it is not periodization; the rest only where the request
// differs from what the parser assumes without it (--keep none and --keep
// all each where the other is the default, all once a rule applies; the
// rule when it is not universal, --noise each, --fdr-q when q is not 0.05,
// --wiener-wavelet when it is not sym 8). A rule of its own shrinkage is
// written without --threshold, whatever kind the choice holds: it has no use
// for one, and the parser refuses one beside it. A Value rule's number, an
// Fdr rule's q and a rate are written in the shortest form that reads back
// to the same double.
// A column is written by its number, or by its name quoted as a path is; a
// request that reads a table (TReadChoice::AsTable) without a column gets
// --column 1, which reads the same: a table's only column, or the refusal
// of a table of several.
// Every path is single-quoted, a ' in it written as '\'', so that newlines, $,
// backslashes and UTF-8 pass through the shell unchanged; an input starting
// with '-' comes after "--" (and -o before it), so that it is never read as
// an option.
//
// Splitting the text as the shell does and giving the words after the first
// to ParseCommandLine gives back the request, field for field, for every
// request ParseCommandLine returns. Fields that the command does not use are
// left out (--aligned beside synthesize, energy or components,
// --undecimated beside anything but components and a plot of components, a detail
// choice beside energy, components, a plot without the rebuilt line or a
// decompose that does not write the details after a rule, the shifts and
// Wiener's second wavelet beside decompose, --size beside anything but
// plot, a rate beside synthesize or plot, the rule while no threshold kind
// is on and it has no shrinkage of its own, the noise estimate of a Value
// rule, q beside any rule but Fdr, the second wavelet beside any rule but
// Wiener, the levels of a choice that is not Levels); a Levels choice that
// keeps no level is written
// as --keep none, which rebuilds the same signal. A plot with the rebuilt
// line whose choice has only default words gets --keep none, which asks for
// the line; --size only when it is not 800x200. Help and Version give
// "wavelet-cli --help" and "wavelet-cli --version".
//
// Throws TUsageError, before writing anything, for a request that no command
// line makes (an order outside its family's range, a plot without an output,
// a kept level above the level, ...), with the message of RequestProblem
// (command/RequestCheck.h): the rules the parser holds a command line to.
std::string CommandText(const TCliRequest& request);

// Where a command reproducing the window writes the rebuilt signal: beside
// the input, its name's last extension replaced by "-rebuilt.txt"
// ("/data/ecg.txt" -> "/data/ecg-rebuilt.txt", "run.2" -> "run-rebuilt.txt",
// ".hidden" -> ".hidden-rebuilt.txt").
std::string RebuiltFileName(const std::string& input);

// What the window shows, as a request: the analysis of `input` at `order`
// and `level` (decompose to standard output, with the charts' aligned
// positions when they are aligned), or, once a rebuilt signal shows, its
// synthesis with the details choice it was made with, written to
// RebuiltFileName(input). Kept levels above `level` are left out of the
// choice: the analysis has no such level, so they change nothing, and the
// parser refuses them. A sample rate the user gave goes with the analysis
// (its times); a synthesis has no use for one. What the window took from
// the input (`read`: its column, time column or channel) goes with either;
// with a rate the user gave, the time column is left out and the same rows
// are read as a table at that rate.
TCliRequest WindowRequest(const std::string& input, std::int32_t order, std::int32_t level, bool aligned,
                          const std::optional<TDetailChoice>& rebuiltWith,
                          const std::optional<double>& rate = std::nullopt, const TReadChoice& read = {});
// The same for an analysis with the filters of `family`.
TCliRequest WindowRequest(const std::string& input, TWaveletFamily family, std::int32_t order, std::int32_t level,
                          bool aligned, const std::optional<TDetailChoice>& rebuiltWith,
                          const std::optional<double>& rate = std::nullopt, const TReadChoice& read = {});
// The same for an analysis in a boundary `mode`, which the analysis and the
// synthesis both take. The window's components, undecimated or not, are a
// view of the analysis that neither command writes, so they shape no request.
TCliRequest WindowRequest(const std::string& input, TWaveletFamily family, TBoundaryMode mode, std::int32_t order,
                          std::int32_t level, bool aligned, const std::optional<TDetailChoice>& rebuiltWith,
                          const std::optional<double>& rate = std::nullopt, const TReadChoice& read = {});
