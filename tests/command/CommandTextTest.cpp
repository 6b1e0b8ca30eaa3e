// CommandText against the parser and the shell: the text, split into words by
// /bin/sh itself, must parse back to the request it was made from, and run
// with the built wavelet-cli it must write the window's file.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "command/CommandLine.h"
#include "signal_io/TextFiles.h"
#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"
#include "workflow/SampleRateText.h"

namespace {

namespace fs = std::filesystem;

// Tests the command writer from several sides: requests sent through the shell and parsed again,
// lines compared word for word, requests that must be refused, and a real run compared with files
// made in-process. The round trip goes from RoundTrips through CommandText, RunShell, ShellWords
// and ParsedBack to ExpectSameRequest, one test per case. Request and Choice build the inputs for
// nearly all tests and leave unnamed fields at their defaults, so the expected strings lean on
// those defaults, such as order 3 and level 3. The tests share no mutable state; the one that
// writes files works in a temporary folder named after its process.
struct TShellRun {
    // Stays -1 when the pipe could not be opened, so a caller that expects 0 fails instead of
    // mistaking an empty output for success.
    int Status = -1;
    std::string Output;
};

// Runs `script` with /bin/sh -c (which is what popen does) and collects its output.
TShellRun RunShell(const std::string& script)
{
    TShellRun run;
    std::FILE* pipe = ::popen(script.c_str(), "r");
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    // Bytes are appended by count and not as a C string, because ShellWords gets NULs in the
    // output. A count of zero ends the loop, and reading to the end before closing keeps the child
    // from writing into a closed pipe.
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        run.Output.append(buffer, got);
    // pclose waits for the shell and returns a wait status, not the bare exit code. Zero still
    // means a normal exit with code 0, which is the one value the tests compare with.
    run.Status = ::pclose(pipe);
    return run;
}

// The words the shell makes of `commandText`, each printed NUL-terminated by
// printf in place of the program, so that a word may hold any other byte.
std::vector<std::string> ShellWords(const std::string& commandText)
{
    // The shell's printf repeats its format for each argument, so `'a b' c` comes out as "a b",
    // NUL, "c", NUL. The doubled backslash leaves `\0` for printf itself to turn into the NUL
    // byte.
    const TShellRun run = RunShell("printf '%s\\0' " + commandText);
    EXPECT_EQ(run.Status, 0) << commandText;
    std::vector<std::string> words;
    std::size_t start = 0;
    // Two NULs in a row give an empty word instead of being skipped, which is how an empty path
    // written as '' survives to the parser.
    for (std::size_t end; (end = run.Output.find('\0', start)) != std::string::npos; start = end + 1)
        words.push_back(run.Output.substr(start, end - start));
    // After the loop start is one past the last NUL, so it equals the size only if the output
    // ended with a terminator. Anything left over was not printed as a whole word.
    EXPECT_EQ(start, run.Output.size()) << "output after the last word";
    return words;
}

// ParseCommandLine of the shell's words after the program's name.
TCliRequest ParsedBack(const std::string& commandText)
{
    std::vector<std::string> words = ShellWords(commandText);
    // The emptiness test must come first, since front() on an empty vector is undefined.
    // ADD_FAILURE does not stop the test, so a default request is returned and the caller's
    // comparison still runs.
    if (words.empty() || words.front() != "wavelet-cli") {
        ADD_FAILURE() << "not a wavelet-cli command: " << commandText;
        return {};
    }
    // ParseCommandLine takes the arguments alone, so the program's name is dropped before the
    // call.
    words.erase(words.begin());
    return ParseCommandLine(words);
}

// Compares field by field with non-fatal checks, so one run shows every difference at once. A
// field added to TCliRequest is not covered until it gets a line here.
void ExpectSameRequest(const TCliRequest& actual, const TCliRequest& expected)
{
    EXPECT_EQ(actual.Command, expected.Command);
    EXPECT_EQ(actual.Family, expected.Family);
    EXPECT_EQ(actual.Order, expected.Order);
    EXPECT_EQ(actual.Level, expected.Level);
    EXPECT_EQ(actual.Aligned, expected.Aligned);
    EXPECT_EQ(actual.Choice.Kept, expected.Choice.Kept);
    EXPECT_EQ(actual.Choice.KeptLevels, expected.Choice.KeptLevels);
    EXPECT_EQ(actual.Choice.Threshold, expected.Choice.Threshold);
    EXPECT_EQ(actual.Choice.Rule, expected.Choice.Rule);
    // Comparing bits lets no rounding pass and tells 0.0 from -0.0, which a plain comparison of
    // doubles calls equal. The written text must therefore identify the exact double.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.Choice.Value), std::bit_cast<std::uint64_t>(expected.Choice.Value))
        << actual.Choice.Value << " read back as " << expected.Choice.Value;
    EXPECT_EQ(actual.Choice.Shifts, expected.Choice.Shifts);
    EXPECT_EQ(actual.Choice.Noise, expected.Choice.Noise);
    EXPECT_EQ(std::bit_cast<std::uint64_t>(actual.Choice.FdrQ), std::bit_cast<std::uint64_t>(expected.Choice.FdrQ))
        << actual.Choice.FdrQ << " read back as " << expected.Choice.FdrQ;
    EXPECT_EQ(actual.Choice.WienerFamily, expected.Choice.WienerFamily);
    EXPECT_EQ(actual.Choice.WienerOrder, expected.Choice.WienerOrder);
    EXPECT_EQ(actual.DetailsAfterRule, expected.DetailsAfterRule);
    EXPECT_EQ(actual.Input, expected.Input);
    EXPECT_EQ(actual.Output, expected.Output);
    EXPECT_EQ(actual.PlotRebuilt, expected.PlotRebuilt);
    EXPECT_EQ(actual.ChartWidth, expected.ChartWidth);
    EXPECT_EQ(actual.ChartHeight, expected.ChartHeight);
    EXPECT_EQ(actual.Rate, expected.Rate);
    EXPECT_EQ(actual.PlotComponents, expected.PlotComponents);
    EXPECT_EQ(actual.Mode, expected.Mode);
    EXPECT_EQ(actual.Undecimated, expected.Undecimated);
    EXPECT_EQ(actual.Read.Column, expected.Read.Column);
    EXPECT_EQ(actual.Read.TimeColumn, expected.Read.TimeColumn);
    EXPECT_EQ(actual.Read.AsTable, expected.Read.AsTable);
    EXPECT_EQ(actual.Read.Channel, expected.Read.Channel);
}

// An omitted output stays nullopt, which differs from an empty file name: the first writes no -o
// at all, the second writes -o with an empty word.
TCliRequest Request(TCliCommand command, std::string input, std::optional<std::string> output = std::nullopt)
{
    TCliRequest request;
    request.Command = command;
    request.Input = std::move(input);
    request.Output = std::move(output);
    return request;
}

// The braces fill TDetailChoice by position, so the arguments must keep its order. Entry i of
// levels stands for level i + 1: {true, false, true} keeps levels 1 and 3 and is written as
// `--keep 1,3`. Noise, FdrQ and the Wiener fields are not set here and are changed afterwards
// where a case needs them.
TDetailChoice Choice(TKeptDetails kept, std::vector<bool> levels = {}, TThresholdKind threshold = TThresholdKind::Off,
                     TThresholdRule rule = TThresholdRule::Universal, double value = 0, std::int32_t shifts = 1)
{
    return {kept, std::move(levels), threshold, rule, value, shifts};
}

// Name is a bare pointer, so its text must outlive the suite. It also becomes part of a test's
// name, so it may hold only letters, digits and underscores; it need not be unique, because the
// instantiation appends the case's index.
struct TRoundTrip {
    const char* Name;
    TCliRequest Request;
};

// googletest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// TRoundTrip. Without it a failing parameter would be shown as raw bytes.
void PrintTo(const TRoundTrip& roundTrip, std::ostream* out)
{
    *out << roundTrip.Name;
}

// Builds the cases while the suite is being set up, not inside a test. Each request must be just
// what the parser would return: a field that CommandText leaves out has to hold the value the
// parser fills in by itself, or the comparison fails on a correct text.
std::vector<TRoundTrip> RoundTrips()
{
    using enum TCliCommand;
    std::vector<TRoundTrip> cases;
    // The change runs before add returns and before the request is moved into the list, so the
    // lambdas passed in may capture loop variables by reference.
    const auto add = [&](const char* name, TCliRequest request, auto&& change) {
        change(request);
        cases.push_back({name, std::move(request)});
    };
    const auto as_is = [](TCliRequest&) {};
    // Requests as ParseCommandLine returns them: each field a command line can set.
    add("DecomposeToStandardOutput", Request(Decompose, "/data/signal.txt"), as_is);
    add("DecomposeAlignedHighOrder", Request(Decompose, "/data/a b.txt", "/data/c d.csv"), [](TCliRequest& r) {
        r.Order = 10;
        r.Level = 7;
        r.Aligned = true;
    });
    // Both ends come from the constants, so the case follows the ranges if they move. The values
    // just outside them are in the test of refused requests.
    add("LowestOrderDeepestLevel", Request(Energy, "in.txt"), [](TCliRequest& r) {
        r.Order = kMinWaveletOrder;
        r.Level = kMaxLevel;
    });
    add("EnergyToAFile", Request(Energy, "in.txt", "energy.csv"), [](TCliRequest& r) { r.Level = 1; });
    add("ComponentsToStandardOutput", Request(Components, "in.txt"), [](TCliRequest& r) { r.Order = 4; });
    add("ComponentsToAFile", Request(Components, "in.txt", "parts.csv"), [](TCliRequest& r) { r.Level = kMaxLevel; });
    add("EnergyWithARate", Request(Energy, "in.txt"), [](TCliRequest& r) { r.Rate = 360; });
    // 0.1 has no exact binary form, yet it must come back as the same double, so the text needs
    // enough digits to single it out.
    add("DecomposeWithAFractionalRate", Request(Decompose, "in.txt"), [](TCliRequest& r) { r.Rate = 0.1; });
    // The two limits belong to the accepted range: this case and the next must be written and
    // parsed without an error.
    add("ComponentsWithTheGreatestRate", Request(Components, "in.txt", "parts.csv"),
        [](TCliRequest& r) { r.Rate = kGreatestSampleRate; });
    add("EnergyWithTheLeastRate", Request(Energy, "in.txt"), [](TCliRequest& r) { r.Rate = kLeastSampleRate; });
    // The sides are limited and so is their product. 10000 x 6666 makes 66,660,000 pixels and
    // passes, while a chart with kMaxChartSide on both sides is refused in
    // RefusesARequestNoCommandLineMakes.
    add("PlotOfTheMostPixels", Request(Plot, "in.txt", "charts.png"), [](TCliRequest& r) {
        r.Level = 1;
        r.ChartWidth = 10000;
        r.ChartHeight = 6666;
    });
    add("PlotComponentsInTime", Request(Plot, "in.txt", "charts.png"), [](TCliRequest& r) {
        r.PlotComponents = true;
        r.Rate = 360;
    });
    add("SynthesizeDefaults", Request(Synthesize, "in.txt", "out.txt"), as_is);
    // With no threshold and no rule the default is to keep nothing, so this one needs `--keep all`
    // in its text.
    add("KeepAll", Request(Synthesize, "in.txt", "out.txt"),
        [](TCliRequest& r) { r.Choice = Choice(TKeptDetails::All); });
    add("KeepLevelsOneAndThree", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Choice = Choice(TKeptDetails::Levels, {true, false, true});
    });
    // The kept level equals the analysis level, the deepest that `--keep` may name; one deeper is
    // refused.
    add("KeepTheDeepestLevel", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Level = 5;
        r.Choice = Choice(TKeptDetails::Levels, {false, false, false, false, true});
    });
    add("RangeEnds", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Order = kMaxWaveletOrder;
        r.Level = kMinLevel;
        r.Choice = Choice(TKeptDetails::Levels, {true}, TThresholdKind::Off, TThresholdRule::Universal, 0, kMaxShifts);
    });
    // Naming a threshold turns the default from keeping nothing to keeping all. No --keep is
    // written, and the parser has to arrive at All by itself.
    add("ThresholdKeepsAllByDefault", Request(Synthesize, "in.txt", "out.txt"),
        [](TCliRequest& r) { r.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Hard); });
    // The reverse of the case above: beside a threshold, None is no longer the default and must be
    // spelled out.
    add("ThresholdWithNoneKept", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Choice = Choice(TKeptDetails::None, {}, TThresholdKind::Soft, TThresholdRule::BayesShrink);
    });
    add("ShiftsWithoutThreshold", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Choice = Choice(TKeptDetails::None, {}, TThresholdKind::Off, TThresholdRule::Universal, 0, 16);
    });
    // The parsed list ends at the last kept level and is not padded to the analysis level: at
    // level 4, `--keep 2,3` comes back as three entries, not four. A trailing false here would
    // make the round trip fail.
    add("EverythingAtOnce", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Order = 5;
        r.Level = 4;
        r.Choice =
            Choice(TKeptDetails::Levels, {false, true, true}, TThresholdKind::Soft, TThresholdRule::Value, 0.1, 8);
    });
    // kAllShifts is written as the word `all` and not as its number, so the parser must map that
    // word back to the constant.
    add("AllShifts", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Level = kMaxLevel;
        r.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::BayesShrink, 0, kAllShifts);
    });
    add("AllShiftsOfTheApproximation", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Choice = Choice(TKeptDetails::None, {}, TThresholdKind::Off, TThresholdRule::Universal, 0, kAllShifts);
    });
    add("PlotSignalAndLevels", Request(Plot, "in.txt", "charts.png"), as_is);
    add("PlotAlignedAtAnotherSize", Request(Plot, "in.txt", "charts.svg"), [](TCliRequest& r) {
        r.Aligned = true;
        r.ChartWidth = 50;
        r.ChartHeight = 10000;
    });
    // The choice is all defaults, so nothing in it would tell the parser that a rebuilt line is
    // wanted. The text carries `--keep none` for that purpose.
    add("PlotRebuiltWithDefaultChoice", Request(Plot, "in.txt", "charts.pdf"),
        [](TCliRequest& r) { r.PlotRebuilt = true; });
    // Here `--shifts all` alone marks the plot as rebuilt, so `--keep none` is not written and the
    // parser must infer both.
    add("PlotRebuiltOverAllShifts", Request(Plot, "in.txt", "charts.png"), [](TCliRequest& r) {
        r.PlotRebuilt = true;
        r.Choice = Choice(TKeptDetails::None, {}, TThresholdKind::Off, TThresholdRule::Universal, 0, kAllShifts);
    });
    // The leading dash makes the writer put the input last, after `--`, so the output option has
    // to come before it.
    add("PlotRebuiltDenoised", Request(Plot, "-in.txt", "charts.pdf"), [](TCliRequest& r) {
        r.PlotRebuilt = true;
        r.Choice = Choice(TKeptDetails::Levels, {true}, TThresholdKind::Hard, TThresholdRule::BayesShrink, 0, 2);
    });
    // The other families, at the ends of their order ranges.
    add("SymletLowestOrderPlot", Request(Plot, "in.txt", "charts.png"), [](TCliRequest& r) {
        // Order 2 is the lowest a symlet takes; order 1 is among the refused requests although
        // Daubechies accepts it.
        r.Family = TWaveletFamily::Symlet;
        r.Order = 2;
        r.Aligned = true;
    });
    add("CoifletHighestOrderDenoised", Request(Synthesize, "in.txt", "out.txt"), [](TCliRequest& r) {
        r.Family = TWaveletFamily::Coiflet;
        r.Order = 5;
        r.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::BayesShrink, 0, kAllShifts);
    });
    // Daubechies is the default family, so no --family is written and the parser must supply it.
    add("DaubechiesNamedOnlyByDefault", Request(Energy, "in.txt"),
        [](TCliRequest& r) { r.Family = TWaveletFamily::Daubechies; });
    // Every mode on every command; the undecimated components where they go.
    for (const TBoundaryMode mode : kBoundaryModes) {
        // Five cases share each mode's word as their name; the index added at the instantiation
        // tells them apart.
        add(ModeWord(mode), Request(Decompose, "in.txt"), [mode](TCliRequest& r) {
            r.Mode = mode;
            r.Aligned = true;
        });
        add(ModeWord(mode), Request(Synthesize, "in.txt", "out.txt"), [mode](TCliRequest& r) {
            r.Mode = mode;
            r.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::BayesShrink, 0, 4);
        });
        add(ModeWord(mode), Request(Energy, "in.txt"), [mode](TCliRequest& r) { r.Mode = mode; });
        add(ModeWord(mode), Request(Components, "in.txt"), [mode](TCliRequest& r) {
            r.Mode = mode;
            // Leaving out one mode lets the plain components also run with a mode written. It is
            // no limit of that mode: the plot below asks for undecimated components in all of
            // them.
            r.Undecimated = mode != TBoundaryMode::Zero;
        });
        add(ModeWord(mode), Request(Plot, "in.txt", "c.png"), [mode](TCliRequest& r) {
            r.Mode = mode;
            r.PlotComponents = true;
            r.Undecimated = true;
            // One mode draws the rebuilt line together with the components, so both kinds of plot
            // option meet in one command.
            r.PlotRebuilt = mode == TBoundaryMode::Smooth;
        });
    }
    // Threshold values whose shortest text is an exponent form, the largest
    // double, one with all 17 digits, and the smallest subnormal.
    for (const double value : {1e-300, std::numeric_limits<double>::max(), 0.30000000000000004, 5e-324, 123456789.0}) {
        // The Value rule has no word of its own: its number follows --rule. 0.30000000000000004 is
        // the double next to 0.3, so a text of 15 or 16 digits would read back as its neighbour
        // and fail the comparison of bits.
        add("ThresholdValue", Request(Synthesize, "in.txt", "out.txt"), [value](TCliRequest& r) {
            r.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Hard, TThresholdRule::Value, value);
        });
    }
    // Every rule, and the options that go with it, where they are used.
    const auto rule = [](TThresholdRule which, TThresholdKind kind = TThresholdKind::Off) {
        return [which, kind](TCliRequest& r) {
            r.Choice = Choice(TKeptDetails::All, {}, kind, which);
            // Plot and decompose use a choice only when their flag is set. Without these two lines
            // the writer would leave the rule out and the request would come back with a default
            // choice.
            if (r.Command == Plot)
                r.PlotRebuilt = true;
            if (r.Command == Decompose)
                r.DetailsAfterRule = true;
        };
    };
    for (const TCliCommand command : {Synthesize, Plot, Decompose}) {
        // Plot needs an output whose extension names a chart format, so it gets a .png; the other
        // two take a text file.
        const auto request = [command] { return Request(command, "in.txt", command == Plot ? "c.png" : "out.txt"); };
        for (const TThresholdRule threshold : {TThresholdRule::Universal, TThresholdRule::BayesShrink,
                                               TThresholdRule::Minimax, TThresholdRule::Sure, TThresholdRule::Fdr})
            add("ThresholdRule", request(), rule(threshold, TThresholdKind::Soft));
        // These rules bring their own shrinkage and are written without --threshold, so the kind
        // must stay Off here to match what the parser returns.
        for (const TThresholdRule own : {TThresholdRule::NeighCoeff, TThresholdRule::BlockJs,
                                         TThresholdRule::EmpiricalBayes, TThresholdRule::Wiener})
            add("OwnShrinkage", request(), rule(own));
        // The noise is set after the rule because the rule's change would overwrite it.
        add("NoiseOfEachLevel", request(), [&](TCliRequest& r) {
            rule(TThresholdRule::Sure, TThresholdKind::Hard)(r);
            r.Choice.Noise = TNoiseEstimate::EachLevel;
        });
        add("OwnShrinkageOfSomeLevelsAndTheirNoise", request(), [&](TCliRequest& r) {
            rule(TThresholdRule::BlockJs)(r);
            r.Choice.Kept = TKeptDetails::Levels;
            r.Choice.KeptLevels = {true, false, true};
            r.Choice.Noise = TNoiseEstimate::EachLevel;
        });
        // A rule makes All the default just as a threshold does, so keeping no level must be
        // written out beside it.
        add("OwnShrinkageOfNoLevel", request(), [&](TCliRequest& r) {
            rule(TThresholdRule::EmpiricalBayes)(r);
            r.Choice.Kept = TKeptDetails::None;
        });
        // False discovery rates whose shortest text is long, tiny, or next to 1.
        for (const double q : {0.1, 0.30000000000000004, 5e-324, 0.9999999999999999}) {
            // Both ends are excluded from the accepted rates, so rounding would do more than lose
            // a digit: 0.9999999999999999 rounded up to 1, or 5e-324 rounded down to 0, would be
            // refused.
            add("FdrQ", request(), [&, q](TCliRequest& r) {
                rule(TThresholdRule::Fdr, TThresholdKind::Hard)(r);
                r.Choice.FdrQ = q;
                r.Choice.Noise = TNoiseEstimate::EachLevel;
            });
        }
    }
    for (const auto& [family, order] : {std::pair{TWaveletFamily::Daubechies, 1}, std::pair{TWaveletFamily::Coiflet, 5},
                                        std::pair{TWaveletFamily::Symlet, 2}}) {
        // Each pair sits at an end of its family's order range, and none is the default of symlet
        // 8, so --wiener-wavelet has to be written each time.
        add("WienerWavelet", Request(Synthesize, "in.txt", "out.txt"), [&](TCliRequest& r) {
            rule(TThresholdRule::Wiener)(r);
            r.Choice.WienerFamily = family;
            r.Choice.WienerOrder = order;
            r.Choice.Shifts = kAllShifts;
        });
    }
    add("WienerWaveletOfAPlot", Request(Plot, "in.txt", "c.svg"), [&](TCliRequest& r) {
        rule(TThresholdRule::Wiener)(r);
        r.Choice.WienerFamily = TWaveletFamily::Daubechies;
        r.Choice.WienerOrder = 10;
        r.PlotComponents = true;
        r.Mode = TBoundaryMode::Symmetric;
    });
    // A decompose writes neither --shifts nor --wiener-wavelet, so the case leaves both at their
    // defaults; other values would be lost on the way back.
    add("DecomposeAfterRuleAlignedInTime", Request(Decompose, "-in.txt"), [&](TCliRequest& r) {
        rule(TThresholdRule::Value, TThresholdKind::Hard)(r);
        // Has to be set: the rule helper leaves Value at 0, which is refused when the threshold
        // rule is a value.
        r.Choice.Value = 0.25;
        r.Aligned = true;
        r.Rate = 360;
        r.Mode = TBoundaryMode::Reflect;
    });
    // Paths the shell or the parser would take apart if written as they are.
    add("QuotesDollarBackslashBacktick",
        Request(Synthesize, "/tmp/it's \"$HOME\" \\ `id` *.txt", "/tmp/'; rm -rf '.txt"), as_is);
    // Inside single quotes the shell takes a quote only by closing the string, adding an escaped
    // quote and opening it again, so a name made of nothing but quotes is all such joints.
    add("OnlyQuotes", Request(Decompose, "'", "''"), as_is);
    // A newline as the whole file name survives because the words travel through a pipe,
    // NUL-terminated, and nothing trims the output.
    add("NewlinesAndTabs", Request(Synthesize, "/tmp/line\none\t.txt", "\n"), as_is);
    add("Cyrillic", Request(Synthesize, "/home/пользователь/сигнал.txt", "/home/пользователь/восстановлен.txt"), as_is);
    add("InputStartingWithADash", Request(Synthesize, "-in.txt", "-out.txt"), as_is);
    // Two traps at once: the input must follow `--` to be read as an operand, and the word after
    // -o must be taken as its value even though it looks like an option.
    add("InputThatLooksLikeTheOutputOption", Request(Decompose, "-o", "--help"), as_is);
    // The first `--` ends the options, so the second one is read as a path.
    add("InputThatEndsTheOptions", Request(Energy, "--"), as_is);
    add("InputIsADash", Request(Decompose, "-"), as_is);
    // An empty output is a set value, not a missing one, so the parser must return an empty string
    // where it would otherwise return nullopt.
    add("EmptyPaths", Request(Decompose, "", ""), as_is);
    // What is taken from the input, on every command: names the shell would
    // take apart, a name of a sign and digits, numbers, the mix.
    add("ColumnByNameWithATimeColumn", Request(Energy, "ecg.csv"), [](TCliRequest& r) {
        r.Read.Column = TColumnRef::ByName("MLII (mV)");
        r.Read.TimeColumn = TColumnRef::ByName("time");
    });
    // A column given by number must come back as a number and not as a name made of the same
    // digits.
    add("ColumnsByNumber", Request(Plot, "log.txt", "c.png"), [](TCliRequest& r) {
        r.Read.Column = TColumnRef::ByNumber(12);
        r.Read.TimeColumn = TColumnRef::ByNumber(1);
    });
    // The time column's name starts with a dash, so the parser must take the word after
    // --time-column as it is and not look for an option in it.
    add("ColumnNamesToQuote", Request(Synthesize, "a.tsv", "b.txt"), [](TCliRequest& r) {
        r.Read.Column = TColumnRef::ByName("it's $HOME\n`id`");
        r.Read.TimeColumn = TColumnRef::ByName("-t");
    });
    // A name of digits alone, such as 2019, is refused because it would read as a number. The sign
    // keeps this one a name, and the parser must not turn it into column 2.
    add("ColumnNamedLikeANumberThatIsNone", Request(Components, "a.csv"), [](TCliRequest& r) {
        r.Read.Column = TColumnRef::ByName("+2");
        r.Rate = 100;
    });
    add("ChannelTwo", Request(Decompose, "s.wav"), [](TCliRequest& r) { r.Read.Channel = 2; });
    add("ChannelsMixed", Request(Synthesize, "s.flac", "m.wav"),
        [](TCliRequest& r) { r.Read.Channel = kMixedChannels; });
    return cases;
}

