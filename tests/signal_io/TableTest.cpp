// Tables and audio channels through the one entry, ReadSignal: a column
// reads as the very doubles a signal text file of the same numbers gives,
// a time column gives the rate, and a bad table fails with its line and
// leaves the signal as it was.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <sndfile.h>

#include "signal_io/SignalFiles.h"
#include "signal_io/TableFiles.h"
#include "tests/signal_io/TestFiles.h"

namespace {

using namespace std::string_literals;

// Bytes in memory, handed out in whatever pieces the reader asks for.
class TMemoryBytes : public TByteSource {
public:
    // Keeps a reference to the string, not a copy, so the string must outlive this source. The
    // loop over piece sizes passes the test parameter's own Bytes, which stays alive for the whole
    // test.
    explicit TMemoryBytes(const std::string& bytes) : Bytes(bytes) {}
    std::size_t Read(char* buffer, std::size_t size) override
    {
        // Position never passes Bytes.size(), so the subtraction cannot wrap below zero. Once all
        // is handed out, the count is 0 and the call returns 0, which is how this source shows its
        // end.
        const std::size_t count = std::min(size, Bytes.size() - Position);
        Bytes.copy(buffer, count, Position);
        Position += count;
        return count;
    }

private:
    const std::string& Bytes;
    std::size_t Position = 0;
};

struct TShapeCase {
    const char* Name;
    const char* FileName;
    std::string Bytes;
    // std::nullopt makes no choice, which the shape cases do only for tables of one column.
    std::optional<TColumnRef> Column;
    std::string Numbers;  // the same column as a signal text file
};

// GoogleTest finds this by argument-dependent lookup and prints the parameter with it. Without it
// a failing case would show as a dump of the struct's raw bytes.
void PrintTo(const TShapeCase& c, std::ostream* out)
{
    *out << c.Name;
}

// The bytes of every double, so that -0 and 0 differ and NaN equals itself.
std::vector<std::uint64_t> BitsOf(const TVector& values)
{
    std::vector<std::uint64_t> bits;
    for (const double value : values)
        bits.push_back(std::bit_cast<std::uint64_t>(value));
    return bits;
}

class TableShapeTest : public TScratchFolderTest, public ::testing::WithParamInterface<TShapeCase> {};

// Writes the same numbers twice, as a table and as a signal text file, and loads both through
// ReadSignal. The text reader's result is the expected value, so no doubles are spelled out and
// both readers must round every literal alike.
TEST_P(TableShapeTest, ColumnReadsAsTheSignalTextFileOfItsNumbers)
{
    const TShapeCase& c = GetParam();
    const std::string table = PathOf(c.FileName);
    const std::string text = PathOf("numbers.txt");
    WriteBytes(table, c.Bytes);
    WriteBytes(text, c.Numbers);
    TVector fromTable;
    TVector fromText;
    TRecordingSink sink;
    TReadChoice choice;
    choice.Column = c.Column;
    const TSignalSource source = ReadSignal(table, fromTable, sink, choice);
    ReadSignal(text, fromText, sink);
    // An ASSERT and not an EXPECT, because source.Table is dereferenced below. It also proves that
    // the file went to the table reader: pairs.txt does so with a column chosen, in spite of its
    // suffix.
    ASSERT_TRUE(source.Table.has_value());
    EXPECT_FALSE(source.TextStop.has_value());
    // Two empty signals would compare equal, so this keeps the comparison below from passing when
    // neither reader loaded a number.
    EXPECT_FALSE(fromText.empty());
    EXPECT_EQ(BitsOf(fromTable), BitsOf(fromText));
    EXPECT_EQ(source.Count, fromText.size());
    EXPECT_EQ(source.Table->RowsRead, fromText.size());

    // Lines cut anywhere by the buffer read the same.
    for (const std::size_t chunk : {1, 2, 3, 7}) {
        // Signal and byte source are made anew for each piece size, since TMemoryBytes only moves
        // forward. Pieces of 1 part a CR from its LF, and the three bytes of a byte order mark
        // from each other.
        TVector chunked;
        TQuietStatus quiet;
        TMemoryBytes bytes(c.Bytes);
        ReadTableStream(bytes, static_cast<std::int64_t>(c.Bytes.size()), table, c.Column, std::nullopt, chunked, quiet,
                        chunk);
        EXPECT_EQ(BitsOf(chunked), BitsOf(fromText)) << "chunks of " << chunk;
    }
}

// Chooses by header name, so a shape case that uses it needs a header cell MLII. Quotes around the
// name or a byte order mark before it do not hinder the match.
const TColumnRef kMLII = TColumnRef::ByName("MLII");

// Each Numbers text must hold exactly the rows expected. In SemicolonWithDecimalCommas, 1,5 reads
// as 1.5 while 3.75 in the same column keeps its point. In TrailingEmptyRowsOfASpreadsheet, the
// rows "," and ",," count for nothing, so RowsRead is 1. In EndMark the byte \x1a ends the data
// and the 3 after it is not read; its literal is split because \x1a3 would be taken as one hex
// escape.
INSTANTIATE_TEST_SUITE_P(
    Shapes, TableShapeTest,
    ::testing::Values(
        TShapeCase{"Comma", "ecg.csv", "time,MLII,V5\n0,1.5,2\n0.1,-0,3\n0.2,1e-320,4\n0.3,.5,5\n0.4,5.,6\n", kMLII,
                   "1.5 -0 1e-320 .5 5."},
        TShapeCase{"QuotedHeaderWithUnits", "ecg.CSV",
                   "\"time\",\"MLII\",\"V5\"\n\"(s)\",\"(mV)\",\"(mV)\"\n0,-0.145,1\n0.0027,\"-0.15\",2\n", kMLII,
                   "-0.145 -0.15"},
        TShapeCase{"Comments", "log.csv", "# logger v2\n#\ntime,MLII\n\n0,7\n# paused\n1,8\n", kMLII, "7 8"},
        TShapeCase{"Tab", "scope.tsv", "t\tCH1\tCH2\n0\t0.25\t1\n1\t-2.5e3\t2\n", TColumnRef::ByNumber(2),
                   "0.25 -2.5e3"},
        TShapeCase{"SemicolonWithDecimalCommas", "sheet.csv", "t;MLII\n0;1,5\n1;2,25\n2;3.75\n", kMLII,
                   "1.5 2.25 3.75"},
        TShapeCase{"OneColumnWithoutChoice", "one.csv", "value\n3\n-4\n", std::nullopt, "3 -4"},
        TShapeCase{"Crlf", "dos.csv", "a,MLII\r\n1,2\r\n3 , 4 \r\n", kMLII, "2 4"},
        TShapeCase{"ByteOrderMark", "bom.csv", "\xEF\xBB\xBFMLII,b\n1,2\n3,4\n", kMLII, "1 3"},
        TShapeCase{"NoHeaderSecondColumnOfAnyName", "pairs.txt", "0 ,10\n1, 20\n2,30", TColumnRef::ByNumber(2),
                   "10 20 30"},
        TShapeCase{"TrailingEmptyRowsOfASpreadsheet", "sheet.csv", "a,MLII\n1,2\n,\n,,\n", kMLII, "2"},
        TShapeCase{"EndMark", "old.csv",
                   "MLII\n1\n2\n\x1a"
                   "3\n",
                   std::nullopt, "1 2"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Failures: the file's name, the line and the column, or for a choice the
// columns there are; the signal loaded before stays, and no "Ready".
struct TBadCase {
    const char* Name;
    std::string Bytes;
    std::optional<TColumnRef> Column;
    // Left empty, no column is read as times and the step checks do not come into play.
    std::optional<TColumnRef> TimeColumn;
    std::string Message;  // "F" stands for the quoted file name
    // Choice is for columns the file cannot provide as asked, UnevenTimes for steps that differ or
    // do not increase, General for the other failures here, including a rate that cannot be formed
    // or lies out of range.
    TFailureKind Kind;
};

void PrintTo(const TBadCase& c, std::ostream* out)
{
    *out << c.Name;
}

class BadTableTest : public TScratchFolderTest, public ::testing::WithParamInterface<TBadCase> {};

TEST_P(BadTableTest, FailsWithLineAndColumnKeepingTheSignal)
{
    const TBadCase& c = GetParam();
    const std::string path = PathOf("bad.csv");
    WriteBytes(path, c.Bytes);
    // Starts with known values, so that a reader which cleared or partly filled the signal before
    // failing would be caught by the comparison at the end.
    TVector signal{7.0, 8.0};
    TRecordingSink sink;
    TReadChoice choice;
    choice.Column = c.Column;
    choice.TimeColumn = c.TimeColumn;
    std::string message = c.Message;
    // Replaces only the first capital F, so a message must contain one and have no other before
    // it. Without any F, find gives npos and replace throws std::out_of_range.
    message.replace(message.find('F'), 1, "'" + path + "'");
    try {
        ReadSignal(path, signal, sink, choice);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        // Catching the exception itself gives access to both its text and its kind. If ReadSignal
        // returns normally, ADD_FAILURE above is what makes the case fail.
        EXPECT_EQ(failure.what(), message);
        EXPECT_EQ(failure.Kind(), c.Kind);
    }
    EXPECT_EQ(signal, (TVector{7.0, 8.0}));
    EXPECT_FALSE(sink.EndedReady());
}

// A failure is one line of text whatever bytes the file's name and cells
// hold: a line end or a byte that is not UTF-8 shows as \xHH.
class TableNameTest : public TScratchFolderTest {};

TEST_F(TableNameTest, NameAndCellBytesStayOnOneLine)
{
    // The file system must accept a line end and the byte 0xFF in a name for this test to create
    // its file.
    const std::string path = PathOf("a\nb\xff.csv");
    WriteBytes(path, "v\n1\nx\ty\n");
    TVector signal;
    TRecordingSink sink;
    try {
        ReadSignal(path, signal, sink);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        // Cuts the name's bytes off the path and keeps the folder with its final slash. The folder
        // goes into the expected text unchanged, so it must hold no byte that the message would
        // escape.
        const std::string folder = path.substr(0, path.size() - std::string("a\nb\xff.csv").size());
        EXPECT_EQ(std::string(failure.what()),
                  "'" + folder + "a\\x0ab\\xff.csv', line 3, column v: 'x\\x09y' is not a number");
    }
}

const auto kChoice = TFailureKind::Choice;
const auto kGeneral = TFailureKind::General;
const auto kUneven = TFailureKind::UnevenTimes;
// The Choice cases quote these column names and their numbers in their messages, so a change to
// this header means changing those too.
const std::string kEcg = "time,MLII,V5\n0,1,2\n1,3,4\n";

INSTANTIATE_TEST_SUITE_P(
    Tables, BadTableTest,
    ::testing::Values(
        TBadCase{"EmptyCell", "time,MLII\n0,1\n# c\n1,\n", kMLII, {}, "F, line 4, column MLII: empty cell", kGeneral},
        TBadCase{"Word", "MLII\n1\nabc\n", {}, {}, "F, line 3, column MLII: 'abc' is not a number", kGeneral},
        TBadCase{"NaN", "MLII\n1\nNaN\n", {}, {}, "F, line 3, column MLII: 'NaN' is not a number", kGeneral},
        TBadCase{"DecimalCommaWithoutSemicolons",
                 "a\tb\n1\t2\n3\t2,5\n",
                 TColumnRef::ByNumber(2),
                 {},
                 "F, line 3, column b: '2,5' is not a number",
                 kGeneral},
        TBadCase{"ShortRow",
                 "a,b\n1,2\n3\n",
                 TColumnRef::ByName("b"),
                 {},
                 "F, line 3, column b: no cell (the row has 1)",
                 kGeneral},
        TBadCase{"UnnamedColumnByNumber",
                 "1,2\n3,\n",
                 TColumnRef::ByNumber(2),
                 {},
                 "F, line 2, column 2: empty cell",
                 kGeneral},
        TBadCase{
            "Overflow", "a\n1e999\n", {}, {}, "F, line 2, column a: '1e999' is beyond the largest number", kGeneral},
        TBadCase{"TooLong",
                 "a\n1\n1" + std::string(70, '0') + "\n",
                 {},
                 {},
                 "F, line 3, column a: '1000000000000000…' is longer than 64 bytes",
                 kGeneral},
        TBadCase{"NoChoiceOfSeveral", kEcg, {}, {}, "F has 3 columns: 1 'time', 2 'MLII', 3 'V5'", kChoice},
        TBadCase{"NoChoiceWithoutNames", "1;2\n", {}, {}, "F has 2 columns, without names: 1, 2", kChoice},
        TBadCase{"UnknownName",
                 kEcg,
                 TColumnRef::ByName("V6"),
                 {},
                 "F has no column 'V6'; it has 3 columns: 1 'time', 2 'MLII', 3 'V5'",
                 kChoice},
        TBadCase{"UnknownNumber",
                 kEcg,
                 TColumnRef::ByNumber(4),
                 {},
                 "F has no column 4; it has 3 columns: 1 'time', 2 'MLII', 3 'V5'",
                 kChoice},
        TBadCase{"UnknownTimeColumn", kEcg, kMLII, TColumnRef::ByName("t"),
                 "F has no column 't'; it has 3 columns: 1 'time', 2 'MLII', 3 'V5'", kChoice},
        TBadCase{"TimeIsTheSignal", kEcg, kMLII, kMLII,
                 "The time column and the signal column are both column 2 'MLII' of F", kChoice},
        TBadCase{"TimeGap", "t,v\n0,1\n1,2\n2,3\n# c\n4,4\n5,5\n", TColumnRef::ByName("v"), TColumnRef::ByName("t"),
                 "F, line 6, column t: a step of 2 where the steps are 1", kUneven},
        TBadCase{"TimeJitterBeyondTolerance", "t,v\n0,1\n1,2\n2.00001,3\n3.00001,4\n", TColumnRef::ByName("v"),
                 TColumnRef::ByName("t"), "F, line 4, column t: a step of 1.00001 where the steps are 1", kUneven},
        TBadCase{"TimeBackwards", "t,v\n3,1\n2,2\n1,3\n", TColumnRef::ByName("v"), TColumnRef::ByName("t"),
                 "F, line 3, column t: the times do not increase (a step of -1)", kUneven},
        TBadCase{"TimeOfOneRow", "t,v\n0,1\n", TColumnRef::ByName("v"), TColumnRef::ByName("t"),
                 "F, column t: a rate needs at least 2 rows of times, the table has 1", kGeneral},
        TBadCase{"TimeRateBeyondRange", "t,v\n0,1\n1e-13,2\n", TColumnRef::ByName("v"), TColumnRef::ByName("t"),
                 "F, column t: the times give a rate of 1e+13 Hz, outside 1e-12 to 1e12 Hz", kGeneral},
        TBadCase{"TimeCellIsAWord", "t,v\n0,1\nsoon,2\n", TColumnRef::ByName("v"), TColumnRef::ByName("t"),
                 "F, line 3, column t: 'soon' is not a number", kGeneral}),
    [](const auto& info) { return std::string(info.param.Name); });

class TimeColumnTest : public TScratchFolderTest {};

// rate = 1 / the median step: exact for exact steps, and for times written
// as rounded decimals the steps' rounding is far inside the tolerance.
TEST_F(TimeColumnTest, MedianStepGivesTheRate)
{
    const std::string exact = PathOf("exact.csv");
    WriteBytes(exact, "v,time (s)\n1,0\n2,0.125\n3,0.25\n4,0.375\n");
    TVector signal;
    TQuietStatus quiet;
    // The braces fill TReadChoice by position, signal column first and time column second, so
    // reordering its members would change what this asks for.
    TReadChoice choice{TColumnRef::ByName("v"), TColumnRef::ByNumber(2), false, std::nullopt};
    const TSignalSource source = ReadSignal(exact, signal, quiet, choice);
    ASSERT_TRUE(source.Table && source.Table->Time);
    // Exact equality is fair here: every step is 0.125, a power of two, so neither the steps nor 1
    // / 0.125 = 8 is rounded.
    EXPECT_EQ(source.Table->Time->Rate, 8.0);
    EXPECT_EQ(source.Table->Time->Name, "time (s)");
    EXPECT_EQ(SourceSampleRate(source), 8.0);
    EXPECT_EQ(signal, (TVector{1, 2, 3, 4}));

    std::string ecg = "time,MLII\n";
    for (int i = 0; i < 3600; ++i) {
        char line[64];
        // 17 significant digits bring back the very double i / 360.0. Each of those quotients is
        // rounded by itself, so the steps differ in their last bits, and the rate must still come
        // out as exactly 360.
        std::snprintf(line, sizeof line, "%.17g,%d\n", i / 360.0, i % 7);
        ecg += line;
    }
    WriteBytes(PathOf("ecg.csv"), ecg);
    TVector ecgSignal;
    const TSignalSource ecgSource = ReadSignal(PathOf("ecg.csv"), ecgSignal, quiet,
                                               TReadChoice{kMLII, TColumnRef::ByName("time"), false, std::nullopt});
    ASSERT_TRUE(ecgSource.Table && ecgSource.Table->Time);
    EXPECT_EQ(ecgSource.Table->Time->Rate, 360.0);
    EXPECT_EQ(SaveSampleRate(ecgSource), 360);
    EXPECT_EQ(ecgSignal.size(), 3600u);
}

// A one-column table and the signal text file of the same bytes show the
// same progress texts, in the same rhythm.
// Times written in decimals give the rate the logger ran at, not 1 / the
// rounded step; a rate that the steps do tell apart is kept as it is.
TEST(RateOfStep, FewestDigitsWithinHalfTheStepTolerance)
{
    // The fewest digits must not swallow a real difference: 359.99 is about 2.8e-5 of its value
    // away from 360, far beyond the 5e-7 allowed, so it keeps its two decimals.
    const struct {
        double Step;
        double Rate;
    } cases[] = {
        {0.125, 8},                  // exact in binary
        {0.0027777777778, 360},      // 360 Hz written with 13 decimals
        {0.00277777777777778, 360},  // and with 17 digits
        {1 / 44100.0, 44100},
        {0.001, 1000},
        {1 / 359.9, 359.9},  // a rate apart from 360 by far more than the tolerance
        {1 / 359.99, 359.99},
        {1 / 1234.56789, 1234.568},  // 5e-7 of 1234.56789 is 6e-4: three decimals are as close
    };
    // Compares doubles exactly, so RateOfStep has to return the very double of the short decimal,
    // such as 1234.568, not merely a value near it.
    for (const auto& c : cases)
        EXPECT_EQ(RateOfStep(c.Step), c.Rate) << c.Step;
    // Together these two lines show that the rate was shortened, and by how much at most: 1234.568
    // is 1.1e-4 away from 1234.56789, within the 6.2e-4 allowed, while 1234.57 would be 2.1e-3
    // away.
    EXPECT_GT(std::abs(RateOfStep(1 / 1234.56789) - 1234.56789), 0.0);
    EXPECT_LE(std::abs(RateOfStep(1 / 1234.56789) - 1234.56789), 1234.56789 * kTimeStepTolerance / 2);
}

TEST_F(TimeColumnTest, ProgressAsTheTextReaderGivesIt)
{
    // The line of 3000 spaces must add no number in either reader; in the table it is a blank
    // line, not a row with an empty cell. The first line is a number, so no row is taken as a
    // header.
    const std::string bytes = "1\n2.5\n-3\n" + std::string(3000, ' ') + "\n4\n";
    WriteBytes(PathOf("a.csv"), bytes);
    WriteBytes(PathOf("a.txt"), bytes);
    TVector table, text;
    TRecordingSink tableSink, textSink;
    ReadSignal(PathOf("a.csv"), table, tableSink);
    ReadSignal(PathOf("a.txt"), text, textSink);
    EXPECT_EQ(table, text);
    EXPECT_EQ(tableSink.Positions, textSink.Positions);
    EXPECT_TRUE(tableSink.EndedReady());
}

TEST(TimeColumnName, TimeWordsWithOrWithoutUnits)
{
    // Case, spaces around the name and a unit in round, square or curly brackets do not matter.
    // What remains must be the whole word: "times" and "elapsed" alone fail, and "(s)" leaves no
    // word at all.
    for (const char* name : {"time", "Time", "T", "t[s]", "time (s)", " Seconds ", "Elapsed time", "ELAPSED TIME {ms}"})
        EXPECT_TRUE(IsTimeColumnName(name)) << name;
    for (const char* name : {"", "times", "timestamp", "MLII", "(s)", "tt", "elapsed"})
        EXPECT_FALSE(IsTimeColumnName(name)) << name;
    // Columns count from 1 and the first match wins: "Time [s]" is column 2, and the later "t" is
    // passed over.
    EXPECT_EQ(TimeColumnOf({"MLII", "Time [s]", "t"}), 2u);
    EXPECT_EQ(TimeColumnOf({"MLII", "V5"}), std::nullopt);
    // Only plain digits with a value above 0 become a column number. Signs, 0, mixed text and the
    // empty text stay names, so a header that itself reads 2 cannot be named through this
    // function.
    EXPECT_EQ(ColumnRefFromText("2"), TColumnRef::ByNumber(2));
    for (const char* name : {"MLII", "0", "-1", "+2", "2a", ""})
        EXPECT_EQ(ColumnRefFromText(name), TColumnRef::ByName(name)) << name;
}

class OutlineTest : public TScratchFolderTest {};

TEST_F(OutlineTest, TableStartWithoutLoading)
{
    const std::string path = PathOf("ecg.csv");
    // The third data row has a word and an empty cell, but lies beyond the two rows asked for
    // below, so the outline neither shows it nor fails on it.
    WriteBytes(path, "# MIT\n\"Elapsed time\";\"MLII\";V5\n\"(s)\";(mV);(mV)\n0;-0,145;1\n0,003;-0,15;2\n0,006;x;\n");
    const TSignalFileOutline outline = OutlineSignalFile(path, 2);
    ASSERT_EQ(outline.Shape, TSignalFileShape::Table);
    const TTableOutline& table = *outline.Table;
    EXPECT_EQ(table.Layout.Separator, ';');
    EXPECT_TRUE(table.Layout.DecimalComma);
    EXPECT_EQ(table.ColumnCount, 3u);
    EXPECT_EQ(table.ColumnNames, (std::vector<std::string>{"Elapsed time", "MLII", "V5"}));
    EXPECT_EQ(table.UnitsRows, (std::vector<std::vector<std::string>>{{"(s)", "(mV)", "(mV)"}}));
    // Cells stay as text: the decimal comma is reported in the layout but not converted, while the
    // quotes around header names and units are removed.
    EXPECT_EQ(table.FirstRows, (std::vector<std::vector<std::string>>{{"0", "-0,145", "1"}, {"0,003", "-0,15", "2"}}));
    EXPECT_EQ(table.LikelyTimeColumn, 1u);

    // A signal text file stays text unless asked for as a table.
    WriteBytes(PathOf("a.txt"), "a b\n1 2\n");
    EXPECT_EQ(OutlineSignalFile(PathOf("a.txt"), 5).Shape, TSignalFileShape::Text);
    // The third argument asks for a table whatever the suffix says. A space is no separator, so "a
    // b" is the name of one column.
    const TSignalFileOutline asTable = OutlineSignalFile(PathOf("a.txt"), 5, true);
    ASSERT_EQ(asTable.Shape, TSignalFileShape::Table);
    EXPECT_EQ(asTable.Table->ColumnNames, (std::vector<std::string>{"a b"}));
    EXPECT_THAT([&] { OutlineSignalFile(PathOf("missing.csv"), 5); }, FailsWith("File not found"));
}

// Audio: a chosen channel or the mix; a choice the file cannot meet says
// what it has.
class ChannelTest : public TScratchFolderTest {};

TEST_F(ChannelTest, ChannelOrMixOfAStereoFile)
{
    const std::string path = PathOf("stereo.wav");
    SF_INFO info{};
    // libsndfile needs the format, channels and rate filled in before it opens a file for writing.
    // Samples stored as doubles come back bit for bit, which the exact comparisons below depend
    // on.
    info.format = SF_FORMAT_WAV | SF_FORMAT_DOUBLE;
    info.channels = 2;
    info.samplerate = 8000;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr);
    // 0.1 + 0.2 rounds differently in double than once from the exact sum.
    const double frames[] = {0.5, -0.25, 0.1, 0.2, 1e-300, 3e-300, 0.75, 0.75};
    // Counts frames, not values: 4 frames of 2 channels take all 8 numbers.
    ASSERT_EQ(sf_writef_double(file, frames, 4), 4);
    // Closing completes the file on disk, so it must come before the first ReadSignal.
    sf_close(file);

    TQuietStatus quiet;
    // Loads the file anew for each choice and returns the signal. Channels count from 1, and no
    // choice means channel 1; LoadedChannel must report the channel really used, or kMixedChannels
    // for the mix.
    const auto load = [&](std::optional<int> channel) {
        TVector signal;
        TReadChoice choice;
        choice.Channel = channel;
        const TSignalSource source = ReadSignal(path, signal, quiet, choice);
        EXPECT_EQ(source.Audio->LoadedChannel, channel.value_or(1));
        return signal;
    };
    EXPECT_EQ(load(std::nullopt), (TVector{0.5, 0.1, 1e-300, 0.75}));
    EXPECT_EQ(load(2), (TVector{-0.25, 0.2, 3e-300, 0.75}));
    // Relies on long double having more bits than double: the sum is then rounded to double once,
    // at the cast, and not already at the addition.
    const long double exactMean = (static_cast<long double>(0.1) + static_cast<long double>(0.2)) / 2;
    EXPECT_EQ(load(kMixedChannels), (TVector{0.125, static_cast<double>(exactMean), 2e-300, 0.75}));

    // Both failing loads below get this signal, and the check after them shows that neither
    // touched it.
    TVector signal{7.0};
    TReadChoice third;
    third.Channel = 3;
    EXPECT_THAT([&] { ReadSignal(path, signal, quiet, third); },
                FailsWith("'" + path + "' has no channel 3: it has 2 channels"));
    // A column asked of an audio file is a failure and is not silently ignored.
    TReadChoice column;
    column.Column = TColumnRef::ByNumber(1);
    EXPECT_THAT([&] { ReadSignal(path, signal, quiet, column); },
                FailsWith("'" + path + "' is an audio file of 2 channels: it has no columns"));
    EXPECT_EQ(signal, TVector{7.0});
    const TSignalFileOutline outline = OutlineSignalFile(path, 5);
    EXPECT_EQ(outline.Shape, TSignalFileShape::Audio);
    EXPECT_EQ(outline.Audio->Channels, 2);

    WriteBytes(PathOf("a.txt"), "1 2");
    TReadChoice second;
    // The reverse mismatch: a text file has no channels, so asking for channel 2 must fail as a
    // Choice. Only the kind is checked here, not the wording.
    second.Channel = 2;
    try {
        ReadSignal(PathOf("a.txt"), signal, quiet, second);
        ADD_FAILURE() << "no failure";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.Kind(), TFailureKind::Choice);
    }
}

}  // namespace
