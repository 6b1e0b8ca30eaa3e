// A request written back as the wavelet-cli command line that makes it, and
// the request that reproduces what the window shows. The request is held to
// the parser's rules (RequestCheck.h) before a word is written, and each value
// is written in a form the parser reads back to the same value
// (CommandWords.h).
#include "command/CommandLine.h"

#include <algorithm>

#include "command/CommandWords.h"
#include "command/RequestCheck.h"

namespace {

// One shell word whose value is `text`, whatever bytes it holds: inside
// single quotes a POSIX shell takes every byte as it is except the closing
// quote, so a quote is written as: close, an escaped quote, open again.
std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The words of the detail choice that differ from the parser's defaults.
// `rebuilds`: the whole choice; otherwise that of a decompose after a rule,
// without the shifts and Wiener's second wavelet.
std::string DetailChoiceOptions(const TDetailChoice& choice, bool rebuilds)
{
    const TDetailChoice defaults;
    const bool thresholds = choice.Threshold != TThresholdKind::Off;
    const bool ownShrinkage = HasOwnShrinkage(choice.Rule);
    const bool appliesRule = thresholds || ownShrinkage;
    std::string keep;
    switch (choice.Kept) {
    case TKeptDetails::None:
        keep = "none";
        break;
    case TKeptDetails::All:
        keep = "all";
        break;
    case TKeptDetails::Levels:
        keep = KeptLevelList(choice.KeptLevels);
        if (keep.empty())
            keep = "none";
        break;
    }
    // Without --keep the parser keeps none, or all when a rule applies.
    std::string words;
    if (keep != (appliesRule ? "all" : "none"))
        words += " --keep " + keep;
    // A rule of its own shrinkage has no use for a kind, and is refused one.
    if (thresholds && !ownShrinkage)
        words += choice.Threshold == TThresholdKind::Hard ? " --threshold hard" : " --threshold soft";
    if (appliesRule) {
        if (choice.Rule == TThresholdRule::Value)
            words += " --rule " + ShortestNumber(choice.Value);
        else if (choice.Rule != defaults.Rule)
            words += std::string(" --rule ") + RuleWord(choice.Rule);
        if (choice.Rule != TThresholdRule::Value && choice.Noise != defaults.Noise)
            words += std::string(" --noise ") + NoiseWord(choice.Noise);
        if (choice.Rule == TThresholdRule::Fdr && choice.FdrQ != defaults.FdrQ)
            words += " --fdr-q " + ShortestNumber(choice.FdrQ);
        const bool otherWiener =
            choice.WienerFamily != defaults.WienerFamily || choice.WienerOrder != defaults.WienerOrder;
        if (rebuilds && choice.Rule == TThresholdRule::Wiener && otherWiener)
            words += std::string(" --wiener-wavelet ") + FamilyWord(choice.WienerFamily) + " " +
                     std::to_string(choice.WienerOrder);
    }
    if (!rebuilds || choice.Shifts == 1)
        return words;
    return words + (choice.Shifts == kAllShifts ? " --shifts all" : " --shifts " + std::to_string(choice.Shifts));
}

// A column as the parser reads it back: a number as digits, a name quoted
// as a path is (RequestProblem has made sure it does not read as a number).
std::string ColumnWord(const TColumnRef& column)
{
    return column.Number != 0 ? std::to_string(column.Number) : ShellQuoted(column.Name);
}

// The words of what is taken from the input. A load asked to read a table
// without naming a column reads its only column, which is column 1: a
// table of several fails without a column either way.
std::string ReadChoiceOptions(const TReadChoice& read)
{
    std::string words;
    if (read.Column)
        words += " --column " + ColumnWord(*read.Column);
    else if (read.AsTable && !read.TimeColumn)
        words += " --column 1";
    if (read.TimeColumn)
        words += " --time-column " + ColumnWord(*read.TimeColumn);
    if (read.Channel)
        words += " --channel " + (*read.Channel == kMixedChannels ? std::string("mix") : std::to_string(*read.Channel));
    return words;
}

}  // namespace

