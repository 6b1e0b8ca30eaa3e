/*
 * Turns an argument list into a TCliRequest and, the other way, a request into a shell line.
 * ParseCommandLine takes the command from the first word, scans the options into the request and a
 * few local flags, and only then checks which options fit the command and each other. CommandText
 * leaves out detail choices that the parser would assume anyway, so a default changed on one side
 * must change on the other. A command line that cannot be used ends in a TUsageError. The scan
 * works on getopt's global variables, so two parses must not run at the same time.
 */
#include "CommandLine.h"

#include <charconv>
#include <cmath>
#include <getopt.h>
#include <iterator>
#include <limits>
#include <map>

namespace {

// from_chars takes no leading plus, so one is skipped: "+3" gives 3. It stops at the first
// character that does not fit, so ptr must have reached the end: "3x" and "3.5" stop after the 3
// and are refused. A number beyond 32 bits comes back as an error code and is refused too.
// Negative numbers pass; a caller that needs a lower bound checks it.
std::int32_t ParseWhole(const std::string& option, const std::string& text)
{
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        throw TUsageError(option + " takes a whole number, not '" + text + "'");
    return value;
}

// Level k is stored at index k - 1, and the list is as long as the highest level named: "1,3"
// gives {true, false, true}. Order and repeats make no difference.
std::vector<bool> ParseLevelList(const std::string& text)
{
    std::vector<bool> kept;
    std::size_t start = 0;
    // The <= gives an empty last piece its turn, so that "" and "1," reach ParseWhole with empty
    // text and are refused. After the last piece comma equals text.size(), start becomes one more
    // than that, and the loop ends.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::int32_t level = ParseWhole("--keep", text.substr(start, comma - start));
        if (level < 1)
            throw TUsageError("--keep lists levels from 1 on, not " + std::to_string(level));
        // The list only grows, so a lower level after a higher one, as in "3,1", does not cut it
        // short.
        if (kept.size() < static_cast<std::size_t>(level))
            kept.resize(static_cast<std::size_t>(level), false);
        kept[static_cast<std::size_t>(level - 1)] = true;
        start = comma + 1;
    }
    return kept;
}

// "WxH", each side a whole number of pixels from kMinChartSide to kMaxChartSide.
void ParseChartSize(const std::string& text, TCliRequest& request)
{
    // Built before the checks because every way to fail gives this same message, with the whole
    // argument in it and not just the bad side.
    const std::string problem = "--size takes WIDTHxHEIGHT in pixels, each from " + std::to_string(kMinChartSide) +
                                " to " + std::to_string(kMaxChartSide) + ", not '" + text + "'";
    // The split is at the first x, so "800x200x3" leaves "200x3" as the second side, which fails
    // because from_chars stops before its end.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        throw TUsageError(problem);
    // Unlike ParseWhole this skips no plus sign, so "+800x200" is refused.
    const auto side = [&](const std::string& digits) {
        std::int32_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, error] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || error != std::errc() || ptr != end || value < kMinChartSide || value > kMaxChartSide)
            throw TUsageError(problem);
        return value;
    };
    request.ChartWidth = side(text.substr(0, x));
    request.ChartHeight = side(text.substr(x + 1));
}

double ParseThresholdValue(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    // from_chars also reads "inf" and "nan" as numbers, so finiteness needs its own test: a NaN
    // would slip past value <= 0, since every ordered comparison with it is false.
    if (text.empty() || error != std::errc() || ptr != end || !std::isfinite(value) || value <= 0)
        throw TUsageError("--rule takes universal, bayes or a positive number, not '" + text + "'");
    return value;
}

