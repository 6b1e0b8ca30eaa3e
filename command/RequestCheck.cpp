#include "command/RequestCheck.h"

#include <algorithm>
#include <cmath>

#include "chart_math/PictureType.h"
#include "command/CommandWords.h"
#include "common/Failure.h"
#include "workflow/SampleRateText.h"

namespace {

// The value as the message names it: the word as typed, else the value
// written as the command text writes it.
std::string Named(const TWord& word, const std::string& written)
{
    return MessageQuoted(word.value_or(written));
}

template <typename T>
std::string WholeNamed(const TWord& word, const std::optional<T>& value)
{
    return Named(word, value ? std::to_string(*value) : std::string());
}

std::string OutOfRange(const std::string& option, std::int32_t least, std::int32_t greatest, const std::string& named)
{
    return option + " takes a whole number from " + std::to_string(least) + " to " + std::to_string(greatest) +
           ", not " + named;
}

bool Within(const std::optional<std::int32_t>& value, std::int32_t least, std::int32_t greatest)
{
    return value && *value >= least && *value <= greatest;
}

// The picture plot draws: one chart of the size asked for per chart of the
// column (the signal, the approximation, a detail chart per level), one
// above the other. Its pixels are counted before anything is read, so that
// a request for gigabytes fails as a command line that cannot be used.
std::optional<std::string> PicturePixelsProblem(const TCliRequest& request)
{
    const std::int64_t charts = std::int64_t{request.Level} + 2;
    const std::int64_t height = std::int64_t{request.ChartHeight} * charts;
    const std::int64_t pixels = std::int64_t{request.ChartWidth} * height;
    if (pixels <= kMostPicturePixels)
        return std::nullopt;
    return "--size " + std::to_string(request.ChartWidth) + "x" + std::to_string(request.ChartHeight) + " at --level " +
           std::to_string(request.Level) + " makes a picture of " + std::to_string(request.ChartWidth) + "x" +
           std::to_string(height) + " pixels (" + std::to_string(charts) + " charts), more than the " +
           std::to_string(kMostPicturePixels / 1000000) + " megapixels a picture may have";
}

// plot tells the picture's type by the suffix of its -o.
std::optional<std::string> PictureNameProblem(const std::string& output)
{
    try {
        PictureTypeOf(output);
        return std::nullopt;
    } catch (const Failure&) {
        return "-o takes a picture name ending in .png, .svg or .pdf with plot, not " + MessageQuoted(output);
    }
}

// A --keep list is read against the level, which is known only once every
// option is; a request's own list may hold levels past the level as long as
// it keeps none of them.
std::optional<std::string> KeptLevelsProblem(const TCliRequest& request, const TWord& word)
{
    const TDetailChoice& choice = request.Choice;
    if (choice.Kept != TKeptDetails::Levels)
        return std::nullopt;
    const auto level = static_cast<std::size_t>(std::max(request.Level, 0));
    const bool kept = word ? ListedLevels(*word, request.Level).has_value()
                           : choice.KeptLevels.size() <= level ||
                                 std::find(choice.KeptLevels.begin() + static_cast<std::ptrdiff_t>(level),
                                           choice.KeptLevels.end(), true) == choice.KeptLevels.end();
    if (kept)
        return std::nullopt;
    return "--keep takes none, all or a list of levels from 1 to " + std::to_string(request.Level) +
           " (the --level), not " + Named(word, KeptLevelList(choice.KeptLevels));
}

std::optional<std::string> OutputProblem(const TCliRequest& request, bool commandLine)
{
    if (request.Output)
        return std::nullopt;
    const bool plots = request.Command == TCliCommand::Plot;
    if (commandLine)
        return plots ? "plot draws a picture: give its file with -o"
                     : "synthesize writes a signal file: give it with -o";
    return std::string(plots ? "plot" : "synthesize") + " writes a file: the request has no output";
}

}  // namespace

std::optional<std::string> OrderProblem(TWaveletFamily family, std::optional<std::int32_t> order, const TWord& word)
{
    const TOrderRange range = OrderRange(family);
    if (Within(order, range.Min, range.Max))
        return std::nullopt;
    // The Daubechies orders keep the message every other range has; another
    // family's names the family, whose range it is.
    if (family == TWaveletFamily::Daubechies)
        return OutOfRange("--order", range.Min, range.Max, WholeNamed(word, order));
    return "--order takes a whole number from " + std::to_string(range.Min) + " to " + std::to_string(range.Max) +
           " with --family " + FamilyWord(family) + ", not " + WholeNamed(word, order);
}

