// The command line read into a request: getopt_long takes the words apart,
// each option's word is read (CommandWords.h) and held to its rule as it is
// read (RequestCheck.h), so that the first bad word is the one told; what
// only the whole line tells (an option beside a command that has no use for
// it, the operands) is checked here, and the request as a whole by the
// shared check once every option is known.
#include "command/CommandLine.h"

#include <algorithm>
#include <getopt.h>
#include <map>

#include "command/CommandWords.h"
#include "command/RequestCheck.h"
#include "workflow/DetailChoiceText.h"

namespace {

enum {
    kAligned = 256,
    kSize,
    kRate,
    kComponents,
    kFamily,
    kColumn,
    kTimeColumn,
    kChannel,
    kMode,
    kUndecimated,
    kNoise,
    kFdrQ,
    kWienerWavelet
};
const option kOptions[] = {{"family", required_argument, nullptr, kFamily},
                           {"mode", required_argument, nullptr, kMode},
                           {"order", required_argument, nullptr, 'n'},
                           {"level", required_argument, nullptr, 'l'},
                           {"aligned", no_argument, nullptr, kAligned},
                           {"keep", required_argument, nullptr, 'k'},
                           {"threshold", required_argument, nullptr, 't'},
                           {"rule", required_argument, nullptr, 'r'},
                           {"shifts", required_argument, nullptr, 's'},
                           {"noise", required_argument, nullptr, kNoise},
                           {"fdr-q", required_argument, nullptr, kFdrQ},
                           {"wiener-wavelet", required_argument, nullptr, kWienerWavelet},
                           {"size", required_argument, nullptr, kSize},
                           {"rate", required_argument, nullptr, kRate},
                           {"components", no_argument, nullptr, kComponents},
                           {"undecimated", no_argument, nullptr, kUndecimated},
                           {"column", required_argument, nullptr, kColumn},
                           {"time-column", required_argument, nullptr, kTimeColumn},
                           {"channel", required_argument, nullptr, kChannel},
                           {"output", required_argument, nullptr, 'o'},
                           {"help", no_argument, nullptr, 'h'},
                           {"version", no_argument, nullptr, 'V'},
                           {nullptr, 0, nullptr, 0}};

// "--level" for 'l': messages name an option by its long name, however it
// was written.
std::string OptionName(int code)
{
    for (const option* o = kOptions; o->name != nullptr; ++o)
        if (o->val == code)
            return std::string("--") + o->name;
    return "an option";
}

// Where an option of the detail choice goes, for a command that has no use
// for it: every one goes with synthesize and plot; decompose writes the
// details after a rule, of one analysis in its own wavelet.
std::string WhereChoiceOptionGoes(int code, TCliCommand command)
{
    const std::string option = OptionName(code);
    switch (code) {
    case 's':
        return option + " goes with synthesize or plot" +
               (command == TCliCommand::Decompose ? ": decompose writes one analysis, of the signal unshifted" : "");
    case kWienerWavelet:
        return option + " goes with synthesize or plot" +
               (command == TCliCommand::Decompose ? ": decompose's --rule wiener works in the analysis' own wavelet"
                                                  : "");
    case 'k':
        return option + " goes with synthesize or plot, or with decompose beside a rule";
    default:
        return option + " goes with synthesize, plot or decompose";
    }
}

bool DecomposeTakes(int choiceOption)
{
    return choiceOption != 's' && choiceOption != kWienerWavelet;
}

}  // namespace