// One shell word whose value is `text`, whatever bytes it holds: inside
// single quotes a POSIX shell takes every byte as it is except the closing
// quote, so a quote is written as: close, an escaped quote, open again.
std::string ShellQuoted(const std::string& text)
{
    // The text it's becomes 'it'\''s', and an empty text becomes '', which the shell still passes
    // on as a word.
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// The shortest decimal that from_chars reads back to the same double.
std::string ShortestNumber(double value)
{
    // The longest such form, for example -2.2250738585072014e-308, has 24 characters; the buffer
    // holds 17 + 16 = 33. to_chars writes no closing zero, so the string is built from the end
    // pointer.
    char text[std::numeric_limits<double>::max_digits10 + 16];
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
    return std::string(text, error == std::errc() ? end : text);
}

// The inverse of ParseLevelList: {true, false, true} gives "1,3". With no level set the result is
// empty, which --keep would refuse, so the caller writes none in its place.
std::string KeptLevelList(const std::vector<bool>& kept)
{
    std::string list;
    for (std::size_t k = 1; k <= kept.size(); ++k) {
        if (!kept[k - 1])
            continue;
        if (!list.empty())
            list += ',';
        list += std::to_string(k);
    }
    return list;
}

// The words of the detail choice that differ from the parser's defaults.
std::string DetailChoiceOptions(const TDetailChoice& choice)
{
    // Each option is added with a blank before it, so the caller can append the result as it is. A
    // soft BayesShrink threshold on levels 1 and 3 with 4 shifts gives " --keep 1,3 --threshold
    // soft --rule bayes --shifts 4".
    const bool thresholds = choice.Threshold != TThresholdKind::Off;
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
    // Without --keep the parser keeps none, or all when thresholding.
    std::string words;
    if (keep != (thresholds ? "all" : "none"))
        words += " --keep " + keep;
    // The parser refuses --rule without --threshold, so a rule is written only beside one. The
    // universal rule gets no word.
    if (thresholds) {
        words += choice.Threshold == TThresholdKind::Hard ? " --threshold hard" : " --threshold soft";
        if (choice.Rule == TThresholdRule::BayesShrink)
            words += " --rule bayes";
        else if (choice.Rule == TThresholdRule::Value)
            words += " --rule " + ShortestNumber(choice.Value);
    }
    if (choice.Shifts != 1)
        words += " --shifts " + std::to_string(choice.Shifts);
    return words;
}

}  // namespace

// The raw string is shown as it stands, line breaks included. Defaults and limits are plain text
// in it, so a change to kMinChartSide, kMaxChartSide, a default or an option letter has to be
// repeated here by hand.
std::string UsageText()
{
    return R"(Usage: wavelet-cli COMMAND [OPTION]... INPUT [-o OUTPUT]
Decompose a signal with a Daubechies wavelet, rebuild it from a chosen part of
its details, tell each level's share of its energy, or draw its charts.

Commands:
  decompose    write the coefficients as CSV: level,kind,index,position,value
  synthesize   write the rebuilt signal (needs -o): WAV (32-bit float) when
               OUTPUT ends in .wav, FLAC (24-bit) when it ends in .flac, else
               a signal text file
  energy       write each component's share of the energy as CSV:
               component,percent
  plot         draw the window's charts of the analysis (needs -o): the
               signal, the approximation and the details from the deepest
               level up, one under another, as a PNG image, an SVG drawing
               or a PDF page, told by OUTPUT's suffix (.png, .svg, .pdf);
               with any of --keep, --threshold, --rule or --shifts the
               rebuilt signal is drawn over the signal (--keep none for the
               approximation alone); needs no display

Options:
  -n, --order N         wavelet order, 1 to 10 (default 3)
  -l, --level L         decomposition level (default 3)
      --aligned         decompose: each coefficient's position is the sample
                        its filters centre on, not 2^level * index;
                        plot: level charts draw their points there
  -k, --keep WHICH      synthesize, plot: the details kept: none, all, or a
                        list of levels such as 1,3 (default none; all with
                        --threshold)
  -t, --threshold KIND  synthesize, plot: hard or soft thresholding of the
                        kept details
  -r, --rule RULE       the threshold: universal (default), bayes (BayesShrink,
                        per level) or a positive number in the units of the
                        unscaled coefficients
  -s, --shifts K        synthesize, plot: average the rebuilt signal over K
                        shifts of the signal (default 1)
      --size WxH        plot: the size of each chart in pixels, 50 to 10000
                        a side (default 800x200); the picture is W wide and
                        as high as all its charts together
  -o, --output FILE     where to write; CSV goes to standard output without it
  -h, --help            show this help and exit
  -V, --version         show the version and exit

INPUT is a signal text file (decimal numbers separated by blanks, tabs or line
ends) or an audio file (WAV, FLAC or Ogg/Vorbis, told by its contents), whose
first channel becomes the signal, as samples in [-1, 1]. The rebuilt signal is
written one number per line, as the window's Save writes it; with the default
choices the two files are the same byte for byte. Audio is written at the
input's sample rate, 44100 Hz for a text input; FLAC holds only samples in
[-1, 1] and rates up to 655350 Hz; Ogg names (.ogg, .oga, .opus) are refused.

Exit status: 0 on success, 1 when the work fails (the message says why), 2 for
a command line that cannot be used.
)";
}

