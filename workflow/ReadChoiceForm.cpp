/*
 * Turns the outline of a signal file into a dialog's lists and opening selection, and the answer
 * back into a TReadChoice. ProposedReadChoice makes the opening choice, ReadChoiceFormOf expresses
 * it as indices, and ReadChoiceOf reverses that once the user has answered, so both need the same
 * outline. Columns count from 0 in the form but from 1 in the table helpers, and each crossing
 * shifts by one. Nothing is kept between calls.
 */
#include "workflow/ReadChoiceForm.h"

#include <algorithm>

#include "workflow/SampleRateText.h"
#include "workflow/TableChoice.h"

namespace {

int ChannelsOf(const TSignalFileOutline& outline)
{
    return outline.Audio ? outline.Audio->Channels : 0;
}

std::size_t ColumnCountOf(const TSignalFileOutline& outline)
{
    return outline.Table ? outline.Table->ColumnCount : 0;
}

// The index from 0 of `column` in `table`, if the table has it.
std::optional<std::size_t> IndexOf(const TTableOutline& table, const TColumnRef& column)
{
    // FindColumn counts from 1, so a match on column 3 comes back as index 2.
    const std::optional<std::size_t> number = FindColumn(table.ColumnNames, column);
    return number ? std::optional<std::size_t>(*number - 1) : std::nullopt;
}

TColumnRef ColumnRefOf(const TTableOutline& table, std::size_t index)
{
    return ColumnRefFor(table.ColumnNames, index + 1);
}

}  // namespace

bool AsksBeforeLoading(const TSignalFileOutline& outline)
{
    switch (outline.Shape) {
    case TSignalFileShape::Table:
        return true;
    case TSignalFileShape::Audio:
        // A mono file leaves nothing to choose; an outline without Audio counts as 0 channels and
        // does not ask either.
        return ChannelsOf(outline) > 1;
    case TSignalFileShape::Text:
        break;
    }
    return false;
}

TReadChoice ProposedReadChoice(const TSignalFileOutline& outline, std::optional<int> rememberedChannel, bool asTable)
{
    TReadChoice choice;
    choice.AsTable = asTable;
    if (outline.Shape == TSignalFileShape::Audio) {
        // Remembered for each count of channels: a file of this count had it.
        const int channels = ChannelsOf(outline);
        choice.Channel = PreselectedChannel(rememberedChannel, channels, channels);
        return choice;
    }
    // ColumnCountOf is 0 when the outline has no Table, so this test also guards the dereference
    // below.
    if (outline.Shape != TSignalFileShape::Table || ColumnCountOf(outline) == 0)
        return choice;
    const TReadChoice columns = TableReadChoice(*outline.Table, PreselectedColumns(*outline.Table));
    choice.Column = columns.Column;
    choice.TimeColumn = columns.TimeColumn;
    return choice;
}

std::string ColumnEntryText(const TTableOutline& table, std::size_t index)
{
    std::vector<std::string> units;
    // A units row may be too short to reach this column; the empty string keeps one entry per
    // units row.
    for (const std::vector<std::string>& row : table.UnitsRows)
        units.push_back(index < row.size() ? row[index] : std::string());
    return ColumnLabel(index + 1, index < table.ColumnNames.size() ? table.ColumnNames[index] : std::string(), units);
}

TReadChoiceForm ReadChoiceFormOf(const TSignalFileOutline& outline, const TReadChoice& proposed)
{
    TReadChoiceForm form;
    if (outline.Table) {
        const TTableOutline& table = *outline.Table;
        for (std::size_t i = 0; i < table.ColumnCount; ++i)
            form.ColumnLabels.push_back(ColumnEntryText(table, i));
        if (proposed.Column)
            form.SignalColumn = IndexOf(table, *proposed.Column).value_or(0);
        if (proposed.TimeColumn)
            form.TimeColumn = IndexOf(table, *proposed.TimeColumn);
    }
    const int channels = ChannelsOf(outline);
    for (int channel = 1; channel <= channels; ++channel)
        form.ChannelLabels.push_back("Channel " + std::to_string(channel));
    if (channels > 1)
        form.ChannelLabels.push_back("Mix");
    // The mix sits one row past the last channel: with 2 channels, channel 2 gives row 1, the mix
    // row 2, and a proposed channel 5 is clamped to 2, so row 1. The mix is tested before the
    // clamp, which would turn it into an ordinary channel. Needing more than one channel also
    // keeps the clamp's bounds in order when there are none.
    if (proposed.Channel && channels > 1)
        form.ChannelRow = *proposed.Channel == kMixedChannels
                              ? static_cast<std::size_t>(channels)
                              : static_cast<std::size_t>(std::clamp(*proposed.Channel, 1, channels) - 1);
    return form;
}

TReadChoice ReadChoiceOf(const TSignalFileOutline& outline, const TReadChoiceForm& form, bool asTable)
{
    TReadChoice choice;
    choice.AsTable = asTable;
    if (outline.Shape == TSignalFileShape::Audio) {
        const int channels = ChannelsOf(outline);
        // Undoes the rows of ReadChoiceFormOf: with 2 channels, row 0 is channel 1 and row 2 the
        // mix.
        choice.Channel = form.ChannelRow >= static_cast<std::size_t>(channels) ? kMixedChannels
                                                                               : static_cast<int>(form.ChannelRow) + 1;
        return choice;
    }
    if (outline.Shape != TSignalFileShape::Table || ColumnCountOf(outline) == 0)
        return choice;
    choice.Column = ColumnRefOf(*outline.Table, form.SignalColumn);
    if (form.TimeColumn)
        choice.TimeColumn = ColumnRefOf(*outline.Table, *form.TimeColumn);
    return choice;
}

bool IsTakeableForm(const TReadChoiceForm& form)
{
    return !form.TimeColumn || *form.TimeColumn != form.SignalColumn;
}

std::string TimeColumnRateText(const TTableOutline& table, std::optional<std::size_t> timeColumn)
{
    if (!timeColumn)
        return "No time column: sample numbers";
    const std::optional<double> rate = PreviewRate(table, *timeColumn + 1);
    if (!rate)
        return "Time column: the first rows give no rate (too few, a cell that is no number, or times that do not "
               "increase)";
    // The call with a bare rate picks another overload, which formats the number; it is not
    // recursion.
    if (!IsUsableSampleRate(*rate))
        return "Time column: the first rows give " + TimeColumnRateText(*rate) + ", outside the rates " +
               std::string(kSampleRateRange);
    return "Rate: " + TimeColumnRateText(*rate) + ", from the first rows' times";
}

bool CanReloadAsTable(const TSignalSource& source)
{
    // One sample read is enough to rule the reload out; TextStop is tested before it is
    // dereferenced.
    return !source.Audio && !source.Table && source.Count == 0 && source.TextStop && !source.TextStop->EndMark;
}
