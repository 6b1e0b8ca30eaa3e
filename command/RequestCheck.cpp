/*
 * Decides whether a request can be carried out and, if not, words the reason. Each check returns
 * the message of the first problem it meets, or nothing, and RequestProblem runs them in an order
 * where later checks can rely on earlier ones. Most take a value together with the word it was
 * typed as: the word is what the message quotes, and without one the value itself is written out.
 * ReadChoiceProblem stands apart, because it needs the outline of the input file. RefuseIf turns a
 * problem found by any of them into a TUsageError.
 */
#include "command/RequestCheck.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "chart_math/PictureType.h"
#include "command/CommandWords.h"
#include "common/Failure.h"
#include "workflow/SampleRateText.h"
#include "workflow/TableChoice.h"

namespace {

// The value as the message names it: the word as typed, else the value
// written as the command text writes it.
std::string Named(const TWord& word, const std::string& written)
{
    // The typed word wins over the value, so that "+99" is named as typed and not as 99.
    return MessageQuoted(word.value_or(written));
}

// A word that did not parse comes with no value; the empty text given for it then is not used,
// since Named prefers the word.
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

// A missing value counts as outside, so a word that is no number is refused by the same test as a
// number out of range.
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
    // Widened to 64 bits before the first sum and product, which could overflow 32. At level 5
    // with 800x200 there are 7 charts, a height of 1400 and 1,120,000 pixels. RequestProblem has
    // checked the level and both sides by then, which bounds the numbers multiplied here.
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
        // Called for its exception alone: a Failure means that the suffix names no picture type,
        // and it is reworded here to speak of -o.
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
    // A negative level is raised to 0 first; cast as it is, it would become a huge size and let
    // every list through.
    const auto level = static_cast<std::size_t>(std::max(request.Level, 0));
    // A typed list is parsed again, now that the level is known. A request's own list passes if it
    // is no longer than the level or if nothing past the level is set: at level 3 the entries
    // 1,0,1,0 pass, while 1,0,1,1 keep level 4 and fail.
    const bool kept = word ? ListedLevels(*word, request.Level).has_value()
                           : choice.KeptLevels.size() <= level ||
                                 std::find(choice.KeptLevels.begin() + static_cast<std::ptrdiff_t>(level),
                                           choice.KeptLevels.end(), true) == choice.KeptLevels.end();
    if (kept)
        return std::nullopt;
    return "--keep takes none, all or a list of levels from 1 to " + std::to_string(request.Level) +
           " (the --level), not " + Named(word, KeptLevelList(choice.KeptLevels));
}

// Words the same lack for two readers: someone at a command line is told about -o, a caller that
// built the request is told that it has no output. Anything but plot is spoken of as synthesize,
// which holds because RequestProblem asks only for plot and for requests that rebuild the signal.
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

// The range depends on the family, so the family has to be a known one before this is asked;
// RequestProblem turns away a family with an empty range first.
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

std::optional<std::string> ModeProblem(std::optional<TBoundaryMode> mode, const TWord& word)
{
    // A mode whose ModeWord is "?" is not one of the known modes, so a number cast to the enum is
    // caught here as well as a missing mode.
    if (mode && std::string_view(ModeWord(*mode)) != "?")
        return std::nullopt;
    if (word || !mode)
        return "--mode takes " + ModeWordList() + ", not " + MessageQuoted(word.value_or(""));
    // No word was typed and the value has none of its own, so the message cannot name it.
    return "--mode takes " + ModeWordList() + "; the request's mode is none of them";
}

std::optional<std::string> ShiftsProblem(std::optional<std::int32_t> shifts, const TWord& word)
{
    // With a word only "all" itself means all. A typed number that happens to equal kAllShifts has
    // to pass the range like any other number, while in a request without words that value is how
    // all is said.
    const bool all = word ? *word == "all" : shifts == kAllShifts;
    if (all || Within(shifts, kMinShifts, kMaxShifts))
        return std::nullopt;
    return "--shifts takes a whole number from " + std::to_string(kMinShifts) + " to " + std::to_string(kMaxShifts) +
           " or all, not " + WholeNamed(word, shifts);
}

