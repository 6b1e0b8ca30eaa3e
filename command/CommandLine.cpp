/*
 * Turns the words of a shell command into a TCliRequest, and a request back into a command line.
 * ParseCommandLine first scans the options with getopt_long, then settles what depends on several
 * of them together: the order on the family, the kept levels and picture size on the level.
 * CommandText checks a request against the same limits before writing it, because one filled in by
 * WindowRequest or by hand has not been through the parser. Broken rules are reported as
 * TUsageError, with range messages shared by both directions. The scan uses getopt's global
 * variables, so calls to ParseCommandLine must not overlap.
 */
#include "command/CommandLine.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <getopt.h>
#include <iterator>
#include <limits>
#include <map>

#include "chart_math/PictureType.h"
#include "common/Failure.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/SampleRateText.h"

namespace {

// Both the parser and CommandText build range messages here, so a bad --level reads the same
// whether it was typed or came in a finished request.
std::string OutOfRange(const std::string& option, std::int32_t least, std::int32_t greatest, const std::string& given)
{
    return option + " takes a whole number from " + std::to_string(least) + " to " + std::to_string(greatest) +
           ", not " + MessageQuoted(given);
}

// The Daubechies orders keep the message every other range has; another
// family's names the family, whose range it is.
std::string OrderOutOfRange(TWaveletFamily family, const std::string& given)
{
    const TOrderRange range = OrderRange(family);
    if (family == TWaveletFamily::Daubechies)
        return OutOfRange("--order", range.Min, range.Max, given);
    return "--order takes a whole number from " + std::to_string(range.Min) + " to " + std::to_string(range.Max) +
           " with --family " + FamilyWord(family) + ", not " + MessageQuoted(given);
}

// A count, or "all" for every distinct shift.
std::string ShiftsOutOfRange(const std::string& given)
{
    return "--shifts takes a whole number from " + std::to_string(kMinShifts) + " to " + std::to_string(kMaxShifts) +
           " or all, not " + MessageQuoted(given);
}

// Inserts `given` as it stands, unlike the helpers above: RateOption passes text it has already
// quoted, CommandText a bare number.
std::string RateOutOfRange(const std::string& given)
{
    return std::string("--rate takes a number of samples a second ") + kSampleRateRange + ", not " + given;
}

// The picture plot draws: one chart of the size asked for per chart of the
// column (the signal, the approximation, a detail chart per level), one
// above the other. Its pixels are counted before anything is read, so that
// a request for gigabytes fails as a command line that cannot be used.
void CheckPicturePixels(const TCliRequest& request)
{
    // The 2 stands for the signal and the approximation, which are drawn at every level. At
    // 800x200 and level 3 that makes 5 charts, a height of 1000 and 800,000 pixels. Level and both
    // sides must be final before this runs, so the parser calls it after its option loop.
    const std::int64_t charts = std::int64_t{request.Level} + 2;
    const std::int64_t height = std::int64_t{request.ChartHeight} * charts;
    const std::int64_t pixels = std::int64_t{request.ChartWidth} * height;
    if (pixels <= kMostPicturePixels)
        return;
    throw TUsageError("--size " + std::to_string(request.ChartWidth) + "x" + std::to_string(request.ChartHeight) +
                      " at --level " + std::to_string(request.Level) + " makes a picture of " +
                      std::to_string(request.ChartWidth) + "x" + std::to_string(height) + " pixels (" +
                      std::to_string(charts) + " charts), more than the " +
                      std::to_string(kMostPicturePixels / 1000000) + " megapixels a picture may have");
}

// plot tells the picture's type by the suffix of its -o.
void CheckPictureName(const std::string& output)
{
    // The type itself is not needed here, only whether PictureTypeOf accepts the name. Its Failure
    // is turned into a TUsageError so that a bad suffix counts as a wrong command line, not as
    // work that failed.
    try {
        PictureTypeOf(output);
    } catch (const Failure&) {
        throw TUsageError("-o takes a picture name ending in .png, .svg or .pdf with plot, not " +
                          MessageQuoted(output));
    }
}

// The upper bound in the message is the request's own level, so the same list may be fine with
// --level 5 and refused with --level 3.
std::string KeptLevelsOutOfRange(std::int32_t level, const std::string& given)
{
    return "--keep takes none, all or a list of levels from 1 to " + std::to_string(level) + " (the --level), not " +
           MessageQuoted(given);
}

// A whole number, with an optional '+', when it is from `least` to `greatest`.
std::optional<std::int32_t> WholeInRange(const std::string& text, std::int32_t least, std::int32_t greatest)
{
    // Returns nothing instead of throwing, because callers word the refusal differently: a plain
    // range, a family's order range, a list of levels or a shift count.
    std::int32_t value = 0;
    const char* end = text.data() + text.size();
    // from_chars does not take a leading '+', so it is stepped over by hand. A lone "+" then
    // leaves no characters to read and is refused.
    const auto [ptr, error] = std::from_chars(text.data() + (text.starts_with('+') ? 1 : 0), end, value);
    // Requiring ptr to reach the end refuses trailing text such as "3x" or "3 ". A number too
    // large for 32 bits sets the error code, so it is refused rather than wrapped into the range.
    if (text.empty() || error != std::errc() || ptr != end || value < least || value > greatest)
        return std::nullopt;
    return value;
}

// For options whose range is fixed in advance. An option whose range depends on another one calls
// WholeInRange itself, once the other is known.
std::int32_t ParseWhole(const std::string& option, const std::string& text, std::int32_t least, std::int32_t greatest)
{
    const std::optional<std::int32_t> value = WholeInRange(text, least, greatest);
    if (!value)
        throw TUsageError(OutOfRange(option, least, greatest, text));
    return *value;
}

// "1,3": KeptLevels of `level` entries. Each number is checked against the
// level before it marks anything, so no value sizes the list.
std::vector<bool> ParseLevelList(const std::string& text, std::int32_t level)
{
    // Entry k - 1 stands for level k. The size comes from the checked level, and a level named
    // twice just sets the same entry again.
    std::vector<bool> kept(static_cast<std::size_t>(level), false);
    std::size_t start = 0;
    // The <= lets a last, empty piece through to be refused: for "1," the second round starts at
    // 2, the text's size, and WholeInRange gets an empty string. An empty text fails the same way
    // on the first round.
    while (start <= text.size()) {
        // When no comma is left, find returns npos and min brings it back to the end of the text.
        // For "1,3" the pieces are [0,1) and [2,3); start then becomes 4 and the loop ends.
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::optional<std::int32_t> k = WholeInRange(text.substr(start, comma - start), 1, level);
        if (!k)
            throw TUsageError(KeptLevelsOutOfRange(level, text));
        kept[static_cast<std::size_t>(*k - 1)] = true;
        start = comma + 1;
    }
    // Levels past the last kept one change nothing; the parsed request
    // lists only up to it, as a hand-made list would.
    while (!kept.empty() && !kept.back())
        kept.pop_back();
    return kept;
}

// "WxH", each side a whole number of pixels from kMinChartSide to kMaxChartSide.
void ParseChartSize(const std::string& text, TCliRequest& request)
{
    // Built before any check because a missing 'x', a bad width and a bad height share it; the
    // lambda below refers to it.
    const std::string problem = "--size takes WIDTHxHEIGHT in pixels, each from " + std::to_string(kMinChartSide) +
                                " to " + std::to_string(kMaxChartSide) + ", not " + MessageQuoted(text);
    // The split is at the first x of either case. In "800x200x3" the second part is then "200x3",
    // which fails because the number does not reach its end.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        throw TUsageError(problem);
    // Unlike WholeInRange this takes no leading '+', so "+800x200" is refused.
    const auto side = [&](const std::string& digits) {
        std::int32_t value = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, error] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || error != std::errc() || ptr != end || value < kMinChartSide || value > kMaxChartSide)
            throw TUsageError(problem);
        return value;
    };
    // The width is stored before the height is checked. A throw in between does no harm, as the
    // half-filled request is local to ParseCommandLine and is dropped with it.
    request.ChartWidth = side(text.substr(0, x));
    request.ChartHeight = side(text.substr(x + 1));
}