// The command must be the first word; options and the input may follow in any order. When an
// option is repeated the last one counts. --help or --version among the options ends the parse at
// once: words after it are not looked at, while an error before it is still reported.
TCliRequest ParseCommandLine(const std::vector<std::string>& arguments)
{
    TCliRequest request;
    if (arguments.empty())
        throw TUsageError("a command is missing");
    // The first word is looked up here before getopt_long sees anything, so the option spellings
    // of help and version need entries of their own to work without a command.
    static const std::map<std::string, TCliCommand> commands{
        {"decompose", TCliCommand::Decompose}, {"synthesize", TCliCommand::Synthesize},
        {"energy", TCliCommand::Energy},       {"plot", TCliCommand::Plot},
        {"--help", TCliCommand::Help},
        {"-h", TCliCommand::Help},             {"--version", TCliCommand::Version},
        {"-V", TCliCommand::Version},          {"help", TCliCommand::Help}};
    const auto command = commands.find(arguments[0]);
    if (command == commands.end())
        throw TUsageError("unknown command '" + arguments[0] + "'");
    request.Command = command->second;
    if (request.Command == TCliCommand::Help || request.Command == TCliCommand::Version)
        return request;

    // getopt_long wants a mutable argv whose first entry is the program.
    std::vector<std::string> words(arguments.begin(), arguments.end());
    // These pointers lead into the strings of words, so words must neither grow nor go away while
    // argv is in use. The command stays as words[0] and fills the slot of the program name, which
    // getopt_long skips.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // The closing null is what a C argv ends with; it is not counted, hence argv.size() - 1 below.
    argv.push_back(nullptr);
    // Options without a letter get codes above the range of a char, so they cannot meet a short
    // option's letter or getopt's own ':' and '?'.
    enum { kAligned = 256, kSize };
    static const option options[] = {{"order", required_argument, nullptr, 'n'},
                                     {"level", required_argument, nullptr, 'l'},
                                     {"aligned", no_argument, nullptr, kAligned},
                                     {"keep", required_argument, nullptr, 'k'},
                                     {"threshold", required_argument, nullptr, 't'},
                                     {"rule", required_argument, nullptr, 'r'},
                                     {"shifts", required_argument, nullptr, 's'},
                                     {"size", required_argument, nullptr, kSize},
                                     {"output", required_argument, nullptr, 'o'},
                                     {"help", no_argument, nullptr, 'h'},
                                     {"version", no_argument, nullptr, 'V'},
                                     {nullptr, 0, nullptr, 0}};
    // The flags record that an option was given, which its value cannot tell: --keep none leaves
    // the same choice as no --keep, yet it stops a threshold from switching the choice to all.
    bool keepGiven = false;
    bool ruleGiven = false;
    bool synthesisOption = false;
    bool sizeGiven = false;
    std::string unusable;
    optind = 0;  // a fresh scan, also when parsing runs more than once
    // Keeps getopt_long from printing messages of its own; the exceptions below carry them.
    opterr = 0;
    for (;;) {
        // The leading ':' in the option letters makes a missing value come back as ':' and not as
        // '?', so that it gets its own message.
        const int c = getopt_long(static_cast<int>(argv.size() - 1), argv.data(), ":n:l:k:t:r:s:o:hV", options, nullptr);
        if (c == -1)
            break;
        const std::string value = optarg != nullptr ? optarg : "";
        switch (c) {
        case 'n':
            request.Order = ParseWhole("--order", value);
            break;
        case 'l':
            request.Level = ParseWhole("--level", value);
            break;
        case kAligned:
            request.Aligned = true;
            break;
        case 'k':
            keepGiven = synthesisOption = true;
            if (value == "none") {
                request.Choice.Kept = TKeptDetails::None;
            } else if (value == "all") {
                request.Choice.Kept = TKeptDetails::All;
            } else {
                request.Choice.Kept = TKeptDetails::Levels;
                request.Choice.KeptLevels = ParseLevelList(value);
            }
            break;
        case 't':
            synthesisOption = true;
            if (value == "hard")
                request.Choice.Threshold = TThresholdKind::Hard;
            else if (value == "soft")
                request.Choice.Threshold = TThresholdKind::Soft;
            else
                throw TUsageError("--threshold takes hard or soft, not '" + value + "'");
            break;
        case 'r':
            ruleGiven = synthesisOption = true;
            if (value == "universal") {
                request.Choice.Rule = TThresholdRule::Universal;
            } else if (value == "bayes") {
                request.Choice.Rule = TThresholdRule::BayesShrink;
            } else {
                request.Choice.Rule = TThresholdRule::Value;
                request.Choice.Value = ParseThresholdValue(value);
            }
            break;
        case 's':
            synthesisOption = true;
            request.Choice.Shifts = ParseWhole("--shifts", value);
            if (request.Choice.Shifts < 1)
                throw TUsageError("--shifts takes a count from 1 on");
            break;
        case kSize:
            sizeGiven = true;
            ParseChartSize(value, request);
            break;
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
            throw TUsageError("an option is missing its value");
        default:
            // optopt holds the letter of an unknown short option and is 0 for an unknown long one.
            // In that case the word itself is shown; optind has already moved past it, hence
            // optind - 1.
            throw TUsageError(optopt != 0 ? std::string("unknown option '-") + static_cast<char>(optopt) + "'"
                                          : "unknown option '" + std::string(argv[static_cast<std::size_t>(optind - 1)]) + "'");
        }
    }
    // getopt_long has moved the operands behind the options.
    const auto firstOperand = static_cast<std::size_t>(optind);
    // For "energy -l 2 a.txt" argv has 5 entries with the null and optind ends at 3, so 5 - 1 - 3
    // = 1 operand is left.
    const std::size_t operands = argv.size() - 1 - firstOperand;
    if (operands == 0)
        throw TUsageError("the input file is missing");
    if (operands > 1)
        throw TUsageError(std::string("one input file only: '") + argv[firstOperand + 1] + "' is one too many");
    request.Input = argv[firstOperand];

    // From here on options are checked against the command and each other. This waits for the end
    // of the scan because they may come in any order: --rule may stand before its --threshold.
    const bool rebuilds = request.Command == TCliCommand::Synthesize || request.Command == TCliCommand::Plot;
    if (!rebuilds && synthesisOption)
        throw TUsageError("--keep, --threshold, --rule and --shifts go with synthesize or plot");
    if (request.Command != TCliCommand::Decompose && request.Command != TCliCommand::Plot && request.Aligned)
        throw TUsageError("--aligned goes with decompose or plot");
    if (request.Command != TCliCommand::Plot && sizeGiven)
        throw TUsageError("--size goes with plot");
    if (request.Command == TCliCommand::Plot) {
        if (!request.Output)
            throw TUsageError("plot draws a picture: give its file with -o");
        // Any of the four synthesis options asks for the rebuilt line, even --keep none, which
        // leaves the approximation alone.
        request.PlotRebuilt = synthesisOption;
    }
    if (rebuilds) {
        if (request.Command == TCliCommand::Synthesize && !request.Output)
            throw TUsageError("synthesize writes a signal file: give it with -o");
        // With no details kept a threshold would have nothing to work on, so it implies all of
        // them. A --keep that was given stands, also --keep none.
        if (request.Choice.Threshold != TThresholdKind::Off && !keepGiven)
            request.Choice.Kept = TKeptDetails::All;
        if (request.Choice.Threshold == TThresholdKind::Off && ruleGiven)
            throw TUsageError("--rule goes with --threshold");
    }
    return request;
}