// Both sides have to be within the limits. A typed size is quoted whole, whether it failed to
// parse or has a side out of range; a size from a request is written out as its two numbers.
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
    // DecimalNumber reads "inf" and "nan", so being above 0 is not enough: infinity would pass
    // that test, and isfinite stops it.
    if (value && std::isfinite(*value) && *value > 0)
        return std::nullopt;
    if (word || !value)
        return "--rule takes " + RuleWordList() + " or a positive number, not " + MessageQuoted(word.value_or(""));
    return "--rule takes a positive number, not " + ShortestNumber(*value);
}

std::optional<std::string> FdrQProblem(std::optional<double> q, const TWord& word)
{
    // Both ends are excluded. NaN needs no test of its own, since each comparison with it is
    // false.
    if (q && *q > 0 && *q < 1)
        return std::nullopt;
    const std::string named = word || !q ? MessageQuoted(word.value_or("")) : ShortestNumber(*q);
    return "--fdr-q takes a false discovery rate between 0 and 1, such as 0.05, not " + named;
}

std::optional<std::string> WienerWaveletProblem(std::optional<TWaveletFamily> family, std::optional<std::int32_t> order,
                                                const TWord& word)
{
    // A missing family is given the empty range 1 to 0, so that one test, Min above Max, catches
    // both a word that named no family and a request whose family is unknown.
    const TOrderRange range = family ? OrderRange(*family) : TOrderRange{1, 0};
    if (range.Min > range.Max) {
        if (word || !family)
            return "--wiener-wavelet takes a family, db, sym or coif, and an order, such as sym 8, not " +
                   MessageQuoted(word.value_or(""));
        return "--wiener-wavelet takes db, sym or coif; the request's family is none of them";
    }
    if (Within(order, range.Min, range.Max))
        return std::nullopt;
    // A request's pair is named the way the option is typed, such as "sym 8".
    const std::string written = std::string(FamilyWord(*family)) + " " + (order ? std::to_string(*order) : "");
    return "--wiener-wavelet takes an order from " + std::to_string(range.Min) + " to " + std::to_string(range.Max) +
           " with " + FamilyWord(*family) + ", not " + Named(word, written);
}

// Finds options that were typed but have no effect together. Each test starts from a typed word,
// because the choice's fields hold some value either way and cannot tell whether anyone asked for
// it; a request that comes without words therefore passes.
std::optional<std::string> RuleCompanionProblem(const TDetailChoice& choice, const TRequestWords& words)
{
    const bool ownShrinkage = HasOwnShrinkage(choice.Rule);
    const std::string typedRule = words.Rule ? "--rule " + MessageQuoted(*words.Rule) : "";
    // The own-shrinkage rules take the place of a threshold kind, so the two exclude each other.
    // For the other rules it is the reverse, and the next test demands a threshold.
    if (words.Threshold && ownShrinkage)
        return std::string("--threshold does not go with --rule ") + RuleWord(choice.Rule) +
               ", which shrinks the details its own way";
    if (words.Rule && !ownShrinkage && choice.Threshold == TThresholdKind::Off)
        return "--rule goes with --threshold";
    if (words.FdrQ && choice.Rule != TThresholdRule::Fdr)
        return "--fdr-q goes with --rule fdr" + (words.Rule ? ", not with " + typedRule : std::string());
    if (words.WienerWavelet && choice.Rule != TThresholdRule::Wiener)
        return "--wiener-wavelet goes with --rule wiener" + (words.Rule ? ", not with " + typedRule : std::string());
    if (words.Noise) {
        if (choice.Rule == TThresholdRule::Value)
            return "--noise goes with a rule that estimates the noise, not with a value: " + typedRule;
        // A typed rule that applies nothing was already answered by the test for --threshold
        // above, so what arrives here is --noise with no --rule beside it.
        if (!AppliesARule(choice))
            return "--noise goes with --threshold or with --rule " + OwnShrinkageRuleWordList();
    }
    return std::nullopt;
}