// The window's Details field reads the same texts: one rule for a typed value.
double ThresholdValueOption(const std::string& text)
{
    // The caller has already dealt with universal and bayes, so a word that gets here is either a
    // number or an error; the message still lists both words as choices.
    const std::optional<double> value = ParseThresholdValue(text);
    if (!value)
        throw TUsageError("--rule takes universal, bayes or a positive number, not " + MessageQuoted(text));
    return *value;
}

// The commands whose tables tell times or bands, or whose charts read in
// time, and so take --rate.
bool TakesRate(TCliCommand command)
{
    // The parser refuses --rate for a command that is not listed here, and CommandText leaves the
    // rate out for it. Sharing the test keeps written commands readable by the parser.
    return command == TCliCommand::Decompose || command == TCliCommand::Energy || command == TCliCommand::Components ||
           command == TCliCommand::Plot;
}

// A sample rate: a number of samples a second that IsUsableSampleRate takes.
double RateOption(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    // from_chars ignores the locale, so the decimal mark is a point whatever the user's settings.
    // It also reads words such as inf and nan as numbers, which is why the result still has to
    // pass IsUsableSampleRate.
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end || !IsUsableSampleRate(value))
        throw TUsageError(RateOutOfRange(MessageQuoted(text)));
    return value;
}