// Writes one line for a POSIX shell. The checks come first and repeat the parser's limits, because
// a request filled in by code has not been through the parser and its line would be refused when
// run.
std::string CommandText(const TCliRequest& request)
{
    if (request.Command == TCliCommand::Help)
        return "wavelet-cli --help";
    if (request.Command == TCliCommand::Version)
        return "wavelet-cli --version";
    const bool plots = request.Command == TCliCommand::Plot;
    // A plot counts as a synthesis only when it draws the rebuilt signal; otherwise its Choice is
    // neither checked nor written.
    const bool synthesizes = request.Command == TCliCommand::Synthesize || (plots && request.PlotRebuilt);
    if ((synthesizes || plots) && !request.Output)
        throw TUsageError(std::string(plots ? "plot" : "synthesize") + " writes a file: the request has no output");
    if (plots && (request.ChartWidth < kMinChartSide || request.ChartWidth > kMaxChartSide ||
                  request.ChartHeight < kMinChartSide || request.ChartHeight > kMaxChartSide))
        throw TUsageError("--size takes sides from " + std::to_string(kMinChartSide) + " to " +
                          std::to_string(kMaxChartSide) + ", not " + std::to_string(request.ChartWidth) + "x" +
                          std::to_string(request.ChartHeight));
    if (synthesizes) {
        const TDetailChoice& choice = request.Choice;
        if (choice.Shifts < 1)
            throw TUsageError("--shifts takes a count from 1 on, not " + std::to_string(choice.Shifts));
        if (choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value &&
            !(std::isfinite(choice.Value) && choice.Value > 0))
            throw TUsageError("--rule takes a positive number, not " + ShortestNumber(choice.Value));
    }

    std::string text = "wavelet-cli ";
    text += plots                                         ? "plot"
            : synthesizes                                   ? "synthesize"
            : request.Command == TCliCommand::Decompose     ? "decompose"
                                                            : "energy";
    // Order and level are written even when they equal the defaults, so the line spells out the
    // analysis it stands for.
    text += " --order " + std::to_string(request.Order) + " --level " + std::to_string(request.Level);
    if ((request.Command == TCliCommand::Decompose || plots) && request.Aligned)
        text += " --aligned";
    if (synthesizes) {
        const std::string choiceWords = DetailChoiceOptions(request.Choice);
        // A plot draws the rebuilt line only when a synthesis word asks.
        text += plots && choiceWords.empty() ? " --keep none" : choiceWords;
    }
    // The default size is read from a fresh TCliRequest, which saves keeping a second copy of it
    // here.
    if (plots && (request.ChartWidth != TCliRequest().ChartWidth || request.ChartHeight != TCliRequest().ChartHeight))
        text += " --size " + std::to_string(request.ChartWidth) + "x" + std::to_string(request.ChartHeight);
    // getopt_long reads any word starting with '-' as an option until "--";
    // an option's value is taken as it is, so only the input needs this.
    const std::string output = request.Output ? " -o " + ShellQuoted(*request.Output) : "";
    // The output goes ahead of "--", since every word after that mark is an operand. Input -a.txt
    // with output b.txt ends the line in -o 'b.txt' -- '-a.txt'. Quotes alone would not do: the
    // shell removes them before the program sees the word.
    if (request.Input.starts_with('-'))
        return text + output + " -- " + ShellQuoted(request.Input);
    return text + " " + ShellQuoted(request.Input) + output;
}