std::optional<std::string> RateProblem(std::optional<double> rate, const TWord& word)
{
    if (rate && IsUsableSampleRate(*rate))
        return std::nullopt;
    const std::string named = word || !rate ? MessageQuoted(word.value_or("")) : ShortestNumber(*rate);
    return std::string("--rate takes a number of samples a second ") + kSampleRateRange + ", not " + named;
}

std::optional<std::string> ColumnProblem(const char* option, const TColumnRef& column, const TWord& word)
{
    const std::string written = column.Number != 0 ? std::to_string(column.Number) : column.Name;
    // A column is given by number, with 0 meaning none, or by name. Any typed word that is not
    // empty will do. A request's name must also read back through ColumnRefFromText as the same
    // column: a name "3" would come back as column number 3, and the command text could not
    // express the request.
    if (word ? !word->empty()
             : column.Number != 0 || (!column.Name.empty() && ColumnRefFromText(column.Name) == column))
        return std::nullopt;
    // Number is 0 here and the name is not empty, so the only thing that can have failed is the
    // reading back.
    if (!word && !column.Name.empty())
        return std::string(option) + " takes a name that does not read as a number: " + MessageQuoted(written) +
               " chooses column " + written + " by its number";
    return std::string(option) + " takes a column's name or its number from 1, not " + Named(word, written);
}

std::optional<std::string> ChannelProblem(std::optional<int> channel, const TWord& word)
{
    // As with --shifts, a typed word means the mix only when it is "mix"; a typed number has to be
    // 1 or more even if it equals kMixedChannels. Without a word that value is accepted as the
    // mix.
    const bool usable =
        word ? *word == "mix" || (channel && *channel >= 1) : channel && (*channel >= 1 || *channel == kMixedChannels);
    if (usable)
        return std::nullopt;
    return "--channel takes a channel's number from 1 or mix, not " +
           Named(word, channel ? std::to_string(*channel) : std::string());
}

// Holds the choice of column or channel against what the file really contains, while ColumnProblem
// and ChannelProblem judge the choice alone. Audio is settled first, then a channel asked of
// anything else, and the rest deals with the columns of a table.
std::optional<std::string> ReadChoiceProblem(const TReadChoice& choice, const std::string& input,
                                             const TSignalFileOutline& outline)
{
    const std::string file = MessageQuoted(input);
    const auto written = [](const TColumnRef& column) {
        return MessageQuoted(column.Number != 0 ? std::to_string(column.Number) : column.Name);
    };
    const bool columns = choice.Column || choice.TimeColumn || choice.AsTable;
    if (outline.Shape == TSignalFileShape::Audio && outline.Audio) {
        const int channels = outline.Audio->Channels;
        // Reads as "1 channel: 1 or mix" for a mono file and as "2 channels: 1 to 2 or mix" for a
        // stereo one.
        const std::string has = file + ", which has " + std::to_string(channels) +
                                (channels == 1 ? " channel: 1" : " channels: 1 to " + std::to_string(channels)) +
                                " or mix";
        // Names --time-column only if that is all that was chosen; AsTable without any column is
        // reported under --column.
        if (columns)
            return std::string(choice.Column || !choice.TimeColumn ? "--column" : "--time-column") +
                   " takes a column of a table, and " + file + " is audio: choose from it with --channel";
        // The mix fits any number of channels, so it is let through before the count is compared.
        if (choice.Channel && *choice.Channel != kMixedChannels && (*choice.Channel < 1 || *choice.Channel > channels))
            return "--channel takes a channel of " + has + "; not " + MessageQuoted(std::to_string(*choice.Channel));
        return std::nullopt;
    }
    if (choice.Channel)
        return "--channel takes a channel of an audio file, and " + file + " is " +
               (outline.Shape == TSignalFileShape::Table ? "read as a table" : "a signal text file");
    // Without known columns there is nothing to compare a choice with, so a plain signal file or
    // an empty table raises no problem here.
    if (outline.Shape != TSignalFileShape::Table || !outline.Table || outline.Table->ColumnCount == 0)
        return std::nullopt;
    std::vector<std::string> names = outline.Table->ColumnNames;
    // Brings the names to one per column, with empty ones for columns that have none, so that the
    // list and the lookups below cover the whole table.
    names.resize(outline.Table->ColumnCount);
    const std::string list = ColumnListText(names);
    std::optional<std::size_t> signal;
    if (choice.Column) {
        signal = FindColumn(names, *choice.Column);
        if (!signal)
            return "--column takes a column of " + file + ": " + list + "; not " + written(*choice.Column);
    }
    if (choice.TimeColumn) {
        const std::optional<std::size_t> time = FindColumn(names, *choice.TimeColumn);
        if (!time)
            return "--time-column takes a column of " + file + ": " + list + "; not " + written(*choice.TimeColumn);
        // signal is empty when no --column was given, and an empty optional never equals a found
        // one, so this fires only when both options lead to the same column, even if one gave its
        // name and the other its number.
        if (time == signal)
            return "--time-column takes a column other than the signal's (--column): both are " +
                   ColumnLabel(*time, names[*time - 1]);
    }
    // A table of one column needs no choice. With more, the signal is asked for even when a time
    // column is given and just one other column remains.
    if (!choice.Column && names.size() > 1)
        return "--column chooses the signal among the columns of " + file + ": " + list;
    return std::nullopt;
}

