// The one check of a request that the parser and CommandText share: which
// rule is told, and how the value is named, a typed word or the value itself.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "command/RequestCheck.h"

namespace {

// One row of the table test: Make bends a request that would pass, and Problem is the whole text
// expected back. A row that breaks two rules at once pins their order, since only the first broken
// rule is told.
struct TCheckCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores, or GoogleTest refuses to register it.
    const char* Name;
    // Gets both halves of a request: the values, and the words they were typed as. A row that
    // leaves the words alone stands for a request built in code, whose refusal shows the value
    // itself.
    std::function<void(TCliRequest&, TRequestWords&)> Make;  // from a usable decompose of in.txt
    // Empty when the request must be accepted. Otherwise the text is compared in full, so
    // rewording a message means changing its row here.
    std::optional<std::string> Problem;
};

// Words of a command line that carry no option yet. CommandLine alone changes the wording of a
// missing output: the hint to use -o replaces the remark that the request has no output.
TRequestWords Typed()
{
    TRequestWords words;
    words.CommandLine = true;
    return words;
}

// Turns the starting decompose into a plot that passes. Rows call it first and then spoil one
// part, because it overwrites the output name.
void Plot(TCliRequest& request)
{
    request.Command = TCliCommand::Plot;
    request.Output = "c.png";
}

// The same for a synthesize. Its choice of details counts without further flags, while a plot's
// choice is looked at once PlotRebuilt is set.
void Synthesis(TCliRequest& request)
{
    request.Command = TCliCommand::Synthesize;
    request.Output = "out.txt";
}

// Shared by the table and the direct check of ChartSizeProblem below. It has to stay above kCases,
// since objects of one source file are initialized in the order they are written and the table
// joins a value onto this string.
const std::string kSizeWords = "--size takes WIDTHxHEIGHT in pixels, each from 50 to 10000, not ";

