#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "workflow/AnalysisWorkflow.h"
#include "workflow/ReadChoiceForm.h"

namespace {

// The reader's pick of a time column, for the names these tests use.
std::optional<std::size_t> LikelyTimeColumn(const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == "time" || names[i] == "t" || names[i] == "Elapsed time (s)")
            return i + 1;
    return std::nullopt;
}

TSignalFileOutline TableOutline(std::vector<std::string> names, std::vector<std::vector<std::string>> rows = {},
                                std::vector<std::vector<std::string>> units = {})
{
    TTableOutline table;
    table.ColumnCount = names.size();
    table.LikelyTimeColumn = LikelyTimeColumn(names);
    table.ColumnNames = std::move(names);
    table.FirstRows = std::move(rows);
    table.UnitsRows = std::move(units);
    TSignalFileOutline outline;
    outline.Shape = TSignalFileShape::Table;
    outline.Table = std::move(table);
    return outline;
}

TSignalFileOutline AudioOutline(int channels)
{
    TSignalFileOutline outline;
    outline.Shape = TSignalFileShape::Audio;
    outline.Audio = TAudioInfo{"WAV 16-bit PCM", channels, 1, 48000};
    return outline;
}

std::string Text(const std::optional<TColumnRef>& column)
{
    if (!column)
        return "-";
    return column->Number != 0 ? "#" + std::to_string(column->Number) : column->Name;
}

TEST(ReadChoiceForm, AsksForTablesAndAudioOfSeveralChannels)
{
    EXPECT_TRUE(AsksBeforeLoading(TableOutline({"x"})));
    EXPECT_TRUE(AsksBeforeLoading(AudioOutline(2)));
    EXPECT_FALSE(AsksBeforeLoading(AudioOutline(1)));
    EXPECT_FALSE(AsksBeforeLoading(TSignalFileOutline{}));
}

// The proposal and the choice the untouched form gives back: the same, so
// OK without a change loads what was proposed.
TEST(ReadChoiceForm, ProposesTheTimeColumnAndTheFirstOtherColumn)
{
    struct TCase {
        std::vector<std::string> Names;
        std::string Column, Time;
    };
    const std::vector<TCase> cases = {
        {{"time", "MLII", "V5"}, "MLII", "time"},
        {{"MLII", "Elapsed time (s)"}, "MLII", "Elapsed time (s)"},
        {{"a", "b"}, "a", "-"},
        {{"t"}, "t", "-"},  // a lone column is the signal, whatever its name
        {{"", ""}, "#1", "-"},
        {{"x", "y", "x", "time"}, "x", "time"},  // the first of a name, as the reader takes it
        {{"2023", "t"}, "#1", "t"},              // digits would read back as a number
        {{"0", "t"}, "0", "t"},
    };
    for (const TCase& c : cases) {
        const TSignalFileOutline outline = TableOutline(c.Names);
        const TReadChoice proposed = ProposedReadChoice(outline, std::nullopt);
        EXPECT_EQ(Text(proposed.Column), c.Column) << c.Names.front();
        EXPECT_EQ(Text(proposed.TimeColumn), c.Time) << c.Names.front();
        const TReadChoice back = ReadChoiceOf(outline, ReadChoiceFormOf(outline, proposed), false);
        EXPECT_EQ(back.Column, proposed.Column);
        EXPECT_EQ(back.TimeColumn, proposed.TimeColumn);
    }
}

TEST(ReadChoiceForm, TheRememberedChannelWhereTheFileHasIt)
{
    struct TCase {
        int Channels;
        std::optional<int> Remembered;
        int Proposed;
        std::size_t Row;
    };
    const std::vector<TCase> cases = {
        {2, std::nullopt, 1, 0}, {2, 2, 2, 1}, {2, 3, 1, 0}, {2, -1, 1, 0}, {4, kMixedChannels, kMixedChannels, 4},
    };
    for (const TCase& c : cases) {
        const TSignalFileOutline outline = AudioOutline(c.Channels);
        const TReadChoice proposed = ProposedReadChoice(outline, c.Remembered);
        EXPECT_EQ(proposed.Channel, c.Proposed);
        const TReadChoiceForm form = ReadChoiceFormOf(outline, proposed);
        EXPECT_EQ(form.ChannelRow, c.Row);
        EXPECT_EQ(form.ChannelLabels.size(), static_cast<std::size_t>(c.Channels) + 1);
        EXPECT_EQ(form.ChannelLabels.back(), "Mix");
        EXPECT_EQ(ReadChoiceOf(outline, form, false).Channel, c.Proposed);
        EXPECT_FALSE(proposed.Column);
    }
}

TEST(ReadChoiceForm, ColumnsAreListedWithTheirUnits)
{
    const TSignalFileOutline outline = TableOutline({"time", "MLII", ""}, {}, {{"s", "mV", ""}, {"", "x10", "z"}});
    EXPECT_EQ(ColumnEntryText(*outline.Table, 0), "1 'time' (s)");
    EXPECT_EQ(ColumnEntryText(*outline.Table, 1), "2 'MLII' (mV, x10)");
    EXPECT_EQ(ColumnEntryText(*outline.Table, 2), "3 (z)");
}