class CommandTextRoundTrip : public testing::TestWithParam<TRoundTrip> {};

TEST_P(CommandTextRoundTrip, ShellWordsParseBackToTheRequest)
{
    const TCliRequest& request = GetParam().Request;
    const std::string text = CommandText(request);
    // Attaches the command to each failure below, including those raised inside the helpers, which
    // do not know which case they serve.
    SCOPED_TRACE(text);
    // popen takes a C string, so a NUL in the text would cut the command short there and the rest
    // would never reach the shell.
    EXPECT_EQ(text.find('\0'), std::string::npos);
    ExpectSameRequest(ParsedBack(text), request);
}

INSTANTIATE_TEST_SUITE_P(Requests, CommandTextRoundTrip, testing::ValuesIn(RoundTrips()),
                         [](const testing::TestParamInfo<TRoundTrip>& info) {
                             // googletest requires unique names in a suite. Several cases are
                             // called ThresholdRule or carry the same mode's word, and the index
                             // keeps them distinct.
                             return info.param.Name + std::to_string(info.index);
                         });

// The exact words: defaults left out, --order and --level always there,
// paths quoted and the operand after the options.
TEST(CommandText, WritesTheShortCanonicalLine)
{
    TCliRequest levels = Request(TCliCommand::Synthesize, "/tmp/it's.txt", "out.txt");
    // Four entries at level 3 are accepted because the fourth is false; the text stops at the last
    // kept level and gives `--keep 1,3`.
    levels.Choice = Choice(TKeptDetails::Levels, {true, false, true, false});
    TCliRequest soft = Request(TCliCommand::Synthesize, "in.txt", "out.wav");
    soft.Level = 5;
    // The value must appear as 0.1, the shortest text that reads back as the same double, and not
    // with all its digits.
    soft.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::Value, 0.1, 4);
    TCliRequest aligned = Request(TCliCommand::Decompose, "-in.txt", "c.csv");
    aligned.Order = 1;
    aligned.Aligned = true;
    TCliRequest rebuiltPlot = Request(TCliCommand::Plot, "in.txt", "c.svg");
    rebuiltPlot.Aligned = true;
    // With a default choice this flag alone produces the `--keep none` expected below; the plain
    // plot in the same table has no --keep.
    rebuiltPlot.PlotRebuilt = true;
    rebuiltPlot.ChartWidth = 1024;
    rebuiltPlot.ChartHeight = 300;
    TCliRequest allShifts = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    allShifts.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Hard, TThresholdRule::Universal, 0, kAllShifts);
    TCliRequest allShiftsPlot = Request(TCliCommand::Plot, "in.txt", "c.png");
    allShiftsPlot.PlotRebuilt = true;
    allShiftsPlot.Choice.Shifts = kAllShifts;
    TCliRequest symlet = Request(TCliCommand::Decompose, "in.txt");
    symlet.Family = TWaveletFamily::Symlet;
    symlet.Order = 8;
    TCliRequest coiflet = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    coiflet.Family = TWaveletFamily::Coiflet;
    coiflet.Order = 1;
    TCliRequest table = Request(TCliCommand::Energy, "ecg.csv");
    table.Read.Column = TColumnRef::ByName("MLII");
    table.Read.TimeColumn = TColumnRef::ByNumber(1);
    TCliRequest mixed = Request(TCliCommand::Decompose, "s.wav");
    mixed.Read.Channel = kMixedChannels;
    TCliRequest asTable = Request(TCliCommand::Decompose, "h.txt");
    // No column is set here, yet the expected text names column 1: that option is how the command
    // line says that the file is a table.
    asTable.Read.AsTable = true;

    // Whole strings are compared, so the order of the options is checked too, and a change to a
    // default or to that order must be made in these texts as well.
    const struct {
        TCliRequest Request;
        const char* Text;
    } cases[] = {
        {Request(TCliCommand::Synthesize, "in.txt", "out.txt"),
         "wavelet-cli synthesize --order 3 --level 3 'in.txt' -o 'out.txt'"},
        {levels, R"(wavelet-cli synthesize --order 3 --level 3 --keep 1,3 '/tmp/it'\''s.txt' -o 'out.txt')"},
        {soft,
         "wavelet-cli synthesize --order 3 --level 5 --threshold soft --rule 0.1 --shifts 4 'in.txt' -o 'out.wav'"},
        {aligned, "wavelet-cli decompose --order 1 --level 3 --aligned -o 'c.csv' -- '-in.txt'"},
        {Request(TCliCommand::Energy, "in.txt"), "wavelet-cli energy --order 3 --level 3 'in.txt'"},
        {Request(TCliCommand::Help, ""), "wavelet-cli --help"},
        {Request(TCliCommand::Plot, "in.txt", "c.png"), "wavelet-cli plot --order 3 --level 3 'in.txt' -o 'c.png'"},
        {rebuiltPlot, "wavelet-cli plot --order 3 --level 3 --aligned --keep none --size 1024x300 'in.txt' -o 'c.svg'"},
        {allShifts, "wavelet-cli synthesize --order 3 --level 3 --threshold hard --shifts all 'in.txt' -o 'out.txt'"},
        {allShiftsPlot, "wavelet-cli plot --order 3 --level 3 --shifts all 'in.txt' -o 'c.png'"},
        {symlet, "wavelet-cli decompose --family sym --order 8 --level 3 'in.txt'"},
        {coiflet, "wavelet-cli synthesize --family coif --order 1 --level 3 'in.txt' -o 'out.txt'"},
        {table, "wavelet-cli energy --order 3 --level 3 --column 'MLII' --time-column 1 'ecg.csv'"},
        {mixed, "wavelet-cli decompose --order 3 --level 3 --channel mix 's.wav'"},
        // A table of any name, its column not named: its only column.
        {asTable, "wavelet-cli decompose --order 3 --level 3 --column 1 'h.txt'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandText(c.Request), c.Text);
}

// The denoiser's words: a rule of its own shrinkage without --threshold,
// whatever kind the choice holds; the rule's options only beside it and
// away from their defaults; decompose without the shifts and the second
// wavelet it has no use for.
TEST(CommandText, WritesTheRulesWithTheirOwnOptionsOnly)
{
    // The change sees only the choice, so a difference from the plain command can come from
    // nothing else.
    const auto synthesis = [](auto&& change) {
        TCliRequest request = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
        change(request.Choice);
        return request;
    };
    // Without the flag a decompose ignores its choice, and the expected options would be missing.
    const auto decompose = [](auto&& change) {
        TCliRequest request = Request(TCliCommand::Decompose, "in.txt");
        request.DetailsAfterRule = true;
        change(request.Choice);
        return request;
    };
    // The shared beginning and end leave only the tested options in each row. The decompose has no
    // output, so its rows end with the input alone.
    const std::string s = "wavelet-cli synthesize --order 3 --level 3";
    const std::string io = " 'in.txt' -o 'out.txt'";
    const std::string d = "wavelet-cli decompose --order 3 --level 3";
    const struct {
        TCliRequest Request;
        std::string Text;
    } cases[] = {
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Threshold = TThresholdKind::Hard;
             c.Rule = TThresholdRule::NeighCoeff;
         }),
         s + " --rule neighcoeff" + io},
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::Levels;
             c.KeptLevels = {true, true};
             c.Rule = TThresholdRule::EmpiricalBayes;
             c.Noise = TNoiseEstimate::EachLevel;
             c.FdrQ = 0.2;  // not the rule's: left out
             c.Shifts = kAllShifts;
         }),
         s + " --keep 1,2 --rule ebayes --noise each --shifts all" + io},
        {synthesis([](TDetailChoice& c) {
             // Keeping nothing is the default of a plain synthesis but not beside a rule, so it is
             // written here, while the rows with All and a rule write no --keep.
             c.Kept = TKeptDetails::None;
             c.Rule = TThresholdRule::BlockJs;
         }),
         s + " --keep none --rule blockjs" + io},
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Rule = TThresholdRule::Wiener;  // sym 8: the default
         }),
         s + " --rule wiener" + io},
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Rule = TThresholdRule::Wiener;
             c.WienerFamily = TWaveletFamily::Daubechies;
             c.WienerOrder = 4;
             c.Shifts = 2;
         }),
         s + " --rule wiener --wiener-wavelet db 4 --shifts 2" + io},
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Threshold = TThresholdKind::Soft;
             c.Rule = TThresholdRule::Fdr;
             c.FdrQ = 0.05;  // the default
         }),
         s + " --threshold soft --rule fdr" + io},
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Threshold = TThresholdKind::Hard;
             c.Rule = TThresholdRule::Fdr;
             c.FdrQ = 0.01;
             c.Noise = TNoiseEstimate::EachLevel;
             c.WienerOrder = 3;  // not the rule's: left out
         }),
         s + " --threshold hard --rule fdr --noise each --fdr-q 0.01" + io},
        // A value estimates no noise; with thresholding off no rule applies.
        {synthesis([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Threshold = TThresholdKind::Hard;
             c.Rule = TThresholdRule::Value;
             c.Value = 0.5;
             c.Noise = TNoiseEstimate::EachLevel;
         }),
         s + " --threshold hard --rule 0.5" + io},
        {synthesis([](TDetailChoice& c) {
             // Minimax needs a threshold kind and there is none, so neither the rule nor the noise
             // is written. Nothing is left to make All the default, and `--keep all` has to
             // appear.
             c.Kept = TKeptDetails::All;
             c.Rule = TThresholdRule::Minimax;
             c.Noise = TNoiseEstimate::EachLevel;
         }),
         s + " --keep all" + io},
        {decompose([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             c.Threshold = TThresholdKind::Hard;
         }),
         d + " --threshold hard 'in.txt'"},
        {decompose([](TDetailChoice& c) {
             c.Kept = TKeptDetails::All;
             // The second wavelet and the shifts are set away from their defaults to show that a
             // decompose drops them even beside the rule that a synthesis would write them with.
             c.Rule = TThresholdRule::Wiener;
             c.WienerFamily = TWaveletFamily::Coiflet;
             c.Shifts = 8;
         }),
         d + " --rule wiener 'in.txt'"},
        {decompose([](TDetailChoice& c) {
             c.Kept = TKeptDetails::None;
             c.Threshold = TThresholdKind::Soft;
             c.Rule = TThresholdRule::Sure;
             c.Noise = TNoiseEstimate::EachLevel;
         }),
         d + " --keep none --threshold soft --rule sure --noise each 'in.txt'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommandText(c.Request), c.Text);

    // The window's copy of a synthesis with a rule of its own shrinkage.
    TDetailChoice neighbours;
    neighbours.Kept = TKeptDetails::All;
    neighbours.Rule = TThresholdRule::NeighCoeff;
    // Each level's noise is estimated for this rule, so the option is written although no
    // threshold kind is set.
    neighbours.Noise = TNoiseEstimate::EachLevel;
    EXPECT_EQ(CommandText(WindowRequest("/data/ecg.txt", 4, 5, false, neighbours)),
              "wavelet-cli synthesize --order 4 --level 5 --rule neighcoeff --noise each '/data/ecg.txt' -o "
              "'/data/ecg-rebuilt.txt'");
}

