/*
 * Turns command lines, given as word lists that start with the command and leave out the program's
 * name, into requests and checks the result field by field, or checks the exact text of the
 * TUsageError thrown instead. The tests are mostly tables: a loop completes each row with the
 * command, the operand or an output, parses it once and compares. File names are mere words here,
 * since no test creates a file. Two tests reach past the parser, to the quoting its messages use
 * and to the threshold reader of the window's field. The tests share no state, so a row or a test
 * can be added without regard to order.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <optional>
#include <string>
#include <vector>

#include "command/CommandLine.h"
#include "workflow/Denoising.h"
#include "workflow/DetailChoiceText.h"

namespace {

// The quoting of names and values in messages: UTF-8 as it is; control bytes,
// bytes that are not UTF-8 and the backslash escaped.
TEST(CommandLine, MessagesQuoteBytesOnOneLine)
{
    // Malformed sequences are escaped byte by byte, each as \x and two lower-case hex digits,
    // while a well-formed U+FFFD passes through as it is. The limits are exact: \xed\xa0\x80 would
    // decode to U+D800, the first surrogate, and \xf4\x90\x80\x80 to 0x110000, one above the last
    // code point. In a new row, mind that a hex escape in a literal swallows every hex digit after
    // it; split the literal where one follows.
    const struct {
        std::string Text;
        const char* Shown;
    } cases[] = {
        {"plain.txt", "'plain.txt'"},
        {"сигнал \xef\xbf\xbd.txt", "'сигнал \xef\xbf\xbd.txt'"},
        {"r\xff.svg", "'r\\xff.svg'"},
        {"a\nb\tc\x7f", "'a\\x0ab\\x09c\\x7f'"},
        {"back\\slash", "'back\\\\slash'"},
        {"\xc3", "'\\xc3'"},                             // cut short
        {"\xc0\xaf", "'\\xc0\\xaf'"},                    // overlong '/'
        {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},           // a surrogate
        {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},  // above U+10FFFF
        {"\xf0\x9f\x8c\x8a", "'\xf0\x9f\x8c\x8a'"},      // U+1F30A
    };
    for (const auto& c : cases)
        EXPECT_EQ(MessageQuoted(c.Text), c.Shown) << c.Shown;
}

// PlotRebuilt tells whether the line held an option of the synthesis, not whether such an option
// changes anything. It has to be a flag of its own, because the choice's values cannot show
// whether they were typed or are defaults.
TEST(CommandLine, PlotDrawsTheRebuiltLineOnlyWhenASynthesisOptionAsks)
{
    // --aligned is an option of the plot itself, so it leaves the rebuilt line off. With no --size
    // the chart is 800 by 200.
    const TCliRequest plain = ParseCommandLine({"plot", "--aligned", "in.txt", "-o", "out.svg"});
    EXPECT_EQ(plain.Command, TCliCommand::Plot);
    EXPECT_TRUE(plain.Aligned);
    EXPECT_FALSE(plain.PlotRebuilt);
    EXPECT_EQ(plain.ChartWidth, 800);
    EXPECT_EQ(plain.ChartHeight, 200);

    // --keep none keeps no detail level and still counts as asking for the rebuilt line. The
    // capital X in 1200X300 separates width from height.
    const TCliRequest none =
        ParseCommandLine({"plot", "--keep", "none", "--size", "1200X300", "in.txt", "-o", "o.pdf"});
    EXPECT_TRUE(none.PlotRebuilt);
    EXPECT_EQ(none.Choice.Kept, TKeptDetails::None);
    EXPECT_EQ(none.ChartWidth, 1200);
    EXPECT_EQ(none.ChartHeight, 300);

    // A threshold without --keep asks for the rebuilt line too, and keeps all levels, so that
    // there are details to shrink.
    const TCliRequest soft = ParseCommandLine({"plot", "-t", "soft", "in.txt", "-o", "o.png"});
    EXPECT_TRUE(soft.PlotRebuilt);
    EXPECT_EQ(soft.Choice.Kept, TKeptDetails::All);
}

TEST(CommandLine, ThresholdDefaultsToEveryLevelAndTheUniversalRule)
{
    // The operand stands between the options here, and --shifts comes after the output: the place
    // of an option on the line does not matter.
    const TCliRequest soft =
        ParseCommandLine({"synthesize", "in.txt", "--threshold", "soft", "-o", "out.txt", "-s", "4"});
    EXPECT_EQ(soft.Choice.Kept, TKeptDetails::All);
    EXPECT_EQ(soft.Choice.Threshold, TThresholdKind::Soft);
    EXPECT_EQ(soft.Choice.Rule, TThresholdRule::Universal);
    EXPECT_EQ(soft.Choice.Shifts, 4);
    EXPECT_EQ(soft.Input, "in.txt");

    // A number after -r selects the rule Value and is stored beside it.
    const TCliRequest levels =
        ParseCommandLine({"synthesize", "-k", "1,3", "-t", "hard", "-r", "0.25", "in.txt", "-o", "o"});
    EXPECT_EQ(levels.Choice.Kept, TKeptDetails::Levels);
    // Index 0 stands for level 1, so "1,3" sets elements 0 and 2. The vector ends at the highest
    // level named and does not reach the depth of the analysis, so code that reads it must allow
    // for levels past its end.
    EXPECT_EQ(levels.Choice.KeptLevels, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(levels.Choice.Rule, TThresholdRule::Value);
    // 0.25 is a power of two and exact in a double, so plain equality is right here.
    EXPECT_EQ(levels.Choice.Value, 0.25);
}

// --family picks the filters and the range --order is checked against,
// wherever the two stand on the line; the message names the family's range.
TEST(CommandLine, FamilySetsTheOrdersRange)
{
    // The order can be judged only once the whole line is read: in "-n 11 --family sym" the family
    // comes later, yet the message names its range, and 9 passes after "coif" because a later "db"
    // replaces it. For db the message leaves out "with --family", even where the line says
    // --family db. In the refused rows Family and Order are fillers that nothing compares.
    const struct {
        std::vector<std::string> Options;
        TWaveletFamily Family;
        std::int32_t Order;
        const char* Why;  // empty: accepted
    } cases[] = {
        {{}, TWaveletFamily::Daubechies, 3, ""},
        {{"--family", "db", "-n", "10"}, TWaveletFamily::Daubechies, 10, ""},
        {{"--family=sym", "--order", "2"}, TWaveletFamily::Symlet, 2, ""},
        {{"--order", "10", "--family", "sym"}, TWaveletFamily::Symlet, 10, ""},
        {{"--family", "coif"}, TWaveletFamily::Coiflet, 3, ""},  // the default order is every family's
        {{"-n", "5", "--family", "coif"}, TWaveletFamily::Coiflet, 5, ""},
        {{"--family", "coif", "--family", "db", "-n", "9"}, TWaveletFamily::Daubechies, 9, ""},  // the last counts
        {{"--family", "sym", "-n", "1"}, {}, 0, "--order takes a whole number from 2 to 10 with --family sym, not '1'"},
        {{"-n", "11", "--family", "sym"},
         {},
         0,
         "--order takes a whole number from 2 to 10 with --family sym, not '11'"},
        {{"-n", "6", "--family", "coif"},
         {},
         0,
         "--order takes a whole number from 1 to 5 with --family coif, not '6'"},
        {{"--family", "coif", "-n", "x"},
         {},
         0,
         "--order takes a whole number from 1 to 5 with --family coif, not 'x'"},
        {{"--family", "db", "-n", "0"}, {}, 0, "--order takes a whole number from 1 to 10, not '0'"},
        {{"--family", "Sym"}, {}, 0, "--family takes db, sym or coif, not 'Sym'"},
        {{"--family", "haar"}, {}, 0, "--family takes db, sym or coif, not 'haar'"},
        {{"--family", ""}, {}, 0, "--family takes db, sym or coif, not ''"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words{"energy"};
        words.insert(words.end(), c.Options.begin(), c.Options.end());
        words.push_back("in.txt");
        // This reads the first character of Why, so an accepted row needs an empty string there,
        // not a null pointer.
        if (*c.Why == '\0') {
            const TCliRequest request = ParseCommandLine(words);
            EXPECT_EQ(request.Family, c.Family) << testing::PrintToString(c.Options);
            EXPECT_EQ(request.Order, c.Order) << testing::PrintToString(c.Options);
            continue;
        }
        // The text matters as well as the type, which EXPECT_THROW could not check. An exception
        // of another type is not caught here and fails the whole test, while ADD_FAILURE records
        // an accepted line and lets the remaining rows run.
        try {
            ParseCommandLine(words);
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.Options);
        } catch (const TUsageError& error) {
            // Both sides are char pointers, so the STREQ form is needed: EXPECT_EQ would compare
            // addresses. Tables whose Why is a std::string can use EXPECT_EQ.
            EXPECT_STREQ(error.what(), c.Why);
        }
    }
}

// --mode takes the nine words as they are written, on every command, the
// last one counting; any other word is told with the nine.
TEST(CommandLine, ModeTakesTheNineWords)
{
    // The list is part of the message, so its order and its "or" before the last word count as
    // much as the words themselves.
    const std::string nine = "periodization, symmetric, reflect, zero, constant, smooth, periodic, antisymmetric or "
                             "antireflect";
    // The words are matched whole and by case: "Symmetric", the short "sym", which is a word of
    // --family, and the spelling "periodisation" are all refused. An empty value and a missing one
    // give different messages. Why is a std::string because the rows build it around the list
    // above.
    const struct {
        std::vector<std::string> Options;
        TBoundaryMode Mode;
        std::string Why;  // empty: accepted
    } cases[] = {
        {{}, TBoundaryMode::Periodization, ""},
        {{"--mode", "periodization"}, TBoundaryMode::Periodization, ""},
        {{"--mode", "symmetric"}, TBoundaryMode::Symmetric, ""},
        {{"--mode=reflect"}, TBoundaryMode::Reflect, ""},
        {{"--mode", "zero"}, TBoundaryMode::Zero, ""},
        {{"--mode", "constant"}, TBoundaryMode::Constant, ""},
        {{"--mode", "smooth"}, TBoundaryMode::Smooth, ""},
        {{"--mode", "periodic"}, TBoundaryMode::Periodic, ""},
        {{"--mode", "antisymmetric"}, TBoundaryMode::Antisymmetric, ""},
        {{"--mode", "antireflect"}, TBoundaryMode::Antireflect, ""},
        {{"--mode", "zero", "--mode", "smooth"}, TBoundaryMode::Smooth, ""},
        {{"--mode", "Symmetric"}, {}, "--mode takes " + nine + ", not 'Symmetric'"},
        {{"--mode", "sym"}, {}, "--mode takes " + nine + ", not 'sym'"},
        {{"--mode", "periodisation"}, {}, "--mode takes " + nine + ", not 'periodisation'"},
        {{"--mode", ""}, {}, "--mode takes " + nine + ", not ''"},
        {{"--mode"}, {}, "--mode needs a value"},
    };
    // The loop variable is a std::string so that the comparisons with "synthesize" and "plot"
    // below compare text. As a const char* it would compare addresses.
    for (const std::string command : {"decompose", "synthesize", "energy", "components", "plot"}) {
        for (const auto& c : cases) {
            // The options last, so that a --mode without its value ends the line.
            std::vector<std::string> words{command, "in.txt"};
            // These two commands get an output file, while the other three are parsed without any
            // -o and must still be accepted. The pair goes in before the options, which keeps a
            // bare --mode at the end of the line.
            if (command == "synthesize" || command == "plot")
                words.insert(words.end(), {"-o", "out.png"});
            words.insert(words.end(), c.Options.begin(), c.Options.end());
            // The trace adds the full line to each failure below it, including the bare
            // "accepted".
            SCOPED_TRACE(testing::PrintToString(words));
            if (c.Why.empty()) {
                EXPECT_EQ(ParseCommandLine(words).Mode, c.Mode);
                continue;
            }
            try {
                ParseCommandLine(words);
                ADD_FAILURE() << "accepted";
            } catch (const TUsageError& error) {
                EXPECT_EQ(error.what(), c.Why);
            }
        }
    }
}

// --undecimated chooses which components are made: only components and a
// plot of components make any, and elsewhere the message says where it goes.
TEST(CommandLine, UndecimatedGoesWithTheComponents)
{
    // In the plot line --undecimated comes before --components, so whether the two fit can be
    // settled only after the last word.
    EXPECT_TRUE(ParseCommandLine({"components", "--undecimated", "in.txt"}).Undecimated);
    EXPECT_TRUE(ParseCommandLine({"plot", "--undecimated", "--components", "in.txt", "-o", "c.png"}).Undecimated);
    EXPECT_FALSE(ParseCommandLine({"components", "in.txt"}).Undecimated);
    // A plot without --components gets a message of its own that shows the line to type, while the
    // other commands are told where the option belongs. An option without a value that is given
    // one is quoted back whole, with its "=yes".
    const struct {
        std::vector<std::string> Words;
        const char* Why;
    } refused[] = {
        {{"decompose", "--undecimated", "in.txt"}, "--undecimated goes with components, or with plot --components"},
        {{"energy", "--undecimated", "in.txt"}, "--undecimated goes with components, or with plot --components"},
        {{"synthesize", "--undecimated", "in.txt", "-o", "o.txt"},
         "--undecimated goes with components, or with plot --components"},
        {{"plot", "--undecimated", "in.txt", "-o", "c.png"},
         "--undecimated goes with --components: plot --components --undecimated"},
        {{"components", "--undecimated=yes", "in.txt"}, "--undecimated takes no value, not '--undecimated=yes'"},
    };
    for (const auto& c : refused) {
        try {
            ParseCommandLine(c.Words);
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.Words);
        } catch (const TUsageError& error) {
            EXPECT_STREQ(error.what(), c.Why);
        }
    }
}

// kAllShifts is what the word "all" leaves in the same field that otherwise holds a count. Code
// that uses Shifts has to test for it before treating the field as a number.
TEST(CommandLine, ShiftsTakeACountOrAll)
{
    const struct {
        std::vector<std::string> Words;
        std::int32_t Shifts;
    } cases[] = {
        {{"synthesize", "--shifts", "all", "in.txt", "-o", "o"}, kAllShifts},
        {{"synthesize", "-s", "all", "-s", "3", "in.txt", "-o", "o"}, 3},  // the last counts
        {{"synthesize", "-s", "3", "--shifts=all", "in.txt", "-o", "o"}, kAllShifts},
        {{"plot", "--shifts", "all", "in.txt", "-o", "o.png"}, kAllShifts},
    };
    for (const auto& c : cases) {
        const TCliRequest request = ParseCommandLine(c.Words);
        // The two words in the label exist in each row, as the shortest has five. A new row must
        // keep at least four.
        EXPECT_EQ(request.Choice.Shifts, c.Shifts) << c.Words[2] << ' ' << c.Words[3];
        // Shifts alone ask a plot for the rebuilt line.
        EXPECT_EQ(request.PlotRebuilt, request.Command == TCliCommand::Plot);
    }
    // The word is matched exactly, by case and without trimming: "all " with a blank is refused,
    // although --rule accepts " 2.5e-3 " with blanks around it. Counts start at 1, so 0 and -1
    // fail too.
    for (const char* word : {"ALL", "al", "all ", "0", "-1", "every"})
        EXPECT_THROW(ParseCommandLine({"synthesize", "--shifts", word, "in.txt", "-o", "o"}), TUsageError) << word;
}

// A value the window's Details field takes is a value --rule takes, and the
// other way round: a command copied from the window never fails on it.
TEST(CommandLine, RuleValueReadsAsTheWindowsFieldDoes)
{
    // The list does not say which texts are valid. ParseThresholdValue decides that for each one,
    // and the test fails when the command line disagrees, so a text can be added without knowing
    // its outcome.
    for (const char* text : {" 2.5e-3 ", "+1", "0.05", "", "0", "-1", "0,5", "1e999", "nan", "inf", "5 x", "++1"}) {
        // The rest of the line is valid and gives a threshold, so a refusal can come only from the
        // text after -r. Without -t, a complaint about the missing threshold could satisfy
        // EXPECT_THROW whatever the text was.
        const auto parse = [text] {
            return ParseCommandLine({"synthesize", "-t", "soft", "-r", text, "a.txt", "-o", "b"});
        };
        if (const std::optional<double> value = ParseThresholdValue(text)) {
            // The comparison is exact: both ways of reading must round the text to the same
            // double.
            EXPECT_EQ(parse().Choice.Value, *value) << '"' << text << '"';
        } else {
            EXPECT_THROW(parse(), TUsageError) << '"' << text << '"';
        }
    }
}

// The rules and the options that go with them, as a synthesis, a plot and a
// decompose read them: a rule of its own shrinkage turns the denoiser on and
// keeps every level unless --keep says otherwise, as --threshold does.
TEST(CommandLine, RulesAndTheirOptionsMakeTheChoice)
{
    using enum TThresholdRule;
    const auto off = TThresholdKind::Off;
    const auto hard = TThresholdKind::Hard;
    const auto soft = TThresholdKind::Soft;
    const auto sym = TWaveletFamily::Symlet;
    // The columns after Kept hold defaults where a row gives no such option: a rate of 0.05 and
    // the wavelet sym 8, even under rules that have no use for them. The {} for Noise is the
    // enumerator with value zero, which is also what "--noise finest" gives. In the row with three
    // --rule words the last one counts, and the minimax between them does not clash with
    // --wiener-wavelet, because the options are checked against each other after the whole line is
    // read.
    const struct {
        std::vector<std::string> Words;
        TThresholdRule Rule;
        TThresholdKind Threshold;
        TKeptDetails Kept;
        TNoiseEstimate Noise;
        double FdrQ;
        TWaveletFamily WienerFamily;
        std::int32_t WienerOrder;
    } cases[] = {
        {{"synthesize", "-t", "hard", "--rule", "minimax"}, Minimax, hard, TKeptDetails::All, {}, 0.05, sym, 8},
        {{"synthesize", "-t", "soft", "-r", "sure", "--noise", "each"},
         Sure,
         soft,
         TKeptDetails::All,
         TNoiseEstimate::EachLevel,
         0.05,
         sym,
         8},
        {{"synthesize", "-t", "hard", "-r", "fdr", "--fdr-q", " 1e-1 "}, Fdr, hard, TKeptDetails::All, {}, 0.1, sym, 8},
        {{"synthesize", "--rule", "neighcoeff"}, NeighCoeff, off, TKeptDetails::All, {}, 0.05, sym, 8},
        {{"synthesize", "--rule", "blockjs", "--noise", "finest"}, BlockJs, off, TKeptDetails::All, {}, 0.05, sym, 8},
        {{"synthesize", "--keep", "none", "--rule", "ebayes"},
         EmpiricalBayes,
         off,
         TKeptDetails::None,
         {},
         0.05,
         sym,
         8},
        {{"synthesize", "in.txt", "--rule", "wiener", "--wiener-wavelet", "db", "4", "--rule", "minimax", "--rule",
          "wiener"},
         Wiener,
         off,
         TKeptDetails::All,
         {},
         0.05,
         TWaveletFamily::Daubechies,
         4},
        // The order is the word after the family, wherever the operand stands.
        {{"synthesize", "--wiener-wavelet=coif", "5", "in.txt", "--rule", "wiener", "--noise", "each"},
         Wiener,
         off,
         TKeptDetails::All,
         TNoiseEstimate::EachLevel,
         0.05,
         TWaveletFamily::Coiflet,
         5},
        {{"plot", "--rule", "blockjs"}, BlockJs, off, TKeptDetails::All, {}, 0.05, sym, 8},
        {{"decompose", "-t", "soft"}, Universal, soft, TKeptDetails::All, {}, 0.05, sym, 8},
        {{"decompose", "--rule", "ebayes", "--keep", "2", "--noise", "each"},
         EmpiricalBayes,
         off,
         TKeptDetails::Levels,
         TNoiseEstimate::EachLevel,
         0.05,
         sym,
         8},
        {{"decompose", "--keep", "none", "-t", "hard", "--rule", "fdr", "--fdr-q", "0.2"},
         Fdr,
         hard,
         TKeptDetails::None,
         {},
         0.2,
         sym,
         8},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.Words;
        // Rows that test the operand's place contain in.txt already; the others get it at the end.
        // Each line thus has it once.
        if (std::find(words.begin(), words.end(), "in.txt") == words.end())
            words.push_back("in.txt");
        words.insert(words.end(), {"-o", "out.png"});
        SCOPED_TRACE(testing::PrintToString(words));
        const TCliRequest request = ParseCommandLine(words);
        EXPECT_EQ(request.Input, "in.txt");
        EXPECT_EQ(request.Choice.Rule, c.Rule);
        EXPECT_EQ(request.Choice.Threshold, c.Threshold);
        EXPECT_EQ(request.Choice.Kept, c.Kept);
        EXPECT_EQ(request.Choice.Noise, c.Noise);
        // " 1e-1 " and the literal 0.1 round to the same double, so equality holds without a
        // tolerance.
        EXPECT_EQ(request.Choice.FdrQ, c.FdrQ);
        EXPECT_EQ(request.Choice.WienerFamily, c.WienerFamily);
        EXPECT_EQ(request.Choice.WienerOrder, c.WienerOrder);
        // Both flags are checked in both directions: each must be set for its one command and
        // clear for the other two. This works because every row holds at least one option of the
        // choice.
        EXPECT_EQ(request.PlotRebuilt, request.Command == TCliCommand::Plot);
        EXPECT_EQ(request.DetailsAfterRule, request.Command == TCliCommand::Decompose);
    }
    // Without an option of the choice, decompose writes the analysis as it is.
    EXPECT_FALSE(ParseCommandLine({"decompose", "--aligned", "in.txt"}).DetailsAfterRule);
}

// Each refusal names the option, the value and what it takes or goes with.
TEST(CommandLine, RuleOptionsThatDoNotGoTogetherAreRefused)
{
    const std::string own = "neighcoeff, blockjs, ebayes or wiener";
    // A misspelt rule is reported as an unknown value, not as lacking --threshold: "NeighCoeff"
    // gets the list of rules. For --wiener-wavelet the family is checked before the order, so
    // "sym8" is quoted alone although in.txt follows it as the second word, while a bad order is
    // quoted together with its family, as in 'sym 1'.
    const struct {
        std::vector<std::string> Words;
        std::string Why;
    } cases[] = {
        {{"synthesize", "-t", "hard", "--rule", "neighcoeff"},
         "--threshold does not go with --rule neighcoeff, which shrinks the details its own way"},
        {{"plot", "--rule", "wiener", "--threshold", "soft"},
         "--threshold does not go with --rule wiener, which shrinks the details its own way"},
        {{"decompose", "--rule", "ebayes", "-t", "hard"},
         "--threshold does not go with --rule ebayes, which shrinks the details its own way"},
        {{"synthesize", "--rule", "sure"}, "--rule goes with --threshold"},
        {{"synthesize", "--rule", "NeighCoeff"},
         "--rule takes universal, bayes, minimax, sure, fdr, neighcoeff, blockjs, ebayes, wiener or a positive "
         "number, not 'NeighCoeff'"},
        {{"synthesize", "--noise", "each"}, "--noise goes with --threshold or with --rule " + own},
        {{"synthesize", "-t", "hard", "-r", "0.5", "--noise", "each"},
         "--noise goes with a rule that estimates the noise, not with a value: --rule '0.5'"},
        {{"synthesize", "-t", "hard", "--noise", "all"}, "--noise takes finest or each, not 'all'"},
        {{"synthesize", "-t", "hard", "--fdr-q", "0.1"}, "--fdr-q goes with --rule fdr"},
        {{"synthesize", "-t", "hard", "-r", "sure", "--fdr-q", "0.1"},
         "--fdr-q goes with --rule fdr, not with --rule 'sure'"},
        {{"synthesize", "-r", "fdr", "--fdr-q", "0.1"}, "--rule goes with --threshold"},
        {{"synthesize", "--rule", "ebayes", "--wiener-wavelet", "sym", "4"},
         "--wiener-wavelet goes with --rule wiener, not with --rule 'ebayes'"},
        {{"synthesize", "--rule", "wiener", "--wiener-wavelet", "haar", "2"},
         "--wiener-wavelet takes a family, db, sym or coif, and an order, such as sym 8, not 'haar'"},
        {{"synthesize", "--rule", "wiener", "--wiener-wavelet", "sym", "1"},
         "--wiener-wavelet takes an order from 2 to 10 with sym, not 'sym 1'"},
        {{"synthesize", "--rule", "wiener", "--wiener-wavelet", "coif", "6"},
         "--wiener-wavelet takes an order from 1 to 5 with coif, not 'coif 6'"},
        {{"synthesize", "--rule", "wiener", "--wiener-wavelet", "sym8"},
         "--wiener-wavelet takes a family, db, sym or coif, and an order, such as sym 8, not 'sym8'"},
        {{"decompose", "-t", "hard", "--shifts", "4"},
         "--shifts goes with synthesize or plot: decompose writes one analysis, of the signal unshifted"},
        {{"decompose", "--rule", "wiener", "--wiener-wavelet", "db", "4"},
         "--wiener-wavelet goes with synthesize or plot: decompose's --rule wiener works in the analysis' own wavelet"},
        {{"decompose", "--keep", "1"},
         "--keep goes with decompose only beside --threshold or --rule " + own + ", whose details it chooses"},
        {{"decompose", "--rule", "bayes"}, "--rule goes with --threshold"},
        {{"energy", "--noise", "each", "-t", "hard"}, "--noise goes with synthesize, plot or decompose"},
        {{"components", "--keep", "all"}, "--keep goes with synthesize or plot, or with decompose beside a rule"},
        {{"energy", "--shifts", "2"}, "--shifts goes with synthesize or plot"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = c.Words;
        // The operand and output come last, so an option at the end of a row that still wants a
        // word will take in.txt. Rows about a missing word therefore have a table of their own
        // below.
        words.insert(words.end(), {"in.txt", "-o", "out.png"});
        try {
            ParseCommandLine(words);
            ADD_FAILURE() << "accepted " << testing::PrintToString(words);
        } catch (const TUsageError& error) {
            EXPECT_EQ(error.what(), c.Why);
        }
    }
    // The false discovery rate, read as a threshold value is, below 1.
    for (const char* q : {"1", "0", "-0.1", "nan", "inf", "0,1", ""}) {
        // Both ends are excluded, so 1 and 0 fail like the texts that are no number, and all get
        // the same message.
        try {
            ParseCommandLine({"synthesize", "-t", "hard", "-r", "fdr", "--fdr-q", q, "in.txt", "-o", "o"});
            ADD_FAILURE() << "accepted " << q;
        } catch (const TUsageError& error) {
            // The std::string around q is needed, as two char pointers cannot be joined with +.
            EXPECT_EQ(error.what(), "--fdr-q takes a false discovery rate between 0 and 1, such as 0.05, not '" +
                                        std::string(q) + "'");
        }
    }
    // The second word of --wiener-wavelet is the order however it looks, and
    // a line that ends after the family lacks it.
    const struct {
        // In the first row -o is taken as the order, so the message quotes 'sym -o' and says
        // nothing of the output. The operand stands before the option in both rows, so it cannot
        // be taken for the order.
        std::vector<std::string> Words;
        const char* Why;
    } wordsAfter[] = {
        {{"synthesize", "--rule", "wiener", "in.txt", "--wiener-wavelet", "sym", "-o", "o"},
         "--wiener-wavelet takes an order from 2 to 10 with sym, not 'sym -o'"},
        {{"synthesize", "--rule", "wiener", "in.txt", "-o", "o", "--wiener-wavelet", "db"},
         "--wiener-wavelet takes two words, a family and an order, such as sym 8: the order is missing"},
    };
    for (const auto& c : wordsAfter) {
        try {
            ParseCommandLine(c.Words);
            ADD_FAILURE() << "accepted " << testing::PrintToString(c.Words);
        } catch (const TUsageError& error) {
            EXPECT_STREQ(error.what(), c.Why);
        }
    }
}

// Every command reads its input with the choice; a word of digits is a
// column's number, any other a name; the channel is a number or the mix.
TEST(CommandLine, ColumnsAndChannelsGoWithEveryCommand)
{
    for (const char* command : {"decompose", "synthesize", "energy", "components", "plot"}) {
        // One --column stands before the operand and one after the output, so the last counts
        // across the whole line. --time-column=1 shows the joined form.
        const TCliRequest request = ParseCommandLine(
            {command, "--column", "MLII", "--time-column=1", "in.csv", "-o", "x.png", "--column", "V5"});
        EXPECT_EQ(request.Read.Column, TColumnRef::ByName("V5")) << command;  // the last one counts
        EXPECT_EQ(request.Read.TimeColumn, TColumnRef::ByNumber(1)) << command;
        EXPECT_FALSE(request.Read.Channel);
        EXPECT_EQ(ParseCommandLine({command, "--channel", "mix", "in.wav", "-o", "x.png"}).Read.Channel,
                  kMixedChannels);
    }
    // A number has to be plain digits and at least 1: "0" becomes a name because columns count
    // from 1, and so does "+2" because of its sign. "-t" is taken as the value although it is also
    // an option, since the word after --column belongs to it whatever it looks like.
    const struct {
        const char* Word;
        TColumnRef Column;
    } columns[] = {{"12", TColumnRef::ByNumber(12)},
                   {"0", TColumnRef::ByName("0")},
                   {"+2", TColumnRef::ByName("+2")},
                   {"-t", TColumnRef::ByName("-t")},
                   {"time (s)", TColumnRef::ByName("time (s)")}};
    for (const auto& c : columns)
        EXPECT_EQ(ParseCommandLine({"energy", "--column", c.Word, "in.csv"}).Read.Column, c.Column) << c.Word;
    // Unlike a column, a channel has no names to fall back on, so "+2" is read as the number 2.
    EXPECT_EQ(ParseCommandLine({"energy", "--channel", "+2", "in.wav"}).Read.Channel, 2);

    // Words that can be neither a number from 1 nor "mix" are refused for a channel, where a
    // column would take them as names; for a column only the empty word is. The last two rows hold
    // values that are fine alone and clash as a pair.
    const struct {
        std::vector<std::string> Words;
        const char* Message;
    } refused[] = {
        {{"--column", ""}, "--column takes a column's name or its number from 1, not ''"},
        {{"--time-column", ""}, "--time-column takes a column's name or its number from 1, not ''"},
        {{"--channel", "0"}, "--channel takes a channel's number from 1 or mix, not '0'"},
        {{"--channel", "left"}, "--channel takes a channel's number from 1 or mix, not 'left'"},
        {{"--channel", "-1"}, "--channel takes a channel's number from 1 or mix, not '-1'"},
        {{"--time-column", "time", "--rate", "360"},
         "--rate and --time-column do not go together: the time column gives the rate; leave out --time-column to "
         "give another"},
        {{"--channel", "2", "--column", "1"},
         "--channel chooses from an audio file, --column and --time-column from a table: not both"},
    };
    for (const auto& c : refused) {
        std::vector<std::string> words{"energy"};
        words.insert(words.end(), c.Words.begin(), c.Words.end());
        words.push_back("in.csv");
        try {
            ParseCommandLine(words);
            // The label is the message that was expected, which tells the rows apart when a line
            // is wrongly accepted.
            ADD_FAILURE() << c.Message;
        } catch (const TUsageError& usage) {
            EXPECT_STREQ(usage.what(), c.Message);
        }
    }
}

}  // namespace