// clang-format off
const TCheckCase kCases[] = {
    {"Usable", [](TCliRequest&, TRequestWords&) {}, std::nullopt},
    {"HelpWhateverElse", [](TCliRequest& r, TRequestWords&) { r.Command = TCliCommand::Help; r.Level = 0; }, std::nullopt},
    {"NoFamily", [](TCliRequest& r, TRequestWords&) { r.Family = static_cast<TWaveletFamily>(3); r.Level = 0; },
     "--family takes db, sym or coif; the request's family is none of them"},
    {"OrderOfFamily", [](TCliRequest& r, TRequestWords&) { r.Family = TWaveletFamily::Symlet; r.Order = 1; },
     "--order takes a whole number from 2 to 10 with --family sym, not '1'"},
    {"OrderAsTyped", [](TCliRequest& r, TRequestWords& w) { r.Order = 11; w.Order = "011"; },
     "--order takes a whole number from 1 to 10, not '011'"},
    {"LevelBeforePicture", [](TCliRequest& r, TRequestWords&) { Plot(r); r.Output = "c.jpg"; r.Level = 10; },
     "--level takes a whole number from 1 to 9, not '10'"},
    {"PlotOutputInCode", [](TCliRequest& r, TRequestWords&) { Plot(r); r.Output.reset(); },
     "plot writes a file: the request has no output"},
    {"PlotOutputTyped", [](TCliRequest& r, TRequestWords& w) { Plot(r); r.Output.reset(); w = Typed(); },
     "plot draws a picture: give its file with -o"},
    {"SizeInCode", [](TCliRequest& r, TRequestWords&) { Plot(r); r.ChartWidth = 49; },
     "--size takes sides from 50 to 10000, not 49x200"},
    {"SizeTyped", [](TCliRequest& r, TRequestWords& w) { Plot(r); r.ChartHeight = 10001; w.Size = "800x10001"; },
     kSizeWords + "'800x10001'"},
    {"SizeUnusedWithoutPlot", [](TCliRequest& r, TRequestWords&) { r.ChartWidth = 0; }, std::nullopt},
    {"PictureBeforeKeptLevels", [](TCliRequest& r, TRequestWords&) {
         // Two rules are broken here: the .jpg name, and level 4 kept where the levels end at 3.
         // PlotRebuilt makes the kept levels count, so the row proves that the picture's name is
         // told first.
         Plot(r); r.Output = "c.jpg"; r.PlotRebuilt = true;
         // Entry i of KeptLevels stands for level i + 1, so the one true entry, at index 3, is
         // level 4.
         r.Choice.Kept = TKeptDetails::Levels; r.Choice.KeptLevels = {false, false, false, true}; },
     "-o takes a picture name ending in .png, .svg or .pdf with plot, not 'c.jpg'"},
    {"PicturePixels", [](TCliRequest& r, TRequestWords&) { Plot(r); r.ChartWidth = r.ChartHeight = 10000; r.Level = 1; },
     "--size 10000x10000 at --level 1 makes a picture of 10000x30000 pixels (3 charts), more than the 200 megapixels "
     "a picture may have"},
    // A count of 0 is all shifts in a request, but typed it is a count.
    {"AllShifts", [](TCliRequest& r, TRequestWords&) { Synthesis(r); r.Choice.Shifts = kAllShifts; }, std::nullopt},
    {"AllShiftsTyped", [](TCliRequest& r, TRequestWords& w) { Synthesis(r); r.Choice.Shifts = kAllShifts; w.Shifts = "all"; },
     std::nullopt},
    {"ZeroShiftsTyped", [](TCliRequest& r, TRequestWords& w) { Synthesis(r); r.Choice.Shifts = 0; w.Shifts = "0"; },
     "--shifts takes a whole number from 1 to 256 or all, not '0'"},
    {"ShiftsUnusedWithoutRebuilding", [](TCliRequest& r, TRequestWords&) { Plot(r); r.Choice.Shifts = -1; }, std::nullopt},
    {"KeptLevelInCode", [](TCliRequest& r, TRequestWords&) {
         // Levels 1 and 4 are marked, and the message writes the whole list back as '1,4', not
         // just the 4 that is out of range.
         Synthesis(r); r.Choice.Kept = TKeptDetails::Levels; r.Choice.KeptLevels = {true, false, false, true}; },
     "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '1,4'"},
    {"KeptLevelsPastTheLevelUnkept", [](TCliRequest& r, TRequestWords&) {
         // The list has four entries for three levels, yet passes: the length does not matter,
         // only whether an entry past the level is true.
         Synthesis(r); r.Choice.Kept = TKeptDetails::Levels; r.Choice.KeptLevels = {true, false, false, false}; },
     std::nullopt},
    {"KeptLevelTyped", [](TCliRequest& r, TRequestWords& w) {
         // No level is marked by this row; the refusal quotes the typed word as it stands, double
         // comma included.
         Synthesis(r); r.Choice.Kept = TKeptDetails::Levels; w.KeptLevels = "2,,3"; },
     "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '2,,3'"},
    {"KeptLevelsOfAnotherChoice", [](TCliRequest& r, TRequestWords&) {
         // Level 4 is marked, but Kept is All, so the list is not consulted.
         Synthesis(r); r.Choice.Kept = TKeptDetails::All; r.Choice.KeptLevels = {false, false, false, true}; },
     std::nullopt},
    // Kept levels are told before a missing output.
    {"KeptLevelBeforeOutput", [](TCliRequest& r, TRequestWords& w) {
         // Typed() replaces the whole struct, so KeptLevels has to be set after it or the word
         // would be lost.
         Synthesis(r); r.Output.reset(); r.Choice.Kept = TKeptDetails::Levels; w = Typed(); w.KeptLevels = "4"; },
     "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '4'"},
    {"SynthesisOutputInCode", [](TCliRequest& r, TRequestWords&) { Synthesis(r); r.Output.reset(); },
     "synthesize writes a file: the request has no output"},
    {"SynthesisOutputTyped", [](TCliRequest& r, TRequestWords& w) { Synthesis(r); r.Output.reset(); w = Typed(); },
     "synthesize writes a signal file: give it with -o"},
    {"RuleValueInCode", [](TCliRequest& r, TRequestWords&) {
         // The kind is set so that the rule's value is used; the row after this one drops it and
         // the same -0.5 passes.
         Synthesis(r); r.Choice.Threshold = TThresholdKind::Soft; r.Choice.Rule = TThresholdRule::Value;
         r.Choice.Value = -0.5; },
     "--rule takes a positive number, not -0.5"},
    {"RuleValueUnusedWithoutThreshold", [](TCliRequest& r, TRequestWords&) {
         // With no threshold kind, a rule given as a plain value is not applied, and its value
         // goes unchecked.
         Synthesis(r); r.Choice.Rule = TThresholdRule::Value; r.Choice.Value = -0.5; },
     std::nullopt},
    // The rules' own values, where the choice uses them.
    {"FdrQInCode", [](TCliRequest& r, TRequestWords&) {
         // The ends of the range are excluded: a rate of exactly 1 is refused.
         Synthesis(r); r.Choice.Threshold = TThresholdKind::Hard; r.Choice.Rule = TThresholdRule::Fdr; r.Choice.FdrQ = 1; },
     "--fdr-q takes a false discovery rate between 0 and 1, such as 0.05, not 1"},
    {"FdrQUnusedBesideAnotherRule", [](TCliRequest& r, TRequestWords&) {
         // A rate of 0 would be refused under Fdr, but Sure does not read it.
         Synthesis(r); r.Choice.Threshold = TThresholdKind::Hard; r.Choice.Rule = TThresholdRule::Sure; r.Choice.FdrQ = 0; },
     std::nullopt},
    {"FdrQOfADecompose", [](TCliRequest& r, TRequestWords&) {
         // DetailsAfterRule is what makes a decompose apply the choice, and with it the checks of
         // the rule's values. The command is already Decompose from the test body.
         r.DetailsAfterRule = true; r.Choice.Threshold = TThresholdKind::Soft; r.Choice.Rule = TThresholdRule::Fdr;
         r.Choice.FdrQ = -0.5; },
     "--fdr-q takes a false discovery rate between 0 and 1, such as 0.05, not -0.5"},
    {"WienerOrderInCode", [](TCliRequest& r, TRequestWords&) {
         // Wiener shrinks in its own way, so it is in use with no threshold kind set. The family
         // is left alone and shows up in the message as sym, whose orders start at 2.
         Synthesis(r); r.Choice.Rule = TThresholdRule::Wiener; r.Choice.WienerOrder = 11; },
     "--wiener-wavelet takes an order from 2 to 10 with sym, not 'sym 11'"},
    {"WienerFamilyInCode", [](TCliRequest& r, TRequestWords&) {
         // The cast makes a family outside the three named ones, as a caller in code could. There
         // is no word or name to quote, so the message says that it is none of them.
         Synthesis(r); r.Choice.Rule = TThresholdRule::Wiener; r.Choice.WienerFamily = static_cast<TWaveletFamily>(3); },
     "--wiener-wavelet takes db, sym or coif; the request's family is none of them"},
    {"RuleThatIsNone", [](TCliRequest& r, TRequestWords&) {
         // A number that matches no rule. The threshold kind is set so that the rule takes part in
         // the request.
         Synthesis(r); r.Choice.Threshold = TThresholdKind::Hard; r.Choice.Rule = static_cast<TThresholdRule>(10); },
     "--rule takes universal, bayes, minimax, sure, fdr, neighcoeff, blockjs, ebayes, wiener or a positive number; "
     "the request's rule is none of them"},
    // A decompose works in the analysis' own wavelet.
    {"WienerWaveletUnusedByDecompose", [](TCliRequest& r, TRequestWords&) {
         // The order 0 would be out of range for a synthesize; here it is not looked at.
         r.DetailsAfterRule = true; r.Choice.Rule = TThresholdRule::Wiener; r.Choice.WienerOrder = 0; },
     std::nullopt},
    {"ShiftsUnusedByDecompose", [](TCliRequest& r, TRequestWords&) {
         // The kind alone is enough of a rule for a decompose to go ahead, and -1 shifts are then
         // ignored.
         r.DetailsAfterRule = true; r.Choice.Threshold = TThresholdKind::Hard; r.Choice.Shifts = -1; },
     std::nullopt},
    {"DecomposeKeptLevelAfterRule", [](TCliRequest& r, TRequestWords&) {
         // BlockJs brings its own shrinkage, so the request does apply a rule without a kind. That
         // leaves the kept level 4 as the fault to tell.
         r.DetailsAfterRule = true; r.Choice.Rule = TThresholdRule::BlockJs; r.Choice.Kept = TKeptDetails::Levels;
         r.Choice.KeptLevels = {false, false, false, true}; },
     "--keep takes none, all or a list of levels from 1 to 3 (the --level), not '4'"},
    {"DecomposeAfterNoRule", [](TCliRequest& r, TRequestWords&) {
         // Keeping all details does not count as applying a rule, so the decompose is refused
         // although Kept is set.
         r.DetailsAfterRule = true; r.Choice.Kept = TKeptDetails::All; },
     "decompose writes the details after a rule, and the request applies none: give it a threshold kind or a rule of "
     "its own shrinkage"},
    // The kind beside a rule of its own shrinkage is unused in code, refused typed.
    {"KindBesideOwnShrinkageInCode", [](TCliRequest& r, TRequestWords&) {
         // Same values as in the next row, but with no words: the spare kind is passed over in
         // silence.
         Synthesis(r); r.Choice.Threshold = TThresholdKind::Soft; r.Choice.Rule = TThresholdRule::NeighCoeff; },
     std::nullopt},
    {"KindBesideOwnShrinkageTyped", [](TCliRequest& r, TRequestWords& w) {
         // The values alone would pass; it is the two words below that turn the pair into a
         // refusal.
         Synthesis(r); r.Choice.Threshold = TThresholdKind::Soft; r.Choice.Rule = TThresholdRule::NeighCoeff;
         w.Threshold = "soft"; w.Rule = "neighcoeff"; },
     "--threshold does not go with --rule neighcoeff, which shrinks the details its own way"},
    // The options that go together are told after the rest, as the last check of a line.
    {"CompanionsAfterTheRate", [](TCliRequest& r, TRequestWords& w) {
         // The noise word is typed with no threshold or rule beside it, and the rate is too high.
         // The rate has to win. No rate word is given, so the number is printed unquoted as 1e+13.
         Plot(r); r.PlotRebuilt = true; r.Rate = 1e13; w.Noise = "each"; },
     "--rate takes a number of samples a second from 1e-12 to 1e12 (Hz), not 1e+13"},
    {"RateInCode", [](TCliRequest& r, TRequestWords&) { r.Rate = 1e13; },
     "--rate takes a number of samples a second from 1e-12 to 1e12 (Hz), not 1e+13"},
    {"RateTyped", [](TCliRequest& r, TRequestWords& w) { r.Rate = 1e13; w.Rate = "10e12"; },
     "--rate takes a number of samples a second from 1e-12 to 1e12 (Hz), not '10e12'"},
    {"RateUnusedBySynthesis", [](TCliRequest& r, TRequestWords&) { Synthesis(r); r.Rate = 0; }, std::nullopt},
    {"ColumnNamedByDigits", [](TCliRequest& r, TRequestWords&) { r.Read.Column = TColumnRef::ByName("007"); },
     "--column takes a name that does not read as a number: '007' chooses column 007 by its number"},
    {"ColumnNamedNothing", [](TCliRequest& r, TRequestWords&) { r.Read.TimeColumn = TColumnRef::ByName(""); },
     "--time-column takes a column's name or its number from 1, not ''"},
    {"ColumnTypedEmpty", [](TCliRequest& r, TRequestWords& w) { r.Read.Column = TColumnRef::ByName(""); w.Column = ""; },
     "--column takes a column's name or its number from 1, not ''"},
    {"ColumnNamedZero", [](TCliRequest& r, TRequestWords&) { r.Read.Column = TColumnRef::ByName("0"); }, std::nullopt},
    {"ChannelInCode", [](TCliRequest& r, TRequestWords&) { r.Read.Channel = -2; },
     "--channel takes a channel's number from 1 or mix, not '-2'"},
    {"ChannelTypedZero", [](TCliRequest& r, TRequestWords& w) { r.Read.Channel = 0; w.Channel = "0"; },
     "--channel takes a channel's number from 1 or mix, not '0'"},
    {"ChannelsMixed", [](TCliRequest& r, TRequestWords& w) { r.Read.Channel = kMixedChannels; w.Channel = "mix"; },
     std::nullopt},
    {"RateBesideATimeColumn", [](TCliRequest& r, TRequestWords&) { r.Rate = 360; r.Read.TimeColumn = TColumnRef::ByNumber(1); },
     "--rate and --time-column do not go together: the time column gives the rate; leave out --time-column to give "
     "another"},
    {"TimeColumnOfASynthesisWithoutRate", [](TCliRequest& r, TRequestWords&) {
         // A rate beside a time column is refused for a decompose, as in the row above; a
         // synthesize uses neither, so the pair passes.
         Synthesis(r); r.Rate = 360; r.Read.TimeColumn = TColumnRef::ByNumber(1); }, std::nullopt},
    {"ChannelOfATable", [](TCliRequest& r, TRequestWords&) { r.Read.Channel = 1; r.Read.AsTable = true; },
     "--channel chooses from an audio file, --column and --time-column from a table: not both"},
};
// clang-format on