// What a command does not use is left out, so a window's leftover settings
// never make a command the parser refuses.
TEST(CommandText, LeavesOutWhatTheCommandDoesNotUse)
{
    TCliRequest decompose = Request(TCliCommand::Decompose, "in.txt");
    const std::string plain = CommandText(decompose);
    // DetailsAfterRule stays false, which makes the writer pass over the whole choice, the shifts
    // included.
    decompose.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Hard, TThresholdRule::Value, 0.5, 3);
    EXPECT_EQ(CommandText(decompose), plain);

    TCliRequest synthesize = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    const std::string defaults = CommandText(synthesize);
    // --aligned concerns the coefficients a decompose or a plot shows; a synthesis writes none of
    // it.
    synthesize.Aligned = true;
    synthesize.Choice.KeptLevels = {true, true};     // not Levels: ignored
    synthesize.Choice.Rule = TThresholdRule::Value;  // thresholding off: ignored,
    synthesize.Choice.Value = -1;                    // so is a value it would refuse
    EXPECT_EQ(CommandText(synthesize), defaults);

    // Levels past the last kept one, kept or not, change nothing.
    TCliRequest padded = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    padded.Choice = Choice(TKeptDetails::Levels, {false, true, false, false});
    EXPECT_EQ(CommandText(padded), "wavelet-cli synthesize --order 3 --level 3 --keep 2 'in.txt' -o 'out.txt'");

    // A plot without the rebuilt line has no use for a choice; --size
    // belongs to plot alone.
    TCliRequest plot = Request(TCliCommand::Plot, "in.txt", "c.png");
    const std::string plainPlot = CommandText(plot);
    // PlotRebuilt stays false, so a threshold that would be written for a rebuilt line changes
    // nothing here.
    plot.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Soft);
    EXPECT_EQ(CommandText(plot), plainPlot);
    TCliRequest energy = Request(TCliCommand::Energy, "in.txt");
    const std::string plainEnergy = CommandText(energy);
    // 99 differs from the default width, so the check would fail if --size were written for a
    // command other than plot.
    energy.ChartWidth = 99;
    energy.Aligned = true;
    energy.Undecimated = true;
    EXPECT_EQ(CommandText(energy), plainEnergy);
    // The undecimated components need the components: a plot of levels
    // writes no --undecimated.
    plot.Undecimated = true;
    EXPECT_EQ(CommandText(plot), plainPlot);
}