std::string RebuiltFileName(const std::string& input)
{
    // Only a dot inside the last path part, and not as its first character, starts an extension.
    // "a/b.wav" gives "a/b-rebuilt.txt"; "dir.v1/data" has its dot before nameStart and gives
    // "dir.v1/data-rebuilt.txt"; ".data" keeps its whole name and gives ".data-rebuilt.txt".
    const std::size_t nameStart = input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1;
    const std::size_t dot = input.rfind('.');
    // npos is the largest value of its type and would pass dot > nameStart, so a name without a
    // dot needs the first test.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return input.substr(0, hasExtension ? dot : input.size()) + "-rebuilt.txt";
}

// With a detail choice the request is a synthesis whose output lies beside the input; aligned is
// then dropped, as the parser takes --aligned only with decompose or plot. Without one it is a
// decomposition with no output file, so its CSV goes to standard output.
TCliRequest WindowRequest(const std::string& input, std::int32_t order, std::int32_t level, bool aligned,
                          const std::optional<TDetailChoice>& rebuiltWith)
{
    TCliRequest request;
    request.Order = order;
    request.Level = level;
    request.Input = input;
    if (rebuiltWith) {
        request.Command = TCliCommand::Synthesize;
        request.Choice = *rebuiltWith;
        request.Output = RebuiltFileName(input);
    } else {
        request.Command = TCliCommand::Decompose;
        request.Aligned = aligned;
    }
    return request;
}