class RequestCheck : public testing::TestWithParam<TCheckCase> {};

// Each row starts from a fresh decompose of in.txt with no words. Make runs after the command and
// input are set, so a row may replace either, and the two optionals are compared whole: an
// unexpected message fails as surely as a missing one.
TEST_P(RequestCheck, TellsTheFirstBrokenRuleNamingTheValueAsGiven)
{
    TCliRequest request;
    request.Command = TCliCommand::Decompose;
    request.Input = "in.txt";
    TRequestWords words;
    GetParam().Make(request, words);
    EXPECT_EQ(RequestProblem(request, words), GetParam().Problem);
}

// The generator names each test after its row, so a failure reads as, say, SizeTyped and not as an
// index into the table.
INSTANTIATE_TEST_SUITE_P(Rules, RequestCheck, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TCheckCase>& info) { return info.param.Name; });

// The parser holds each word to its rule as it reads it; a word that reads
// as no value at all is told with the rule's message.
TEST(RequestCheck, AWordThatReadsAsNoValueGetsItsRulesMessage)
{
    // These checks are called directly, with no request around them. An empty optional means that
    // the word gave no value, and the message then quotes the word.
    EXPECT_EQ(LevelProblem(std::nullopt, "x"), "--level takes a whole number from 1 to 9, not 'x'");
    // The range follows the family, here 1 to 5 for coif, and an empty word is still quoted, as
    // ''.
    EXPECT_EQ(OrderProblem(TWaveletFamily::Coiflet, std::nullopt, ""),
              "--order takes a whole number from 1 to 5 with --family coif, not ''");
    // A width without a height is no size, so '800' is refused whole.
    EXPECT_EQ(ChartSizeProblem(std::nullopt, "800"), kSizeWords + "'800'");
    // Zero is a number but not a positive one, so it is passed as no value and gets the message
    // that lists the rules' names too.
    EXPECT_EQ(RuleValueProblem(std::nullopt, "0"), "--rule takes universal, bayes, minimax, sure, fdr, neighcoeff, "
                                                   "blockjs, ebayes, wiener or a positive number, not '0'");
    EXPECT_EQ(RateProblem(std::nullopt, "fast"),
              "--rate takes a number of samples a second from 1e-12 to 1e12 (Hz), not 'fast'");
    EXPECT_EQ(ShiftsProblem(std::nullopt, "every"), "--shifts takes a whole number from 1 to 256 or all, not 'every'");
}