// --mode only away from the default, after the level; --undecimated after
// --components.
TEST(CommandText, WritesTheModeAndTheUndecimatedComponents)
{
    TCliRequest components = Request(TCliCommand::Components, "in.txt");
    // Periodization is the default mode, so the text must not mention it.
    components.Mode = TBoundaryMode::Periodization;
    EXPECT_EQ(CommandText(components), "wavelet-cli components --order 3 --level 3 'in.txt'");
    components.Mode = TBoundaryMode::Antireflect;
    components.Undecimated = true;
    EXPECT_EQ(CommandText(components),
              "wavelet-cli components --order 3 --level 3 --mode antireflect --undecimated 'in.txt'");
    TCliRequest plot = Request(TCliCommand::Plot, "in.txt", "c.png");
    plot.Mode = TBoundaryMode::Symmetric;
    plot.Aligned = plot.PlotComponents = plot.Undecimated = true;
    EXPECT_EQ(CommandText(plot),
              "wavelet-cli plot --order 3 --level 3 --mode symmetric --aligned --components --undecimated 'in.txt' -o "
              "'c.png'");
    // A mode that is none is no command line.
    TCliRequest noMode = Request(TCliCommand::Decompose, "in.txt");
    // The cast makes a value that no mode's word stands for, something a caller's code can produce
    // but a command line cannot.
    noMode.Mode = static_cast<TBoundaryMode>(9);
    // The exception is caught by hand because its message is checked as well as its type. If
    // nothing is thrown, ADD_FAILURE reports it, since the catch block would not run.
    try {
        CommandText(noMode);
        ADD_FAILURE() << "wrote a mode that is none";
    } catch (const TUsageError& error) {
        EXPECT_STREQ(error.what(), "--mode takes periodization, symmetric, reflect, zero, constant, smooth, periodic, "
                                   "antisymmetric or antireflect; the request's mode is none of them");
    }
}