std::optional<std::string> LevelProblem(std::optional<std::int32_t> level, const TWord& word)
{
    if (Within(level, kMinLevel, kMaxLevel))
        return std::nullopt;
    return OutOfRange("--level", kMinLevel, kMaxLevel, WholeNamed(word, level));
}

std::optional<std::string> ShiftsProblem(std::optional<std::int32_t> shifts, const TWord& word)
{
    const bool all = word ? *word == "all" : shifts == kAllShifts;
    if (all || Within(shifts, kMinShifts, kMaxShifts))
        return std::nullopt;
    return "--shifts takes a whole number from " + std::to_string(kMinShifts) + " to " + std::to_string(kMaxShifts) +
           " or all, not " + WholeNamed(word, shifts);
}

std::optional<std::string> ChartSizeProblem(std::optional<std::pair<std::int32_t, std::int32_t>> size,
                                            const TWord& word)
{
    if (size && Within(size->first, kMinChartSide, kMaxChartSide) && Within(size->second, kMinChartSide, kMaxChartSide))
        return std::nullopt;
    const std::string sides = " from " + std::to_string(kMinChartSide) + " to " + std::to_string(kMaxChartSide);
    if (word || !size)
        return "--size takes WIDTHxHEIGHT in pixels, each" + sides + ", not " + MessageQuoted(word.value_or(""));
    return "--size takes sides" + sides + ", not " + std::to_string(size->first) + "x" + std::to_string(size->second);
}

// The window's Details field reads the same texts (ParseThresholdValue):
// one rule for a typed value.
std::optional<std::string> RuleValueProblem(std::optional<double> value, const TWord& word)
{
    if (value && std::isfinite(*value) && *value > 0)
        return std::nullopt;
    if (word || !value)
        return "--rule takes universal, bayes or a positive number, not " + MessageQuoted(word.value_or(""));
    return "--rule takes a positive number, not " + ShortestNumber(*value);
}

std::optional<std::string> RateProblem(std::optional<double> rate, const TWord& word)
{
    if (rate && IsUsableSampleRate(*rate))
        return std::nullopt;
    const std::string named = word || !rate ? MessageQuoted(word.value_or("")) : ShortestNumber(*rate);
    return std::string("--rate takes a number of samples a second ") + kSampleRateRange + ", not " + named;
}

bool TakesRate(TCliCommand command)
{
    return command == TCliCommand::Decompose || command == TCliCommand::Energy || command == TCliCommand::Components ||
           command == TCliCommand::Plot;
}

bool RebuildsSignal(const TCliRequest& request)
{
    return request.Command == TCliCommand::Synthesize || (request.Command == TCliCommand::Plot && request.PlotRebuilt);
}

std::optional<std::string> RequestProblem(const TCliRequest& request, const TRequestWords& words)
{
    if (request.Command == TCliCommand::Help || request.Command == TCliCommand::Version)
        return std::nullopt;
    const TOrderRange orders = OrderRange(request.Family);
    if (orders.Min > orders.Max)
        return "--family takes db, sym or coif; the request's family is none of them";
    if (auto problem = OrderProblem(request.Family, request.Order, words.Order))
        return problem;
    if (auto problem = LevelProblem(request.Level, words.Level))
        return problem;
    if (request.Command == TCliCommand::Plot) {
        if (auto problem = OutputProblem(request, words.CommandLine))
            return problem;
        if (auto problem = ChartSizeProblem(std::pair{request.ChartWidth, request.ChartHeight}, words.Size))
            return problem;
        if (auto problem = PictureNameProblem(*request.Output))
            return problem;
        if (auto problem = PicturePixelsProblem(request))
            return problem;
    }
    if (RebuildsSignal(request)) {
        const TDetailChoice& choice = request.Choice;
        if (auto problem = ShiftsProblem(choice.Shifts, words.Shifts))
            return problem;
        if (auto problem = KeptLevelsProblem(request, words.KeptLevels))
            return problem;
        if (auto problem = OutputProblem(request, words.CommandLine))
            return problem;
        if (choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value) {
            if (auto problem = RuleValueProblem(choice.Value, words.Rule))
                return problem;
        }
    }
    if (TakesRate(request.Command) && request.Rate) {
        if (auto problem = RateProblem(*request.Rate, words.Rate))
            return problem;
    }
    return std::nullopt;
}

void RefuseIf(const std::optional<std::string>& problem)
{
    if (problem)
        throw TUsageError(*problem);
}