// One shell word whose value is `text`, whatever bytes it holds: inside
// single quotes a POSIX shell takes every byte as it is except the closing
// quote, so a quote is written as: close, an escaped quote, open again.
std::string ShellQuoted(const std::string& text)
{
    // The text it's becomes 'it'\''s', and an empty text becomes '', which the shell still passes
    // on as a word of its own.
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
    // max_digits10 is 17 for a double, so there is room for 33 characters. The longest shortest
    // form, with sign, point and exponent, takes 24.
    char text[std::numeric_limits<double>::max_digits10 + 16];
    const auto [end, error] = std::to_chars(std::begin(text), std::end(text), value);
    // to_chars writes no closing zero, so the string is built from the two ends. If the conversion
    // failed, both ends are the same and the string is empty.
    return std::string(text, error == std::errc() ? end : text);
}

// The reverse of ParseLevelList: true, false, true gives "1,3". A list with no level set gives an
// empty string, which callers must treat as a case of its own.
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

// Codes for options without a short letter. They start at 256, above the value of any single-byte
// character, so they cannot be mistaken for a letter in the switch or in optopt.
enum { kAligned = 256, kSize, kRate, kComponents, kFamily };
// With a null flag, getopt_long returns the last column as the option's code. The row of nulls at
// the end must stay last: both getopt_long and OptionName stop there. A new option needs a row
// here, a case in the parser's switch and, if it has a letter, a place in the short option string.
const option kOptions[] = {{"family", required_argument, nullptr, kFamily},
                           {"order", required_argument, nullptr, 'n'},
                           {"level", required_argument, nullptr, 'l'},
                           {"aligned", no_argument, nullptr, kAligned},
                           {"keep", required_argument, nullptr, 'k'},
                           {"threshold", required_argument, nullptr, 't'},
                           {"rule", required_argument, nullptr, 'r'},
                           {"shifts", required_argument, nullptr, 's'},
                           {"size", required_argument, nullptr, kSize},
                           {"rate", required_argument, nullptr, kRate},
                           {"components", no_argument, nullptr, kComponents},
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

// The words of the detail choice that differ from the parser's defaults.
std::string DetailChoiceOptions(const TDetailChoice& choice)
{
    // Thresholding changes the default that --keep is compared with, so this has to be known
    // before the words are chosen.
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
        // A list with no level set keeps nothing, and "--keep" with an empty value would be
        // refused by ParseLevelList, so it is written as none.
        if (keep.empty())
            keep = "none";
        break;
    }
    // Without --keep the parser keeps none, or all when thresholding.
    std::string words;
    // Soft thresholding of all details gives just " --threshold soft", while the same with nothing
    // kept gives " --keep none --threshold soft". Without thresholding, keeping all has to be
    // spelled out as " --keep all".
    if (keep != (thresholds ? "all" : "none"))
        words += " --keep " + keep;
    // The rule is written only along with a threshold, since the parser refuses --rule on its own.
    // The universal rule is the default and adds no word.
    if (thresholds) {
        words += choice.Threshold == TThresholdKind::Hard ? " --threshold hard" : " --threshold soft";
        if (choice.Rule == TThresholdRule::BayesShrink)
            words += " --rule bayes";
        else if (choice.Rule == TThresholdRule::Value)
            words += " --rule " + ShortestNumber(choice.Value);
    }
    // kAllShifts is a marker and not a count, so it is tested before the number is written. A
    // single shift is the default and is left out.
    if (choice.Shifts == kAllShifts)
        words += " --shifts all";
    else if (choice.Shifts != 1)
        words += " --shifts " + std::to_string(choice.Shifts);
    return words;
}

}  // namespace