// A Levels choice keeping no level has no --keep list; it is written as none,
// which must rebuild the very same signal.
TEST(CommandText, NoLevelKeptIsWrittenAsNoneAndRebuildsTheSameSignal)
{
    TCliRequest none = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    TCliRequest noLevel = none;
    noLevel.Choice = Choice(TKeptDetails::Levels, {false, false, false});
    EXPECT_EQ(CommandText(noLevel), CommandText(none));
    // A threshold makes All the default, so this is where none has to be written. Both requests
    // get the same kind, and the only difference left is how they say that no level is kept.
    noLevel.Choice.Threshold = none.Choice.Threshold = TThresholdKind::Hard;
    EXPECT_EQ(CommandText(noLevel), CommandText(none));
    EXPECT_NE(CommandText(noLevel).find("--keep none"), std::string::npos);

    // A sine with a bump at every seventh sample has detail at several scales, so a level kept by
    // mistake would change the rebuilt samples.
    TVector signal;
    for (int i = 0; i < 50; ++i)
        signal.push_back(std::sin(0.3 * i) + (i % 7 == 0 ? 0.5 : -0.125));
    for (const TThresholdKind threshold : {TThresholdKind::Off, TThresholdKind::Hard}) {
        // Sets both requests again on each pass: the lines above left them at Hard, while the loop
        // starts with Off.
        noLevel.Choice.Threshold = none.Choice.Threshold = threshold;
        const TVector fromNone = RebuildSignal(signal, 3, 3, none.Choice).Signal;
        const TVector fromNoLevel = RebuildSignal(signal, 3, 3, noLevel.Choice).Signal;
        // Fatal on purpose, because the loop below indexes both vectors by the length of the
        // first.
        ASSERT_EQ(fromNone.size(), fromNoLevel.size());
        for (std::size_t i = 0; i < fromNone.size(); ++i)
            EXPECT_EQ(std::bit_cast<std::uint64_t>(fromNone[i]), std::bit_cast<std::uint64_t>(fromNoLevel[i])) << i;
    }
}