TEST(ReadChoiceForm, SelectionMakesTheChoice)
{
    const TSignalFileOutline outline = TableOutline({"time", "MLII", "V5"});
    TReadChoiceForm form = ReadChoiceFormOf(outline, {});
    form.SignalColumn = 2;
    form.TimeColumn.reset();
    TReadChoice choice = ReadChoiceOf(outline, form, true);
    EXPECT_EQ(Text(choice.Column), "V5");
    EXPECT_FALSE(choice.TimeColumn);
    EXPECT_TRUE(choice.AsTable);
    form.TimeColumn = 2;
    EXPECT_FALSE(IsTakeableForm(form));
    form.TimeColumn = 0;
    EXPECT_TRUE(IsTakeableForm(form));
    // A proposal the table lacks leaves the defaults.
    TReadChoice foreign;
    foreign.Column = TColumnRef::ByName("V6");
    foreign.TimeColumn = TColumnRef::ByNumber(4);
    form = ReadChoiceFormOf(outline, foreign);
    EXPECT_EQ(form.SignalColumn, 0u);
    EXPECT_FALSE(form.TimeColumn);
}

TEST(ReadChoiceForm, RateFromTheFirstRowsTimes)
{
    const std::string kNoRate = "Time column: the first rows give no rate (too few, a cell that is no number, or "
                                "times that do not increase)";
    struct TCase {
        const char* Name;
        std::vector<std::vector<std::string>> Rows;
        bool DecimalComma;
        std::optional<std::size_t> Time;
        std::string Text;
    };
    const std::vector<TCase> cases = {
        {"none", {{"0", "1"}}, false, std::nullopt, "No time column: sample numbers"},
        {"360 Hz",
         {{"0", "1"}, {"0.002777777777777778", "1"}, {"0.005555555555555556", "1"}},
         false,
         0,
         "Rate: 360 Hz, from the first rows' times"},
        {"decimal comma", {{"0", "1"}, {"0,5", "1"}, {"1,0", "1"}}, true, 0, "Rate: 2 Hz, from the first rows' times"},
        // The lower middle step, not the mean: one gap does not move it.
        {"gap", {{"0"}, {"1"}, {"2"}, {"10"}}, false, 0, "Rate: 1 Hz, from the first rows' times"},
        {"word", {{"0"}, {"abc"}}, false, 0, kNoRate},
        {"back", {{"1"}, {"0"}}, false, 0, kNoRate},
        {"one row", {{"1"}}, false, 0, kNoRate},
        {"short row", {{"0", "1"}, {"1"}}, false, 1, kNoRate},
        {"too fast",
         {{"0"}, {"1e-13"}},
         false,
         0,
         "Time column: the first rows give 1e+13 Hz, outside the rates from 1e-12 to 1e12 (Hz)"},
    };
    for (const TCase& c : cases) {
        TSignalFileOutline outline = TableOutline({"t", "v"}, c.Rows);
        outline.Table->Layout.DecimalComma = c.DecimalComma;
        EXPECT_EQ(TimeColumnRateText(*outline.Table, c.Time), c.Text) << c.Name;
    }
}

TEST(ReadChoiceForm, OnlyATextFileStoppedAtAWordReloadsAsTable)
{
    TSignalSource source;
    EXPECT_FALSE(CanReloadAsTable(source));
    source.TextStop = TTextStop{0, false, "time", 20};
    EXPECT_TRUE(CanReloadAsTable(source));
    source.TextStop->EndMark = true;
    EXPECT_FALSE(CanReloadAsTable(source));
    source.TextStop->EndMark = false;
    source.Count = 3;  // numbers before the word: no header line
    EXPECT_FALSE(CanReloadAsTable(source));
    source.Count = 0;
    source.Table = TTableInfo{};
    EXPECT_FALSE(CanReloadAsTable(source));
}

class TSilentDisplay : public TWorkflowDisplay {
    void ButtonsChanged(TWorkflowButtons) override {}
    void AnalysisCleared() override {}
    void SignalCleared() override {}
    void SignalShown(const std::string&) override {}
    void AnalysisShown(const TAnalysisView&) override {}
    void RebuiltShown(const TRebuiltView&) override {}
    void RebuiltCleared() override {}
};

// The choice stays with the loaded signal until the next load, and a time
// column's rate is the charts' until the user gives one.
TEST(ReadChoiceForm, TheWorkflowKeepsTheChoiceAndTheTimeColumnRate)
{
    TSilentDisplay display;
    TAnalysisWorkflow workflow(display);
    TReadChoice choice;
    choice.Column = TColumnRef::ByName("MLII");
    workflow.Load(
        "ecg.csv",
        [](const std::string&, TVector& target) {
            target.assign(16, 1.0);
            TSignalSource source;
            source.Table = TTableInfo{};
            source.Table->Time = TTimeColumnInfo{"time", 1, 1.0 / 360, 360};
            return source;
        },
        choice);
    EXPECT_EQ(workflow.ReadChoice().Column, choice.Column);
    EXPECT_EQ(workflow.ChartSampleRate(), 360);
    workflow.SetSampleRate(100);
    EXPECT_EQ(workflow.ChartSampleRate(), 100);
    workflow.BeginLoad();
    EXPECT_FALSE(workflow.ReadChoice().Column);
    EXPECT_EQ(workflow.ChartSampleRate(), 0);
}

}  // namespace