std::string CommandText(const TCliRequest& request)
{
    if (request.Command == TCliCommand::Help)
        return "wavelet-cli --help";
    if (request.Command == TCliCommand::Version)
        return "wavelet-cli --version";
    RefuseIf(RequestProblem(request));
    const bool plots = request.Command == TCliCommand::Plot;
    const bool synthesizes = RebuildsSignal(request);

    std::string text = "wavelet-cli ";
    text += plots                                        ? "plot"
            : synthesizes                                ? "synthesize"
            : request.Command == TCliCommand::Decompose  ? "decompose"
            : request.Command == TCliCommand::Components ? "components"
                                                         : "energy";
    if (request.Family != TWaveletFamily::Daubechies)
        text += std::string(" --family ") + FamilyWord(request.Family);
    text += " --order " + std::to_string(request.Order) + " --level " + std::to_string(request.Level);
    if (request.Mode != TBoundaryMode::Periodization)
        text += std::string(" --mode ") + ModeWord(request.Mode);
    if ((request.Command == TCliCommand::Decompose || plots) && request.Aligned)
        text += " --aligned";
    if (plots && request.PlotComponents)
        text += " --components";
    const bool makesComponents = request.Command == TCliCommand::Components || (plots && request.PlotComponents);
    if (makesComponents && request.Undecimated)
        text += " --undecimated";
    if (synthesizes) {
        const std::string choiceWords = DetailChoiceOptions(request.Choice, true);
        // A plot draws the rebuilt line only when a synthesis word asks.
        text += plots && choiceWords.empty() ? " --keep none" : choiceWords;
    } else if (UsesDetailChoice(request)) {
        // The rule applies (RequestProblem): its words are never empty.
        text += DetailChoiceOptions(request.Choice, false);
    }
    if (TakesRate(request.Command) && request.Rate)
        text += " --rate " + ShortestNumber(*request.Rate);
    if (plots && (request.ChartWidth != TCliRequest().ChartWidth || request.ChartHeight != TCliRequest().ChartHeight))
        text += " --size " + std::to_string(request.ChartWidth) + "x" + std::to_string(request.ChartHeight);
    text += ReadChoiceOptions(request.Read);
    // getopt_long reads any word starting with '-' as an option until "--";
    // an option's value is taken as it is, so only the input needs this.
    const std::string output = request.Output ? " -o " + ShellQuoted(*request.Output) : "";
    if (request.Input.starts_with('-'))
        return text + output + " -- " + ShellQuoted(request.Input);
    return text + " " + ShellQuoted(request.Input) + output;
}

std::string RebuiltFileName(const std::string& input)
{
    const std::size_t nameStart = input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1;
    const std::size_t dot = input.rfind('.');
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return input.substr(0, hasExtension ? dot : input.size()) + "-rebuilt.txt";
}

TCliRequest WindowRequest(const std::string& input, std::int32_t order, std::int32_t level, bool aligned,
                          const std::optional<TDetailChoice>& rebuiltWith, const std::optional<double>& rate,
                          const TReadChoice& read)
{
    return WindowRequest(input, TWaveletFamily::Daubechies, order, level, aligned, rebuiltWith, rate, read);
}

TCliRequest WindowRequest(const std::string& input, TWaveletFamily family, std::int32_t order, std::int32_t level,
                          bool aligned, const std::optional<TDetailChoice>& rebuiltWith,
                          const std::optional<double>& rate, const TReadChoice& read)
{
    return WindowRequest(input, family, TBoundaryMode::Periodization, order, level, aligned, rebuiltWith, rate, read);
}

TCliRequest WindowRequest(const std::string& input, TWaveletFamily family, TBoundaryMode mode, std::int32_t order,
                          std::int32_t level, bool aligned, const std::optional<TDetailChoice>& rebuiltWith,
                          const std::optional<double>& rate, const TReadChoice& read)
{
    TCliRequest request;
    request.Read = read;
    request.Family = family;
    request.Mode = mode;
    request.Order = order;
    request.Level = level;
    request.Input = input;
    if (rebuiltWith) {
        request.Command = TCliCommand::Synthesize;
        request.Choice = *rebuiltWith;
        if (request.Choice.KeptLevels.size() > static_cast<std::size_t>(std::max(level, 0)))
            request.Choice.KeptLevels.resize(static_cast<std::size_t>(std::max(level, 0)));
        request.Output = RebuiltFileName(input);
    } else {
        request.Command = TCliCommand::Decompose;
        request.Aligned = aligned;
        request.Rate = rate;
        // A rate typed over the time column's reads the same rows at it.
        if (rate && read.TimeColumn) {
            request.Read.TimeColumn.reset();
            request.Read.AsTable = true;
        }
    }
    return request;
}