std::string UsageText()
{
    // The ranges and defaults in this text are typed by hand, so a change to a limit such as
    // kMaxLevel or to a default must be made here too. The text starts right after the opening
    // parenthesis to avoid a blank first line, and must not contain a closing parenthesis followed
    // by a double quote, which would end it.
    return R"(Usage: wavelet-cli COMMAND [OPTION]... INPUT [-o OUTPUT]
Decompose a signal with a Daubechies wavelet, rebuild it from a chosen part of
its details, split it into each level's part, tell each level's share of its
energy, or draw its charts.

Commands:
  decompose    write the coefficients as CSV: level,kind,index,position,value
  synthesize   write the rebuilt signal (needs -o): WAV (32-bit float) when
               OUTPUT ends in .wav, FLAC (24-bit) when it ends in .flac, else
               a signal text file
  energy       write each component's share of the energy as CSV:
               component,percent
  components   write each component as a signal of the input's length, the
               parts that add up to it, as CSV: sample,A<L>,D<L>,...,D1
               (sample,time,A<L>,... with a sample rate, time in seconds);
               A<L> is the rebuild from the approximation alone, D<k> the
               rebuild from level k's details alone
  plot         draw the window's charts of the analysis (needs -o): the
               signal, the approximation and the details from the deepest
               level up, one under another, as a PNG image, an SVG drawing
               or a PDF page, told by OUTPUT's suffix (.png, .svg, .pdf);
               with any of --keep, --threshold, --rule or --shifts the
               rebuilt signal is drawn over the signal (--keep none for the
               approximation alone), with --components each level's
               component in place of its coefficients, with a sample rate
               the sample axes in time; needs no display

Options:
      --family F        the wavelets: db (Daubechies, the default), sym
                        (symlets, the least asymmetric) or coif (coiflets)
  -n, --order N         wavelet order (default 3): 1 to 10 for db, 2 to 10
                        for sym, 1 to 5 for coif (coifN has 6N taps, the
                        others 2N)
  -l, --level L         decomposition level, 1 to 9 (default 3)
      --aligned         decompose: each coefficient's position is the sample
                        its filters centre on, not 2^level * index;
                        plot: level charts draw their points there
  -k, --keep WHICH      synthesize, plot: the details kept: none, all, or a
                        list of levels from 1 to L such as 1,3 (default none;
                        all with --threshold)
  -t, --threshold KIND  synthesize, plot: hard or soft thresholding of the
                        kept details
  -r, --rule RULE       the threshold: universal (default), bayes (BayesShrink,
                        per level) or a positive number in the units of the
                        unscaled coefficients
  -s, --shifts K        synthesize, plot: average the rebuilt signal over K
                        shifts of the signal, 1 to 256 (default 1), or all:
                        the 2^L shifts (every rotation of a signal shorter
                        than that), fastest for a length that 2^L divides,
                        slowest for an odd one, rebuilt 2^L times
      --rate HZ         the signal's sample rate, from 1e-12 to 1e12, over an
                        audio input's own: decompose adds each coefficient's time in seconds,
                        energy each component's band in Hz (low_hz,high_hz:
                        D<k> from HZ/2^(k+1) to HZ/2^k, A<L> from 0 to
                        HZ/2^(L+1)), components the time of each sample,
                        plot time axes. An audio input brings its rate
                        without it
      --components      plot: level charts draw each level's component, a
                        signal of the input's length, not its coefficients
      --size WxH        plot: the size of each chart in pixels, 50 to 10000
                        a side (default 800x200); the picture is W wide and
                        as high as all its charts together, at most 200
                        megapixels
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