// A choice the input could not meet, told from what the file holds: the
// option at fault, its value and the file's columns or channels.
TEST(RequestCheck, AChoiceTheFileLacksListsWhatItHas)
{
    // Three columns with names. The Table member has to be filled before it is reached through the
    // arrow, since an empty optional must not be dereferenced.
    TSignalFileOutline table;
    table.Shape = TSignalFileShape::Table;
    table.Table = TTableOutline{};
    table.Table->ColumnCount = 3;
    table.Table->ColumnNames = {"time", "MLII", "V5"};
    // Copied after the table is complete, so it keeps the count of 3 and loses only the names.
    // With nothing to list, the message falls back to 'columns 1 to 3'.
    TSignalFileOutline unnamed = table;
    unnamed.Table->ColumnNames = {"", "", ""};
    TSignalFileOutline stereo;
    stereo.Shape = TSignalFileShape::Audio;
    // The 2 is the number of channels, which the message turns into '1 to 2 or mix'.
    stereo.Audio = TAudioInfo{"WAV 16-bit PCM", 2, 1, 8000};
    // Left as constructed, an outline is told as a signal text file.
    const TSignalFileOutline text;
    // Builds a choice that differs from the default in just what the callback sets, and returns it
    // by value so that each one below can be const.
    const auto choice = [](auto&& change) {
        TReadChoice read;
        change(read);
        return read;
    };
    const TReadChoice none;
    const TReadChoice columnX = choice([](TReadChoice& r) { r.Column = TColumnRef::ByName("X"); });
    // One past the table's three columns, to meet the upper end of the range.
    const TReadChoice column4 = choice([](TReadChoice& r) { r.Column = TColumnRef::ByNumber(4); });
    const TReadChoice column2 = choice([](TReadChoice& r) { r.Column = TColumnRef::ByNumber(2); });
    // Naming the time column does not settle which column is the signal, so this gets the same
    // message as no choice at all.
    const TReadChoice timeOnly = choice([](TReadChoice& r) { r.TimeColumn = TColumnRef::ByName("time"); });
    // The two are written differently, one by name and one by number, but both come to column 2.
    // The clash has to be found on the columns they resolve to, not on how they were given.
    const TReadChoice sameTwice = choice([](TReadChoice& r) {
        r.Column = TColumnRef::ByName("MLII");
        r.TimeColumn = TColumnRef::ByNumber(2);
    });
    // The signal's column is valid here, so the fault can only be told of the time column.
    const TReadChoice badTime = choice([](TReadChoice& r) {
        r.Column = TColumnRef::ByNumber(2);
        r.TimeColumn = TColumnRef::ByName("t");
    });
    const TReadChoice channel3 = choice([](TReadChoice& r) { r.Channel = 3; });
    const TReadChoice mix = choice([](TReadChoice& r) { r.Channel = kMixedChannels; });
    // The members are references to the choices and outlines above. The last row binds one to a
    // temporary outline, which lives as long as the array because the braces initialize an
    // aggregate directly.
    const struct {
        const TReadChoice& Choice;
        const TSignalFileOutline& Outline;
        std::optional<std::string> Problem;
    } cases[] = {
        {columnX, table, "--column takes a column of 'ecg.csv': 1 'time', 2 'MLII', 3 'V5'; not 'X'"},
        {column4, unnamed, "--column takes a column of 'ecg.csv': columns 1 to 3; not '4'"},
        {none, table, "--column chooses the signal among the columns of 'ecg.csv': 1 'time', 2 'MLII', 3 'V5'"},
        {timeOnly, table, "--column chooses the signal among the columns of 'ecg.csv': 1 'time', 2 'MLII', 3 'V5'"},
        {sameTwice, table, "--time-column takes a column other than the signal's (--column): both are 2 'MLII'"},
        {badTime, table, "--time-column takes a column of 'ecg.csv': 1 'time', 2 'MLII', 3 'V5'; not 't'"},
        {channel3, stereo, "--channel takes a channel of 'ecg.csv', which has 2 channels: 1 to 2 or mix; not '3'"},
        {mix, stereo, std::nullopt},
        {columnX, stereo, "--column takes a column of a table, and 'ecg.csv' is audio: choose from it with --channel"},
        {channel3, table, "--channel takes a channel of an audio file, and 'ecg.csv' is read as a table"},
        {channel3, text, "--channel takes a channel of an audio file, and 'ecg.csv' is a signal text file"},
        // Nothing wrong that the look shows: the reader's text stays.
        {column2, table, std::nullopt},
        {columnX, TSignalFileOutline{TSignalFileShape::Table, TTableOutline{}, std::nullopt}, std::nullopt},
    };
    // The name ecg.csv is passed for every outline, audio and text included, so the kind of file
    // has to come from the outline and not from the ending. The expected text is streamed to show
    // which row failed, and the loop goes on to the other rows.
    for (const auto& c : cases)
        EXPECT_EQ(ReadChoiceProblem(c.Choice, "ecg.csv", c.Outline), c.Problem) << c.Problem.value_or("none");
}

}  // namespace
