#pragma once

// The rules a request keeps, written once: the parser applies them to what a
// command line asks for, and CommandText to a request made in code before it
// writes one. Each says why a value cannot be used in one line, naming the
// option, the value and what the option takes (TUsageError's message), or
// nothing when it can.
//
// A value read from a command line is named by its word, as typed and
// quoted: "--level takes a whole number from 1 to 9, not '010'". A request
// made in code has no words, and its values are named as CommandText would
// write them: "..., not '10'".

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "command/CommandLine.h"

using TWord = std::optional<std::string>;

// The words a command line gave a request's values (the last of a repeated
// option); none for a value left at its default or a request made in code.
struct TRequestWords {
    // Read from a command line: a missing output is asked for with -o.
    bool CommandLine = false;
    TWord Order;
    TWord Level;
    TWord Mode;
    TWord KeptLevels;  // a --keep list, when the last --keep is one
    TWord Threshold;
    TWord Rule;
    TWord Noise;
    TWord FdrQ;
    TWord WienerWavelet;  // the family's word and the order's, joined by a blank
    TWord Shifts;
    TWord Size;
    TWord Rate;
    TWord Column;
    TWord TimeColumn;
    TWord Channel;
};

// Why `request` cannot be run, or nothing when it can; Help and Version
// always can. The rules, in the order they are applied (the first broken
// one is told):
//  - the family is one of the three, and the order in its range (OrderRange);
//  - the level from kMinLevel to kMaxLevel;
//  - the mode is one of kBoundaryModes;
//  - a plot has an output whose suffix names a picture type (PictureTypeOf),
//    chart sides from kMinChartSide to kMaxChartSide, and a picture of at
//    most kMostPicturePixels;
//  - a request that rebuilds the signal (synthesize, or a plot with the
//    rebuilt line) averages over kMinShifts to kMaxShifts shifts or
//    kAllShifts, keeps no level above the level, has an output, and, when it
//    thresholds with a Value rule, a positive finite value; with the Fdr
//    rule, a q between 0 and 1; with the Wiener rule, a second wavelet whose
//    order is in its family's range;
//  - a decompose that writes the details after a rule (DetailsAfterRule)
//    keeps no level above the level and has a Value rule's positive value
//    and an Fdr rule's q as above;
//  - a command that takes a rate (TakesRate) has none or one that
//    IsUsableSampleRate takes;
//  - the columns asked for can be written as words that read back to them
//    (ColumnProblem), the channel is from 1 or kMixedChannels, a time
//    column comes without a rate (it gives one), and a channel (audio)
//    without a column (a table);
//  - where the detail choice is used, the options of it that were typed go
//    together (RuleCompanionProblem), and a decompose after a rule applies
//    one (AppliesARule): without one it would write the details of a choice
//    that changes nothing, or drops them, which no command line asks for.
// What the request cannot hold (an option given beside a command that has
// no use for it, a word that names nothing) is the parser's alone.
std::optional<std::string> RequestProblem(const TCliRequest& request, const TRequestWords& words = {});

// Throws TUsageError with the problem, if there is one.
void RefuseIf(const std::optional<std::string>& problem);

// The rules of single values, which the parser applies as it reads each
// option, so that the first bad word on a command line is the one told.
// `value` is what `word` reads as (CommandWords.h), nothing when it reads as
// no value of the kind; without a word the value is the request's own.
std::optional<std::string> OrderProblem(TWaveletFamily family, std::optional<std::int32_t> order, const TWord& word);
std::optional<std::string> LevelProblem(std::optional<std::int32_t> level, const TWord& word);
// A mode of kBoundaryModes; a word names one only as ModeWord writes it.
std::optional<std::string> ModeProblem(std::optional<TBoundaryMode> mode, const TWord& word);
// kAllShifts is all shifts as a value, and from a command line only as the
// word "all": a typed 0 is a count out of range.
std::optional<std::string> ShiftsProblem(std::optional<std::int32_t> shifts, const TWord& word);
std::optional<std::string> ChartSizeProblem(std::optional<std::pair<std::int32_t, std::int32_t>> size,
                                            const TWord& word);
std::optional<std::string> RuleValueProblem(std::optional<double> value, const TWord& word);
// The false discovery rate of the Fdr rule: 0 < q < 1, read as --rule reads
// a value (ParseThresholdValue), so a q of the window's field is one --fdr-q
// takes.
std::optional<std::string> FdrQProblem(std::optional<double> q, const TWord& word);
// The Wiener rule's second wavelet: a family of the three and an order in its
// range (OrderRange). `word` is both words typed, joined by a blank; a family
// word that names none is told without the order.
std::optional<std::string> WienerWaveletProblem(std::optional<TWaveletFamily> family, std::optional<std::int32_t> order,
                                                const TWord& word);
// Whether the options of the detail choice typed on a command line (`words`)
// go together, in this order:
//  - --threshold does not go with a rule of its own shrinkage (the kind would
//    change nothing);
//  - a threshold rule typed with --rule goes with --threshold (a rule of its
//    own shrinkage turns the denoiser on by itself);
//  - --fdr-q goes with --rule fdr, --wiener-wavelet with --rule wiener;
//  - --noise goes with a rule that estimates the noise: every rule but a
//    value, once it applies (AppliesARule).
// A request made in code has no words and breaks none of these: what it does
// not use is left out of its command text.
std::optional<std::string> RuleCompanionProblem(const TDetailChoice& choice, const TRequestWords& words);
std::optional<std::string> RateProblem(std::optional<double> rate, const TWord& word);
// `option` is "--column" or "--time-column". A column named by digits is
// chosen by its number (ColumnRefFromText), so a name that is all digits,
// or none at all, is no choice a command line makes; a number counts from 1.
std::optional<std::string> ColumnProblem(const char* option, const TColumnRef& column, const TWord& word);
// A channel from 1, or kMixedChannels ("mix").
std::optional<std::string> ChannelProblem(std::optional<int> channel, const TWord& word);

// A choice of the input that its file could not meet (ReadSignal's
// failure of kind Choice), told as a usage error from what the file holds:
// `outline` is OutlineSignalFile's of `input`. Names the option and its
// value and lists what the file has, e.g. "--column takes a column of
// 'ecg.csv': 1 'time', 2 'MLII', 3 'V5'; not 'X'". Nothing when the
// outline shows no fault in the choice (the file changed since, or a pipe
// that could not be looked at twice): the reader's own text says it then.
std::optional<std::string> ReadChoiceProblem(const TReadChoice& choice, const std::string& input,
                                             const TSignalFileOutline& outline);

// The commands whose tables tell times or bands, or whose charts read in
// time, and so take --rate.
bool TakesRate(TCliCommand command);

// Whether the request rebuilds the signal: synthesize, or a plot that draws
// the rebuilt line; these use the whole detail choice.
bool RebuildsSignal(const TCliRequest& request);

// Whether the request uses the detail choice: it rebuilds the signal, or it
// is a decompose that writes the details after a rule (DetailsAfterRule),
// which uses all of it but the shifts and Wiener's second wavelet.
bool UsesDetailChoice(const TCliRequest& request);

// Whether the choice applies a rule to the details it keeps: a threshold
// kind is on, or the rule shrinks its own way (HasOwnShrinkage). Unlike
// TDetailChoice::Denoises, a choice that keeps no detail may apply one.
bool AppliesARule(const TDetailChoice& choice);