TCliRequest ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCliRequest request;
    if (arguments.empty())
        throw TUsageError("a command is missing");
    static const std::map<std::string, TCliCommand> commands{{"decompose", TCliCommand::Decompose},
                                                             {"synthesize", TCliCommand::Synthesize},
                                                             {"energy", TCliCommand::Energy},
                                                             {"components", TCliCommand::Components},
                                                             {"plot", TCliCommand::Plot},
                                                             {"--help", TCliCommand::Help},
                                                             {"-h", TCliCommand::Help},
                                                             {"--version", TCliCommand::Version},
                                                             {"-V", TCliCommand::Version},
                                                             {"help", TCliCommand::Help}};
    const auto command = commands.find(arguments[0]);
    if (command == commands.end())
        throw TUsageError("unknown command " + MessageQuoted(arguments[0]) +
                          ": the commands are decompose, synthesize, energy, components and plot");
    request.Command = command->second;
    if (request.Command == TCliCommand::Help || request.Command == TCliCommand::Version)
        return request;

    // getopt_long wants a mutable argv whose first entry is the program.
    std::vector<std::string> copies(arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& copy : copies)
        argv.push_back(copy.data());
    argv.push_back(nullptr);
    // The words as typed; --order is read once --family is known, a --keep
    // list once --level is.
    TRequestWords words;
    words.CommandLine = true;
    bool keepGiven = false;
    // The options of the detail choice, in the order they were first typed.
    std::vector<int> choiceOptions;
    const auto choiceOption = [&choiceOptions](int code) {
        if (std::find(choiceOptions.begin(), choiceOptions.end(), code) == choiceOptions.end())
            choiceOptions.push_back(code);
    };
    bool sizeGiven = false;
    std::string unusable;
    optind = 0;  // a fresh scan, also when parsing runs more than once
    opterr = 0;
    for (;;) {
        const int c =
            getopt_long(static_cast<int>(argv.size() - 1), argv.data(), ":n:l:k:t:r:s:o:hV", kOptions, nullptr);
        if (c == -1)
            break;
        const std::string value = optarg != nullptr ? optarg : "";
        // The word getopt_long has just read.
        const std::size_t wordAt = static_cast<std::size_t>(std::max(optind, 1) - 1);
        const std::string word = wordAt < argv.size() - 1 ? argv[wordAt] : "";
        switch (c) {
        case 'n':
            words.Order = value;  // the last --order counts
            break;
        case kFamily: {
            const std::optional<TWaveletFamily> family = FamilyFromWord(value);
            if (!family)
                throw TUsageError("--family takes db, sym or coif, not " + MessageQuoted(value));
            request.Family = *family;
            break;
        }
        case kMode: {
            const std::optional<TBoundaryMode> mode = ModeFromWord(value);
            RefuseIf(ModeProblem(mode, value));
            request.Mode = *mode;
            words.Mode = value;
            break;
        }
        case 'l': {
            const std::optional<std::int32_t> level = WholeNumber(value);
            RefuseIf(LevelProblem(level, value));
            request.Level = *level;
            words.Level = value;
            break;
        }
        case kAligned:
            request.Aligned = true;
            break;
        case 'k':
            keepGiven = true;
            choiceOption(c);
            words.KeptLevels.reset();  // the last --keep counts
            if (value == "none") {
                request.Choice.Kept = TKeptDetails::None;
            } else if (value == "all") {
                request.Choice.Kept = TKeptDetails::All;
            } else {
                request.Choice.Kept = TKeptDetails::Levels;
                words.KeptLevels = value;
            }
            break;
        case 't':
            choiceOption(c);
            if (value == "hard")
                request.Choice.Threshold = TThresholdKind::Hard;
            else if (value == "soft")
                request.Choice.Threshold = TThresholdKind::Soft;
            else
                throw TUsageError("--threshold takes hard or soft, not '" + value + "'");
            words.Threshold = value;
            break;
        case 'r':
            choiceOption(c);
            if (const std::optional<TThresholdRule> rule = RuleFromWord(value)) {
                request.Choice.Rule = *rule;
            } else {
                // The window's Details field reads the same texts.
                const std::optional<double> threshold = ParseThresholdValue(value);
                RefuseIf(RuleValueProblem(threshold, value));
                request.Choice.Rule = TThresholdRule::Value;
                request.Choice.Value = *threshold;
            }
            words.Rule = value;
            break;
        case kNoise: {
            choiceOption(c);
            const std::optional<TNoiseEstimate> noise = NoiseFromWord(value);
            if (!noise)
                throw TUsageError("--noise takes finest or each, not " + MessageQuoted(value));
            request.Choice.Noise = *noise;
            words.Noise = value;
            break;
        }
        case kFdrQ: {
            choiceOption(c);
            const std::optional<double> q = ParseThresholdValue(value);
            RefuseIf(FdrQProblem(q, value));
            request.Choice.FdrQ = *q;
            words.FdrQ = value;
            break;
        }
        case kWienerWavelet: {
            choiceOption(c);
            // Two words: the family is the option's value, the order the
            // word after it, which is taken here as getopt_long takes a
            // value, so that it is never read as an operand.
            const std::optional<TWaveletFamily> family = FamilyFromWord(value);
            if (!family)
                RefuseIf(WienerWaveletProblem(std::nullopt, std::nullopt, value));
            const std::size_t orderAt = static_cast<std::size_t>(optind);
            if (orderAt >= argv.size() - 1)
                throw TUsageError("--wiener-wavelet takes two words, a family and an order, such as sym 8: the "
                                  "order is missing");
            const std::string orderWord = argv[orderAt];
            ++optind;
            const std::optional<std::int32_t> order = WholeNumber(orderWord);
            RefuseIf(WienerWaveletProblem(family, order, value + " " + orderWord));
            request.Choice.WienerFamily = *family;
            request.Choice.WienerOrder = *order;
            words.WienerWavelet = value + " " + orderWord;
            break;
        }
        case 's': {
            choiceOption(c);
            // "all", or a count; any other word gets the count's range message.
            const std::optional<std::int32_t> shifts = value == "all" ? kAllShifts : WholeNumber(value);
            RefuseIf(ShiftsProblem(shifts, value));
            request.Choice.Shifts = *shifts;
            words.Shifts = value;
            break;
        }
        case kSize: {
            sizeGiven = true;
            const std::optional<std::pair<std::int32_t, std::int32_t>> size = ChartSizeOf(value);
            RefuseIf(ChartSizeProblem(size, value));
            request.ChartWidth = size->first;
            request.ChartHeight = size->second;
            words.Size = value;
            break;
        }
        case kComponents:
            request.PlotComponents = true;
            break;
        case kUndecimated:
            request.Undecimated = true;
            break;
        case kRate: {
            const std::optional<double> rate = DecimalNumber(value);
            RefuseIf(RateProblem(rate, value));
            request.Rate = rate;
            words.Rate = value;
            break;
        }
        case kColumn:
            RefuseIf(ColumnProblem("--column", ColumnRefFromText(value), value));
            request.Read.Column = ColumnRefFromText(value);
            words.Column = value;
            break;
        case kTimeColumn:
            RefuseIf(ColumnProblem("--time-column", ColumnRefFromText(value), value));
            request.Read.TimeColumn = ColumnRefFromText(value);
            words.TimeColumn = value;
            break;
        case kChannel: {
            const std::optional<std::int32_t> channel = value == "mix" ? kMixedChannels : WholeNumber(value);
            RefuseIf(ChannelProblem(channel, value));
            request.Read.Channel = *channel;
            words.Channel = value;
            break;
        }
        case 'o':
            request.Output = value;
            break;
        case 'h':
            request.Command = TCliCommand::Help;
            return request;
        case 'V':
            request.Command = TCliCommand::Version;
            return request;
        case ':':
            throw TUsageError(OptionName(optopt) + " needs a value");
        default:
            // A long option given a value it does not take has its code in
            // optopt; an unknown long option has none, an unknown short one
            // its letter.
            if (word.starts_with("--") && optopt != 0)
                throw TUsageError(OptionName(optopt) + " takes no value, not " + MessageQuoted(word));
            if (optopt > 0 && optopt < 128)
                throw TUsageError("unknown option " + MessageQuoted(std::string("-") + static_cast<char>(optopt)));
            throw TUsageError("unknown option " + MessageQuoted(word));
        }
    }
    if (words.Order) {
        const std::optional<std::int32_t> order = WholeNumber(*words.Order);
        RefuseIf(OrderProblem(request.Family, order, words.Order));
        request.Order = *order;
    }
    // getopt_long has moved the operands behind the options.
    const auto firstOperand = static_cast<std::size_t>(optind);
    const std::size_t operands = argv.size() - 1 - firstOperand;
    if (operands == 0)
        throw TUsageError("the input file is missing");
    if (operands > 1)
        throw TUsageError("one input file only: " + MessageQuoted(argv[firstOperand + 1]) + " is one too many");
    request.Input = argv[firstOperand];

    const bool rebuilds = request.Command == TCliCommand::Synthesize || request.Command == TCliCommand::Plot;
    for (const int code : choiceOptions) {
        if (!rebuilds && (request.Command != TCliCommand::Decompose || !DecomposeTakes(code)))
            throw TUsageError(WhereChoiceOptionGoes(code, request.Command));
    }
    const bool choiceTyped = !choiceOptions.empty();
    if (request.Command != TCliCommand::Decompose && request.Command != TCliCommand::Plot && request.Aligned)
        throw TUsageError("--aligned goes with decompose or plot");
    if (request.Command != TCliCommand::Plot && sizeGiven)
        throw TUsageError("--size goes with plot");
    if (!TakesRate(request.Command) && request.Rate)
        throw TUsageError("--rate goes with decompose, energy, components or plot");
    if (request.Command != TCliCommand::Plot && request.PlotComponents)
        throw TUsageError("--components goes with plot");
    // The undecimated components replace the components of the analysis,
    // which only these two make.
    const bool makesComponents =
        request.Command == TCliCommand::Components || (request.Command == TCliCommand::Plot && request.PlotComponents);
    if (request.Undecimated && !makesComponents)
        throw TUsageError(request.Command == TCliCommand::Plot
                              ? "--undecimated goes with --components: plot --components --undecimated"
                              : "--undecimated goes with components, or with plot --components");
    if (request.Command == TCliCommand::Plot)
        request.PlotRebuilt = choiceTyped;
    if (request.Command == TCliCommand::Decompose)
        request.DetailsAfterRule = choiceTyped;
    RefuseIf(RequestProblem(request, words));
    if (words.KeptLevels)
        request.Choice.KeptLevels = *ListedLevels(*words.KeptLevels, request.Level);
    // A rule changes the details it keeps: without --keep, all of them.
    if (UsesDetailChoice(request) && AppliesARule(request.Choice) && !keepGiven)
        request.Choice.Kept = TKeptDetails::All;
    return request;
}