// For a command not listed here RequestProblem leaves the rate unchecked and lets it stand beside
// a time column.
bool TakesRate(TCliCommand command)
{
    return command == TCliCommand::Decompose || command == TCliCommand::Energy || command == TCliCommand::Components ||
           command == TCliCommand::Plot;
}

// Decides whether shifts, an output and the Wiener wavelet are checked at all; a plot counts only
// when it draws the rebuilt signal.
bool RebuildsSignal(const TCliRequest& request)
{
    return request.Command == TCliCommand::Synthesize || (request.Command == TCliCommand::Plot && request.PlotRebuilt);
}

// Wider than RebuildsSignal: decompose can write the details after a rule, which needs the kept
// levels and the rule but no shifts and no output.
bool UsesDetailChoice(const TCliRequest& request)
{
    return RebuildsSignal(request) || (request.Command == TCliCommand::Decompose && request.DetailsAfterRule);
}

// A rule with its own shrinkage works while the threshold kind is Off, so looking at Threshold
// alone would miss it.
bool AppliesARule(const TDetailChoice& choice)
{
    return choice.Threshold != TThresholdKind::Off || HasOwnShrinkage(choice.Rule);
}

// Checks single values before combinations and returns at the first problem, so a user sees one
// message at a time. A field that the command does not use is mostly left alone, whatever it
// holds.
std::optional<std::string> RequestProblem(const TCliRequest& request, const TRequestWords& words)
{
    if (request.Command == TCliCommand::Help || request.Command == TCliCommand::Version)
        return std::nullopt;
    // The family comes first because its range is what the order is checked against.
    const TOrderRange orders = OrderRange(request.Family);
    if (orders.Min > orders.Max)
        return "--family takes db, sym or coif; the request's family is none of them";
    if (auto problem = OrderProblem(request.Family, request.Order, words.Order))
        return problem;
    // The level has to be settled before the picture's pixels are counted and before a --keep list
    // is read against it.
    if (auto problem = LevelProblem(request.Level, words.Level))
        return problem;
    if (auto problem = ModeProblem(request.Mode, words.Mode))
        return problem;
    if (request.Command == TCliCommand::Plot) {
        // Comes before PictureNameProblem, which is given *request.Output and needs it to be
        // there.
        if (auto problem = OutputProblem(request, words.CommandLine))
            return problem;
        if (auto problem = ChartSizeProblem(std::pair{request.ChartWidth, request.ChartHeight}, words.Size))
            return problem;
        if (auto problem = PictureNameProblem(*request.Output))
            return problem;
        // Last of the four, since it multiplies the sides that ChartSizeProblem has just bounded.
        if (auto problem = PicturePixelsProblem(request))
            return problem;
    }
    if (UsesDetailChoice(request)) {
        const bool rebuilds = RebuildsSignal(request);
        const TDetailChoice& choice = request.Choice;
        if (rebuilds) {
            if (auto problem = ShiftsProblem(choice.Shifts, words.Shifts))
                return problem;
        }
        if (auto problem = KeptLevelsProblem(request, words.KeptLevels))
            return problem;
        if (rebuilds) {
            // A plot has passed this test above, so here it matters for synthesize.
            if (auto problem = OutputProblem(request, words.CommandLine))
                return problem;
        }
        const bool thresholds = choice.Threshold != TThresholdKind::Off;
        // The rule is judged only if it takes effect. Value is excepted because RuleWord gives ""
        // for it too, though it is a proper rule with a check of its own below.
        if ((thresholds || HasOwnShrinkage(choice.Rule)) && choice.Rule != TThresholdRule::Value &&
            std::string_view(RuleWord(choice.Rule)).empty())
            return "--rule takes " + RuleWordList() + " or a positive number; the request's rule is none of them";
        if (thresholds && choice.Rule == TThresholdRule::Value) {
            if (auto problem = RuleValueProblem(choice.Value, words.Rule))
                return problem;
        }
        if (thresholds && choice.Rule == TThresholdRule::Fdr) {
            if (auto problem = FdrQProblem(choice.FdrQ, words.FdrQ))
                return problem;
        }
        // The threshold kind is not asked about, unlike for Value and Fdr, because Wiener shrinks
        // the details its own way. Decompose skips the check, as it rebuilds nothing.
        if (rebuilds && choice.Rule == TThresholdRule::Wiener) {
            if (auto problem = WienerWaveletProblem(choice.WienerFamily, choice.WienerOrder, words.WienerWavelet))
                return problem;
        }
    }
    if (TakesRate(request.Command) && request.Rate) {
        if (auto problem = RateProblem(*request.Rate, words.Rate))
            return problem;
    }
    const TReadChoice& read = request.Read;
    if (read.Column) {
        if (auto problem = ColumnProblem("--column", *read.Column, words.Column))
            return problem;
    }
    if (read.TimeColumn) {
        if (auto problem = ColumnProblem("--time-column", *read.TimeColumn, words.TimeColumn))
            return problem;
        // Both would set the rate, so neither is preferred silently. For a command that takes no
        // rate the two may stand together.
        if (TakesRate(request.Command) && request.Rate)
            return "--rate and --time-column do not go together: the time column gives the rate; leave out "
                   "--time-column to give another";
    }
    if (read.Channel) {
        if (auto problem = ChannelProblem(read.Channel, words.Channel))
            return problem;
        // AsTable counts as well, since it asks for the file to be read as a table even when no
        // column is named.
        if (read.Column || read.TimeColumn || read.AsTable)
            return "--channel chooses from an audio file, --column and --time-column from a table: not both";
    }
    // Left to the end so that a bad value is reported before a pair of options that do not fit.
    if (UsesDetailChoice(request)) {
        if (auto problem = RuleCompanionProblem(request.Choice, words))
            return problem;
        // A rebuilt signal can do without a rule, as keeping some levels already changes it;
        // decompose in this form has nothing to write unless a rule is applied.
        if (!RebuildsSignal(request) && !AppliesARule(request.Choice))
            return words.CommandLine ? "--keep goes with decompose only beside --threshold or --rule " +
                                           OwnShrinkageRuleWordList() + ", whose details it chooses"
                                     : "decompose writes the details after a rule, and the request applies none: "
                                       "give it a threshold kind or a rule of its own shrinkage";
    }
    return std::nullopt;
}

// Lets a caller chain any check into an exception; with no problem it does nothing.
void RefuseIf(const std::optional<std::string>& problem)
{
    if (problem)
        throw TUsageError(*problem);
}