Exit status: 0 on success; 1 when the work fails, with the message the
window's failure box shows and a line that explains it (the file's name and
the plain cause, or the signal's length and the deepest level it allows at
the order); 2 for a command line that cannot be used, with one line naming
the option, its value and what it takes. Reading that stops before the end
of a text file (a word, the end-of-data mark) adds a note on standard error.
)";
}

// The command must come first: options before it are not looked for, apart from the help and
// version forms in the table below. Problems met during the scan are reported in the order the
// words were typed, and those that need several options come after it.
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
    // Returns before the scan, so words after help or version are neither checked nor required.
    if (request.Command == TCliCommand::Help || request.Command == TCliCommand::Version)
        return request;

    // getopt_long wants a mutable argv whose first entry is the program.
    std::vector<std::string> words(arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // The closing null is part of the argv convention. It is not an argument, hence argv.size() -
    // 1 wherever a count is needed below.
    argv.push_back(nullptr);
    std::optional<std::string> keepLevels;  // read once --level is known
    std::optional<std::string> orderText;   // read once --family is known
    // The request alone cannot tell an explicit --keep none from no --keep at all, and the two
    // differ once a threshold is given.
    bool keepGiven = false;
    bool ruleGiven = false;
    // Set by --keep, --threshold, --rule and --shifts, even when the value equals the default. It
    // decides both whether the command may have them and whether a plot draws the rebuilt signal.
    bool synthesisOption = false;
    // The sides have defaults, so the request cannot show whether --size was typed; without this
    // flag, --size at its default value would slip through for other commands.
    bool sizeGiven = false;
    std::string unusable;
    optind = 0;  // a fresh scan, also when parsing runs more than once
    // Stops getopt_long from printing messages of its own; the throws below report the problem
    // instead.
    opterr = 0;
    for (;;) {
        // The leading ':' in the option string makes a missing value come back as ':' and not as
        // '?', so the two errors can be told apart. A ':' after a letter means that the option
        // takes a value.
        const int c =
            getopt_long(static_cast<int>(argv.size() - 1), argv.data(), ":n:l:k:t:r:s:o:hV", kOptions, nullptr);
        if (c == -1)
            break;
        // optarg is null for options without a value, and a std::string must not be built from
        // null.
        const std::string value = optarg != nullptr ? optarg : "";
        // The word getopt_long has just read.
        const std::size_t wordAt = static_cast<std::size_t>(std::max(optind, 1) - 1);
        const std::string word = wordAt < argv.size() - 1 ? argv[wordAt] : "";
        switch (c) {
        case 'n':
            orderText = value;  // the last --order counts
            break;
        case kFamily:
            if (value == "db")
                request.Family = TWaveletFamily::Daubechies;
            else if (value == "sym")
                request.Family = TWaveletFamily::Symlet;
            else if (value == "coif")
                request.Family = TWaveletFamily::Coiflet;
            else
                throw TUsageError("--family takes db, sym or coif, not " + MessageQuoted(value));
            break;
        case 'l':
            request.Level = ParseWhole("--level", value, kMinLevel, kMaxLevel);
            break;
        case kAligned:
            request.Aligned = true;
            break;
        case 'k':
            keepGiven = synthesisOption = true;
            // In "--keep 1,3 --keep all" the earlier list would otherwise still be parsed after
            // the loop, and could even be refused for a level that no longer matters.
            keepLevels.reset();  // the last --keep counts
            if (value == "none") {
                request.Choice.Kept = TKeptDetails::None;
            } else if (value == "all") {
                request.Choice.Kept = TKeptDetails::All;
            } else {
                // The list is only stored here, because its upper limit is the level and --level
                // may still follow.
                request.Choice.Kept = TKeptDetails::Levels;
                keepLevels = value;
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
                request.Choice.Value = ThresholdValueOption(value);
            }
            break;
        case 's':
            synthesisOption = true;
            // "all", or a count; any other word gets the count's range message.
            if (value == "all") {
                request.Choice.Shifts = kAllShifts;
            } else {
                const std::optional<std::int32_t> shifts = WholeInRange(value, kMinShifts, kMaxShifts);
                if (!shifts)
                    throw TUsageError(ShiftsOutOfRange(value));
                request.Choice.Shifts = *shifts;
            }
            break;
        case kSize:
            sizeGiven = true;
            ParseChartSize(value, request);
            break;
        case kComponents:
            request.PlotComponents = true;
            break;
        case kRate:
            request.Rate = RateOption(value);
            break;
        case 'o':
            request.Output = value;
            break;
        // Ends the scan at once, so later words go unchecked and no input file is needed. An error
        // in an earlier word has already been thrown by then.
        case 'h':
            request.Command = TCliCommand::Help;
            return request;
        case 'V':
            request.Command = TCliCommand::Version;
            return request;
        case ':':
            // optopt holds the option's code, so a bare "-o" at the end is reported as "--output
            // needs a value".
            throw TUsageError(OptionName(optopt) + " needs a value");
        // For "--aligned=2", optopt is 256 and the message names --aligned. For "-x" it is the
        // letter, and the message shows "-x". For an unknown long word it is 0, so the whole word
        // is shown, as it is for a letter outside ASCII.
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
    if (orderText) {
        // Waiting until now lets "--order 2 --family sym" and the reverse order mean the same.
        // Without --order this check is skipped, so the default order has to lie within the range
        // of each family; 3 does.
        const TOrderRange range = OrderRange(request.Family);
        const std::optional<std::int32_t> order = WholeInRange(*orderText, range.Min, range.Max);
        if (!order)
            throw TUsageError(OrderOutOfRange(request.Family, *orderText));
        request.Order = *order;
    }
    // getopt_long has moved the operands behind the options.
    const auto firstOperand = static_cast<std::size_t>(optind);
    // For "decompose in.txt -n 4" the words become decompose, -n, 4, in.txt and the null. optind
    // is then 3, and 5 - 1 - 3 leaves one operand.
    const std::size_t operands = argv.size() - 1 - firstOperand;
    if (operands == 0)
        throw TUsageError("the input file is missing");
    if (operands > 1)
        throw TUsageError("one input file only: " + MessageQuoted(argv[firstOperand + 1]) + " is one too many");
    request.Input = argv[firstOperand];

    const bool rebuilds = request.Command == TCliCommand::Synthesize || request.Command == TCliCommand::Plot;
    // The scan accepts options without regard to the command. These checks refuse the ones that do
    // not belong to it, so that a word without effect is reported and not ignored.
    if (!rebuilds && synthesisOption)
        throw TUsageError("--keep, --threshold, --rule and --shifts go with synthesize or plot");
    if (request.Command != TCliCommand::Decompose && request.Command != TCliCommand::Plot && request.Aligned)
        throw TUsageError("--aligned goes with decompose or plot");
    if (request.Command != TCliCommand::Plot && sizeGiven)
        throw TUsageError("--size goes with plot");
    if (!TakesRate(request.Command) && request.Rate)
        throw TUsageError("--rate goes with decompose, energy, components or plot");
    if (request.Command != TCliCommand::Plot && request.PlotComponents)
        throw TUsageError("--components goes with plot");
    // The missing output is checked first because CheckPictureName needs a name to look at.
    if (request.Command == TCliCommand::Plot) {
        if (!request.Output)
            throw TUsageError("plot draws a picture: give its file with -o");
        CheckPictureName(*request.Output);
        CheckPicturePixels(request);
        // Even --keep none counts here: it asks for a rebuild from the approximation alone, drawn
        // over the signal, while a plot without these options has no second line.
        request.PlotRebuilt = synthesisOption;
    }
    // The level is final now, so "--keep 4 --level 5" passes, while "--keep 4" at level 3 is
    // refused.
    if (keepLevels)
        request.Choice.KeptLevels = ParseLevelList(*keepLevels, request.Level);
    if (rebuilds) {
        if (request.Command == TCliCommand::Synthesize && !request.Output)
            throw TUsageError("synthesize writes a signal file: give it with -o");
        // A threshold acts on kept details, so with none kept it would have nothing to work on. An
        // explicit --keep, even none, is left as given.
        if (request.Choice.Threshold != TThresholdKind::Off && !keepGiven)
            request.Choice.Kept = TKeptDetails::All;
        if (request.Choice.Threshold == TThresholdKind::Off && ruleGiven)
            throw TUsageError("--rule goes with --threshold");
    }
    return request;
}

// Checks first and writes afterwards, throwing TUsageError for a request that the parser would not
// have produced. Fields the command does not use are neither checked nor written.
std::string CommandText(const TCliRequest& request)
{
    if (request.Command == TCliCommand::Help)
        return "wavelet-cli --help";
    if (request.Command == TCliCommand::Version)
        return "wavelet-cli --version";
    const TOrderRange orders = OrderRange(request.Family);
    // A range whose least is above its greatest is taken to mean that the family value is not a
    // known one. It must be caught before the order check, whose message would name the family.
    if (orders.Min > orders.Max)
        throw TUsageError("--family takes db, sym or coif; the request's family is none of them");
    if (request.Order < orders.Min || request.Order > orders.Max)
        throw TUsageError(OrderOutOfRange(request.Family, std::to_string(request.Order)));
    if (request.Level < kMinLevel || request.Level > kMaxLevel)
        throw TUsageError(OutOfRange("--level", kMinLevel, kMaxLevel, std::to_string(request.Level)));
    const bool plots = request.Command == TCliCommand::Plot;
    // A plot with a rebuilt line uses the detail choice just as synthesize does, so both go
    // through the same checks and words. A plot without it ignores the choice.
    const bool synthesizes = request.Command == TCliCommand::Synthesize || (plots && request.PlotRebuilt);
    if ((synthesizes || plots) && !request.Output)
        throw TUsageError(std::string(plots ? "plot" : "synthesize") + " writes a file: the request has no output");
    if (plots && (request.ChartWidth < kMinChartSide || request.ChartWidth > kMaxChartSide ||
                  request.ChartHeight < kMinChartSide || request.ChartHeight > kMaxChartSide))
        throw TUsageError("--size takes sides from " + std::to_string(kMinChartSide) + " to " +
                          std::to_string(kMaxChartSide) + ", not " + std::to_string(request.ChartWidth) + "x" +
                          std::to_string(request.ChartHeight));
    // Comes after the checks on output, level and sides: the name is read from an output known to
    // exist, and the pixels are counted from numbers known to be in range.
    if (plots) {
        CheckPictureName(*request.Output);
        CheckPicturePixels(request);
    }
    if (synthesizes) {
        const TDetailChoice& choice = request.Choice;
        if (choice.Shifts != kAllShifts && (choice.Shifts < kMinShifts || choice.Shifts > kMaxShifts))
            throw TUsageError(ShiftsOutOfRange(std::to_string(choice.Shifts)));
        // Entries past the level are accepted as long as they are false. At level 3, five entries
        // with only the first set pass, while a true fourth entry means level 4 and is refused.
        // The size is compared first so that begin() + Level stays within the list.
        if (choice.Kept == TKeptDetails::Levels && choice.KeptLevels.size() > static_cast<std::size_t>(request.Level) &&
            std::find(choice.KeptLevels.begin() + request.Level, choice.KeptLevels.end(), true) !=
                choice.KeptLevels.end())
            throw TUsageError(KeptLevelsOutOfRange(request.Level, KeptLevelList(choice.KeptLevels)));
        // Written as a negated test so that NaN is caught as well: it is neither finite nor
        // greater than 0. Infinity fails the first half.
        if (choice.Threshold != TThresholdKind::Off && choice.Rule == TThresholdRule::Value &&
            !(std::isfinite(choice.Value) && choice.Value > 0))
            throw TUsageError("--rule takes a positive number, not " + ShortestNumber(choice.Value));
    }

    std::string text = "wavelet-cli ";
    // plot has to be tested before synthesize, because `synthesizes` is also true for a plot with
    // a rebuilt line. Help and version have returned already, which leaves energy for the last
    // branch.
    text += plots                                        ? "plot"
            : synthesizes                                ? "synthesize"
            : request.Command == TCliCommand::Decompose  ? "decompose"
            : request.Command == TCliCommand::Components ? "components"
                                                         : "energy";
    if (request.Family != TWaveletFamily::Daubechies)
        text += std::string(" --family ") + FamilyWord(request.Family);
    // Order and level are written even at their defaults, while the family appears only when it is
    // not Daubechies.
    text += " --order " + std::to_string(request.Order) + " --level " + std::to_string(request.Level);
    if ((request.Command == TCliCommand::Decompose || plots) && request.Aligned)
        text += " --aligned";
    if (plots && request.PlotComponents)
        text += " --components";
    if (synthesizes) {
        // For synthesize, empty words are fine, since the parser's defaults give the same choice
        // back.
        const std::string choiceWords = DetailChoiceOptions(request.Choice);
        // A plot draws the rebuilt line only when a synthesis word asks.
        text += plots && choiceWords.empty() ? " --keep none" : choiceWords;
    }
    if (TakesRate(request.Command) && request.Rate) {
        // Checked here and not with the other limits, so that a rate on a synthesize request,
        // which is left out anyway, does not make it fail.
        if (!IsUsableSampleRate(*request.Rate))
            throw TUsageError(RateOutOfRange(ShortestNumber(*request.Rate)));
        text += " --rate " + ShortestNumber(*request.Rate);
    }
    // The defaults are taken from a fresh TCliRequest, so a change to them there needs no change
    // here.
    if (plots && (request.ChartWidth != TCliRequest().ChartWidth || request.ChartHeight != TCliRequest().ChartHeight))
        text += " --size " + std::to_string(request.ChartWidth) + "x" + std::to_string(request.ChartHeight);
    // getopt_long reads any word starting with '-' as an option until "--";
    // an option's value is taken as it is, so only the input needs this.
    const std::string output = request.Output ? " -o " + ShellQuoted(*request.Output) : "";
    // The output goes before "--", because a -o after it would be read as another input file.
    // Input -a.txt with output b.csv gives -o 'b.csv' -- '-a.txt'.
    if (request.Input.starts_with('-'))
        return text + output + " -- " + ShellQuoted(request.Input);
    return text + " " + ShellQuoted(request.Input) + output;
}

std::string RebuiltFileName(const std::string& input)
{
    // The name starts after the last slash, or at 0 when there is none.
    const std::size_t nameStart = input.rfind('/') == std::string::npos ? 0 : input.rfind('/') + 1;
    const std::size_t dot = input.rfind('.');
    // The dot must lie inside the name and not be its first character. dir/sig.txt gives
    // dir/sig-rebuilt.txt, a/b.c/sig gives a/b.c/sig-rebuilt.txt because the dot belongs to a
    // folder, and .sig gives .sig-rebuilt.txt. Of several extensions just the last is replaced.
    const bool hasExtension = dot != std::string::npos && dot > nameStart;
    return input.substr(0, hasExtension ? dot : input.size()) + "-rebuilt.txt";
}

// For callers that have no family to give: passes everything on with Daubechies, the parser's
// default too.
TCliRequest WindowRequest(const std::string& input, std::int32_t order, std::int32_t level, bool aligned,
                          const std::optional<TDetailChoice>& rebuiltWith, const std::optional<double>& rate)
{
    return WindowRequest(input, TWaveletFamily::Daubechies, order, level, aligned, rebuiltWith, rate);
}

// Fills in the request without checking it; order, level and the detail choice are checked when
// CommandText writes it. A detail choice makes it a synthesize request, and no choice makes it
// decompose.
TCliRequest WindowRequest(const std::string& input, TWaveletFamily family, std::int32_t order, std::int32_t level,
                          bool aligned, const std::optional<TDetailChoice>& rebuiltWith,
                          const std::optional<double>& rate)
{
    TCliRequest request;
    request.Family = family;
    request.Order = order;
    request.Level = level;
    request.Input = input;
    if (rebuiltWith) {
        request.Command = TCliCommand::Synthesize;
        request.Choice = *rebuiltWith;
        // Cuts off kept levels deeper than `level`, which CommandText would refuse: true, false,
        // true at level 2 becomes true, false. The max matters for a negative level, which would
        // turn into a huge size when cast.
        if (request.Choice.KeptLevels.size() > static_cast<std::size_t>(std::max(level, 0)))
            request.Choice.KeptLevels.resize(static_cast<std::size_t>(std::max(level, 0)));
        request.Output = RebuiltFileName(input);
    } else {
        request.Command = TCliCommand::Decompose;
        // Alignment and rate are set only for decompose, as synthesize takes neither. The output
        // stays unset, so the command has no -o and its CSV goes to standard output.
        request.Aligned = aligned;
        request.Rate = rate;
    }
    return request;
}