TEST(CommandText, RefusesARequestNoCommandLineMakes)
{
    TCliRequest noOutput = Request(TCliCommand::Synthesize, "in.txt");
    TCliRequest noShift = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    noShift.Choice.Shifts = -1;  // 0 is kAllShifts
    TCliRequest plotWithoutOutput = Request(TCliCommand::Plot, "in.txt");
    TCliRequest narrowPlot = Request(TCliCommand::Plot, "in.txt", "c.png");
    narrowPlot.ChartWidth = kMinChartSide - 1;
    TCliRequest tallPlot = Request(TCliCommand::Plot, "in.txt", "c.png");
    tallPlot.ChartHeight = kMaxChartSide + 1;
    TCliRequest hugePlot = Request(TCliCommand::Plot, "in.txt", "c.png");
    // Each side alone is within its limit; it is the number of pixels that is refused.
    hugePlot.ChartWidth = hugePlot.ChartHeight = kMaxChartSide;
    // The extension picks the chart's format, and .jpg is none of those accepted elsewhere in
    // these tests: .png, .svg and .pdf.
    TCliRequest jpegPlot = Request(TCliCommand::Plot, "in.txt", "c.jpg");
    std::vector<TCliRequest> refused = {noOutput, noShift, plotWithoutOutput, narrowPlot, tallPlot, hugePlot, jpegPlot};
    // Rates whose times or ticks cannot be shown.
    for (const double rate : {0.0, -1.0, 1e-320, 1e308, std::numeric_limits<double>::infinity(), std::nan("")}) {
        // The list holds finite positive rates as well, 1e-320 and 1e308, so a check for sign and
        // infinity alone would not do. NaN compares false with everything, so a test that looks
        // only for a rate below or above the limits would let it pass.
        refused.push_back(Request(TCliCommand::Decompose, "in.txt"));
        refused.back().Rate = rate;
    }
    // What the parser now refuses: orders and levels outside the window's
    // ranges, too many shifts, a kept level the analysis does not have.
    for (const std::int32_t order : {-2, 0, kMaxWaveletOrder + 1}) {
        refused.push_back(Request(TCliCommand::Energy, "in.txt"));
        refused.back().Order = order;
    }
    // Orders the family lacks, and a family that is none.
    for (const auto& [family, order] : {std::pair{TWaveletFamily::Symlet, 1}, std::pair{TWaveletFamily::Coiflet, 6},
                                        std::pair{static_cast<TWaveletFamily>(3), 3}}) {
        // Order 3 is valid for the default family, so the pair with the cast value can be refused
        // only for its family.
        refused.push_back(Request(TCliCommand::Energy, "in.txt"));
        refused.back().Family = family;
        refused.back().Order = order;
    }
    for (const std::int32_t level : {-1, 0, kMaxLevel + 1, 100000000}) {
        refused.push_back(Request(TCliCommand::Decompose, "in.txt"));
        refused.back().Level = level;
    }
    TCliRequest manyShifts = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    manyShifts.Choice.Shifts = kMaxShifts + 1;
    refused.push_back(manyShifts);
    TCliRequest keptDeeper = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
    // The fourth entry is kept while the level is the default 3. A false in that place would be
    // ignored, as the padded choice shows in LeavesOutWhatTheCommandDoesNotUse.
    keptDeeper.Choice = Choice(TKeptDetails::Levels, {true, false, false, true});
    refused.push_back(keptDeeper);
    TCliRequest plotKeptDeeper = Request(TCliCommand::Plot, "in.txt", "c.svg");
    // Must be set for the refusal to happen: a plot without the rebuilt line ignores its choice,
    // and the level too deep would go unnoticed.
    plotKeptDeeper.PlotRebuilt = true;
    plotKeptDeeper.Level = 1;
    plotKeptDeeper.Choice = Choice(TKeptDetails::Levels, {false, true});
    refused.push_back(plotKeptDeeper);
    for (const double value : {0.0, -1.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        TCliRequest badValue = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
        // Thresholding has to be on. With it off the value is not used, and even -1 is accepted
        // and left out.
        badValue.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Soft, TThresholdRule::Value, value);
        refused.push_back(badValue);
    }
    // Choices of the input no words make: a name that reads as a number, no
    // column at all, a channel below 1 that is not the mix, a time column
    // beside a rate, a channel of a table.
    for (const auto& change : std::vector<std::function<void(TReadChoice&, TCliRequest&)>>{
             [](TReadChoice&read, TCliRequest&) { read.Column = TColumnRef::ByName("2019"); },
             [](TReadChoice&read, TCliRequest&) { read.TimeColumn = TColumnRef::ByName(""); },
             [](TReadChoice&read, TCliRequest&) { read.Channel = -1; },
             [](TReadChoice&read, TCliRequest&r) {
                 // Both say when the samples were taken, so only one of them may be given.
                 read.TimeColumn = TColumnRef::ByNumber(1);
                 r.Rate = 360;
             },
             [](TReadChoice&read, TCliRequest&) {
                 read.AsTable = true;
                 read.Channel = 2;
             }}) {
        refused.push_back(Request(TCliCommand::Energy, "in.csv"));
        // Both arguments refer to the same new request, the first to its Read part, so one change
        // can combine a column with a rate.
        change(refused.back().Read, refused.back());
    }
    // The rules' values no words make, and a decompose after no rule.
    for (const double q : {0.0, 1.0, -0.5, std::nan("")}) {
        TCliRequest badQ = Request(TCliCommand::Synthesize, "in.txt", "out.txt");
        // The rule has to be Fdr with a threshold kind, because FdrQ is ignored beside another
        // rule and a bad value would not be seen.
        badQ.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Hard, TThresholdRule::Fdr);
        badQ.Choice.FdrQ = q;
        refused.push_back(badQ);
    }
    TCliRequest badWiener = Request(TCliCommand::Plot, "in.txt", "c.png");
    badWiener.PlotRebuilt = true;
    badWiener.Choice = Choice(TKeptDetails::All, {}, TThresholdKind::Off, TThresholdRule::Wiener);
    badWiener.Choice.WienerFamily = TWaveletFamily::Coiflet;
    badWiener.Choice.WienerOrder = 6;
    refused.push_back(badWiener);
    TCliRequest decomposeAfterNoRule = Request(TCliCommand::Decompose, "in.txt");
    decomposeAfterNoRule.DetailsAfterRule = true;
    // The threshold is off and the rule is Universal, which does nothing without one. Kept levels
    // are not a rule, so the flag has nothing to refer to.
    decomposeAfterNoRule.Choice = Choice(TKeptDetails::Levels, {true});
    refused.push_back(decomposeAfterNoRule);
    for (const TCliRequest& request : refused)
        EXPECT_THROW(CommandText(request), TUsageError);
}

