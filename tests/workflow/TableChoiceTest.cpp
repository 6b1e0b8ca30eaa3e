// How a table's columns are named and chosen, and how a load from a table,
// an audio channel or a text file that may be a table is described.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workflow/SignalSourceText.h"
#include "workflow/TableChoice.h"

namespace {

TTableOutline Outline(std::vector<std::string> names, std::vector<std::vector<std::string>> rows = {})
{
    TTableOutline outline;
    outline.ColumnCount = names.size();
    outline.LikelyTimeColumn = TimeColumnOf(names);
    outline.ColumnNames = std::move(names);
    outline.FirstRows = std::move(rows);
    return outline;
}

// A column is chosen by its name only where the name reads back to it.
TEST(TableChoice, ChoosesByNameOnlyWhereTheNameNamesThatColumn)
{
    const std::vector<std::string> names{"time", "MLII", "", "2019", "MLII", "0"};
    EXPECT_EQ(ColumnRefFor(names, 2), TColumnRef::ByName("MLII"));
    EXPECT_EQ(ColumnRefFor(names, 3), TColumnRef::ByNumber(3));  // no name
    EXPECT_EQ(ColumnRefFor(names, 4), TColumnRef::ByNumber(4));  // digits read as a number
    EXPECT_EQ(ColumnRefFor(names, 5), TColumnRef::ByNumber(5));  // the name is column 2's
    EXPECT_EQ(ColumnRefFor(names, 6), TColumnRef::ByName("0"));  // 0 is no number
    for (std::size_t number = 1; number <= names.size(); ++number)
        EXPECT_EQ(FindColumn(names, ColumnRefFor(names, number)), number);
    EXPECT_EQ(FindColumn(names, TColumnRef::ByNumber(7)), std::nullopt);
    EXPECT_EQ(FindColumn(names, TColumnRef::ByName("V5")), std::nullopt);

    EXPECT_EQ(ColumnListText({"time", "", "V\n5"}), "1 'time', 2, 3 'V\\x0a5'");
    EXPECT_EQ(ColumnListText({"", ""}), "columns 1 to 2");
    EXPECT_EQ(ColumnListText({""}), "column 1");
    EXPECT_EQ(ColumnLabel(2, "MLII", {"mV", "", "raw"}), "2 'MLII' (mV, raw)");
}

// The dialog opens on the likely time column and the first other column.
TEST(TableChoice, PreselectsTheTimeColumnAndTheFirstOther)
{
    const struct {
        std::vector<std::string> Names;
        std::size_t Signal;
        std::optional<std::size_t> Time;
    } cases[] = {
        {{"time", "MLII", "V5"}, 2, 1}, {{"MLII", "Elapsed time (s)"}, 1, 2},
        {{"a", "b"}, 1, std::nullopt},  {{"t"}, 1, std::nullopt},  // the only column is the signal
        {{}, 1, std::nullopt},
    };
    for (const auto& c : cases) {
        const TTableColumns columns = PreselectedColumns(Outline(c.Names));
        EXPECT_EQ(columns.Signal, c.Signal) << testing::PrintToString(c.Names);
        EXPECT_EQ(columns.Time, c.Time) << testing::PrintToString(c.Names);
    }
    const TTableOutline ecg = Outline({"time", "MLII"});
    const TReadChoice read = TableReadChoice(ecg, PreselectedColumns(ecg));
    EXPECT_EQ(read.Column, TColumnRef::ByName("MLII"));
    EXPECT_EQ(read.TimeColumn, TColumnRef::ByName("time"));

    EXPECT_EQ(PreselectedChannel(2, 2, 2), 2);
    EXPECT_EQ(PreselectedChannel(kMixedChannels, 4, 4), kMixedChannels);
    EXPECT_EQ(PreselectedChannel(2, 2, 6), 1);  // a file of other channels
    EXPECT_EQ(PreselectedChannel(std::nullopt, 0, 2), 1);
}

// The preview's rate is the reader's rule on the first rows.
TEST(TableChoice, PreviewRateIsOneOverTheLowerMedianStep)
{
    TTableOutline outline = Outline({"t", "v"}, {{"0", "1"}, {"0.5", "1"}, {"1", "1"}, {"3", "1"}, {"3.25", "1"}});
    // Steps 0.5, 0.5, 2, 0.25: the lower middle one is 0.5.
    EXPECT_EQ(PreviewRate(outline, 1), 2.0);
    outline.Layout.DecimalComma = true;
    outline.FirstRows = {{"0", "1"}, {"0,125", "1"}, {"0,25", "1"}};
    EXPECT_EQ(PreviewRate(outline, 1), 8.0);
    // One row, a word, a step that is not positive, a short row.
    const std::vector<std::vector<std::vector<std::string>>> untold = {
        {{"0", "1"}}, {{"0", "1"}, {"1", "x"}}, {{"1", "1"}, {"1", "1"}}, {{"0", "1"}, {"1"}}};
    for (const auto& rows : untold) {
        outline.FirstRows = rows;
        EXPECT_EQ(PreviewRate(outline, 2), std::nullopt) << testing::PrintToString(rows);
    }
    EXPECT_EQ(TimeColumnRateText(1 / 0.0027777778), "360 Hz");
    EXPECT_EQ(TimeColumnRateText(44100), "44100 Hz");
    EXPECT_EQ(TimeColumnRateText(0.5), "0.5 Hz");
}

TEST(SignalSourceText, NamesTheColumnTheRowsAndWhereTheRateCameFrom)
{
    TSignalSource table;
    table.Count = 3600;
    table.Table = TTableInfo{};
    table.Table->ColumnCount = 3;
    table.Table->ColumnName = "MLII";
    table.Table->ColumnNumber = 2;
    table.Table->Units = {"mV"};
    EXPECT_EQ(SignalSourceText("ecg.csv", table), "ecg.csv\ncolumn 2 'MLII' (mV) of 3\n3600 rows read");
    table.Table->Time = TTimeColumnInfo{"time", 1, 1 / 360.0, 360.0000001};
    EXPECT_EQ(SignalSourceText("ecg.csv", table),
              "ecg.csv\ncolumn 2 'MLII' (mV) of 3\n3600 rows read\n360 Hz from the time column 'time'");
    EXPECT_EQ(SignalSourceText("ecg.csv", table, 100.0),
              "ecg.csv\ncolumn 2 'MLII' (mV) of 3\n3600 rows read\n100 Hz as given (the time column's: 360 Hz)");
    table.Table->ColumnName.clear();
    table.Table->Units.clear();
    table.Table->Time = TTimeColumnInfo{"", 1, 0.5, 2};
    table.Count = 1;
    EXPECT_EQ(SignalSourceText("log", table), "log\ncolumn 2 of 3\n1 row read\n2 Hz from the time column 1");

    TSignalSource audio;
    audio.Count = 10;
    audio.Audio = TAudioInfo{"WAV 16-bit PCM", 2, kMixedChannels, 48000};
    EXPECT_EQ(SignalSourceText("a.wav", audio), "a.wav\nWAV 16-bit PCM, mix of 2 channels, 48000 Hz\n10 samples read");
    EXPECT_EQ(SignalSourceText("a.wav", audio, 12.5),
              "a.wav\nWAV 16-bit PCM, mix of 2 channels, 48000 Hz\n10 samples read\n12.5 Hz as given (the file's: "
              "48000 Hz)");

    // A text file that stopped at a word before any number may be a table;
    // one that stopped later, or at the end mark, is not hinted at.
    TSignalSource text;
    text.TextStop = TTextStop{0, false, "time,value", 20};
    EXPECT_EQ(SignalSourceText("h.txt", text),
              "h.txt\n0 numbers read; reading stopped at byte 0: \"time,value\" is not a number\n" + TableHintText());
    EXPECT_EQ(SignalSourceText("h.txt", text, 360.0),
              "h.txt\n0 numbers read; reading stopped at byte 0: \"time,value\" is not a number\n" + TableHintText() +
                  "\n360 Hz as given");
    text.Count = 3;
    EXPECT_EQ(SignalSourceText("h.txt", text).find(TableHintText()), std::string::npos);
    text.Count = 0;
    text.TextStop = TTextStop{0, true, "", 20};
    EXPECT_EQ(SignalSourceText("h.txt", text).find(TableHintText()), std::string::npos);
}

}  // namespace