// The text run by the shell with the built wavelet-cli writes, byte for
// byte, the file the window saves after the same Analyze and Synthesize.
TEST(CommandText, RunByTheShellWritesTheWindowsFile)
{
    // The process id keeps test runs going on at the same time apart. The inner folder puts a
    // quote, spaces, a dollar sign and a backslash into each path, so the quoting is tested with
    // real files.
    const fs::path folder =
        fs::temp_directory_path() / ("command-text-test-" + std::to_string(::getpid())) / "it's a $ig\\nal";
    fs::create_directories(folder);
    const fs::path input = folder / "сигнал 1.txt";
    std::string text;
    // The whole parts run from -6 to 6: i = 0 gives -6.375, and i = 1 gives 29 % 13 - 6 = -3, so
    // -3.375. The fraction .375 is exact in binary, so reading the text loses nothing.
    for (int i = 0; i < 64; ++i)
        text += std::to_string((i * 29) % 13 - 6) + ".375\n";
    // The stream is a temporary, closed and flushed at the end of the statement, so the file is
    // complete before it is read below.
    std::ofstream(input, std::ios::binary) << text;

    TVector signal;
    TQuietStatus quiet;
    // The samples are taken from the file and not from the loop, so both sides start from the same
    // text.
    ReadSignalFile(input, signal, quiet);

    // The window's Synthesize with every detail dropped.
    TCliRequest dropAll = Request(TCliCommand::Synthesize, input, folder / "rebuilt 'none'.txt");
    dropAll.Order = 2;
    dropAll.Level = 2;
    TDecomposition record;
    // Order and level must match those of the request above. Its choice is the default, which
    // keeps no detail, so the approximation alone is the expected signal.
    Decompose(signal, 2, 2, record);
    TVector approximation;
    ReconstructApproximation(record, approximation);
    WriteSignalFile(folder / "window none.txt", approximation);

    // And a choice that uses every option.
    TCliRequest denoise = Request(TCliCommand::Synthesize, input, folder / "-denoised.txt");
    denoise.Order = 4;
    denoise.Choice =
        Choice(TKeptDetails::Levels, {true, false, true}, TThresholdKind::Soft, TThresholdRule::Value, 0.7, 3);
    // The request sets no level, so the 3 here repeats its default; if that default changes, this
    // call must follow it.
    WriteSignalFile(folder / "window denoised.txt", RebuildSignal(signal, 4, 3, denoise.Choice).Signal);

    // Reads in binary so that line ends are compared as they are. A file that cannot be opened
    // reads as empty, so the output's existence is asserted before the two contents are compared.
    const auto slurp = [](const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        return contents.str();
    };
    // The built program's folder comes first, so the shell finds it before any installed one.
    // $PATH stays behind it and is expanded by the shell, not here.
    const std::string path = "export PATH='" WAVELET_CLI_DIR "':\"$PATH\"; ";
    for (const auto& [request, window] :
         {std::pair{dropAll, "window none.txt"}, std::pair{denoise, "window denoised.txt"}}) {
        const std::string command = CommandText(request);
        // Errors are sent to the same pipe, so a failed run shows its message. The next checks
        // also require silence: a successful synthesis to a file prints nothing.
        const TShellRun run = RunShell(path + command + " 2>&1");
        EXPECT_EQ(run.Status, 0) << command << "\n" << run.Output;
        EXPECT_EQ(run.Output, "");
        ASSERT_TRUE(fs::exists(*request.Output)) << command;
        EXPECT_EQ(slurp(*request.Output), slurp(folder / window)) << command;
    }
    // Removes the folder named after the process, one above the working folder, which would
    // otherwise be left behind empty. A failed ASSERT above returns before this line and leaves
    // the files in place.
    fs::remove_all(folder.parent_path());
}

}  // namespace

namespace {

TEST(WindowCommand, DecomposesUntilARebuiltSignalShowsThenSynthesizesBesideTheInput)
{
    // Only an extension of the file name is replaced: the dot in the folder run.2 does not count,
    // and neither does the leading dot of .hidden. The result is .txt even for a sound file.
    const struct {
        const char* Input;
        const char* Rebuilt;
    } names[] = {
        {"/data/ecg.txt", "/data/ecg-rebuilt.txt"},
        {"/data/run.2/signal", "/data/run.2/signal-rebuilt.txt"},
        {"/data/.hidden", "/data/.hidden-rebuilt.txt"},
        {"song.flac", "song-rebuilt.txt"},
    };
    for (const auto& name : names)
        EXPECT_EQ(RebuiltFileName(name.Input), name.Rebuilt);

    // No choice means that no rebuilt signal is shown, so the request is a decompose and keeps the
    // aligned setting.
    const TCliRequest analysis = WindowRequest("/data/ecg.txt", 4, 5, true, std::nullopt);
    EXPECT_EQ(CommandText(analysis), "wavelet-cli decompose --order 4 --level 5 --aligned '/data/ecg.txt'");

    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Threshold = TThresholdKind::Soft;
    choice.Rule = TThresholdRule::BayesShrink;
    choice.Shifts = 8;
    // Aligned is passed as true here too, but the expected text has no --aligned, since a
    // synthesis does not use it.
    const TCliRequest synthesis = WindowRequest("/data/ecg.txt", 4, 5, true, choice);
    EXPECT_EQ(CommandText(synthesis), "wavelet-cli synthesize --order 4 --level 5 --threshold soft --rule bayes "
                                      "--shifts 8 '/data/ecg.txt' -o '/data/ecg-rebuilt.txt'");

    // Kept levels the analysis does not have rebuild nothing and are left
    // out, so the copied command is never one the parser refuses.
    TDetailChoice levels;
    levels.Kept = TKeptDetails::Levels;
    // At level 3 entries 4 and 6 name levels that do not exist. WindowRequest drops them and
    // leaves `--keep 1`; handed to CommandText directly, such a choice would be refused.
    levels.KeptLevels = {true, false, false, true, false, true};
    EXPECT_EQ(CommandText(WindowRequest("/data/ecg.txt", 4, 3, false, levels)),
              "wavelet-cli synthesize --order 4 --level 3 --keep 1 '/data/ecg.txt' -o '/data/ecg-rebuilt.txt'");

    // What the window took from its input goes with either; a rate typed
    // over the time column's reads the same rows at that rate.
    TReadChoice read;
    read.Column = TColumnRef::ByName("MLII");
    read.TimeColumn = TColumnRef::ByName("time");
    EXPECT_EQ(CommandText(WindowRequest("/d/ecg.csv", 4, 3, false, std::nullopt, std::nullopt, read)),
              "wavelet-cli decompose --order 4 --level 3 --column 'MLII' --time-column 'time' '/d/ecg.csv'");
    // A rate and a time column may not stand together, so the typed rate of 100 replaces the time
    // column, while the signal's column stays.
    EXPECT_EQ(CommandText(WindowRequest("/d/ecg.csv", 4, 3, false, std::nullopt, 100.0, read)),
              "wavelet-cli decompose --order 4 --level 3 --rate 100 --column 'MLII' '/d/ecg.csv'");
    // For a synthesis the same input gives the opposite: no --rate is written, and the time column
    // stays.
    EXPECT_EQ(CommandText(WindowRequest("/d/ecg.csv", 4, 3, false, levels, 100.0, read)),
              "wavelet-cli synthesize --order 4 --level 3 --keep 1 --column 'MLII' --time-column 'time' '/d/ecg.csv' "
              "-o '/d/ecg-rebuilt.txt'");

    // The window's family goes with its analysis and its synthesis.
    EXPECT_EQ(CommandText(WindowRequest("/data/ecg.txt", TWaveletFamily::Coiflet, 2, 5, true, std::nullopt)),
              "wavelet-cli decompose --family coif --order 2 --level 5 --aligned '/data/ecg.txt'");
    // In this overload the family stands before the order, so the numbers are still order 8 and
    // level 3.
    EXPECT_EQ(CommandText(WindowRequest("/data/ecg.txt", TWaveletFamily::Symlet, 8, 3, false, levels)),
              "wavelet-cli synthesize --family sym --order 8 --level 3 --keep 1 '/data/ecg.txt' -o "
              "'/data/ecg-rebuilt.txt'");
    // So does its mode.
    EXPECT_EQ(CommandText(WindowRequest("/data/ecg.txt", TWaveletFamily::Symlet, TBoundaryMode::Reflect, 8, 3, true,
                                        std::nullopt)),
              "wavelet-cli decompose --family sym --order 8 --level 3 --mode reflect --aligned '/data/ecg.txt'");
    // Zero is written because it is not the default mode, while Daubechies, the default family,
    // leaves no word in the command.
    EXPECT_EQ(CommandText(
                  WindowRequest("/data/ecg.txt", TWaveletFamily::Daubechies, TBoundaryMode::Zero, 2, 3, false, levels)),
              "wavelet-cli synthesize --order 2 --level 3 --mode zero --keep 1 '/data/ecg.txt' -o "
              "'/data/ecg-rebuilt.txt'");
}

}  // namespace
