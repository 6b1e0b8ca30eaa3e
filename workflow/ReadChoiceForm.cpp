#include "workflow/ReadChoiceForm.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "workflow/SampleRateText.h"

namespace {

int ChannelsOf(const TSignalFileOutline& outline)
{
    return outline.Audio ? outline.Audio->Channels : 0;
}

std::size_t ColumnCountOf(const TSignalFileOutline& outline)
{
    return outline.Table ? outline.Table->ColumnCount : 0;
}

std::string_view Trimmed(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// A cell as the load reads it, or none: the preview keeps decimal commas.
std::optional<double> CellNumber(std::string cell, bool decimalComma)
{
    if (decimalComma)
        std::replace(cell.begin(), cell.end(), ',', '.');
    std::string_view text = Trimmed(cell);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string SixDigits(double value)
{
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 6);
    return std::string(text, result.ptr);
}

// The index of `column` in `table`, if the table has it.
std::optional<std::size_t> IndexOf(const TTableOutline& table, const TColumnRef& column)
{
    if (column.Number != 0)
        return column.Number <= table.ColumnCount ? std::optional<std::size_t>(column.Number - 1) : std::nullopt;
    const auto found = std::find(table.ColumnNames.begin(), table.ColumnNames.end(), column.Name);
    if (found == table.ColumnNames.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - table.ColumnNames.begin());
}

// Whether a command's "--column NAME" would take `name` for a number
// (ColumnRefFromText): digits only, not all zeros.
bool ReadsAsNumber(std::string_view name)
{
    return !name.empty() && name.find_first_not_of("0123456789") == std::string_view::npos &&
           name.find_first_not_of('0') != std::string_view::npos;
}

TColumnRef ColumnRefOf(const TTableOutline& table, std::size_t index)
{
    const std::string& name = index < table.ColumnNames.size() ? table.ColumnNames[index] : std::string();
    const bool unique = std::count(table.ColumnNames.begin(), table.ColumnNames.end(), name) == 1;
    if (!name.empty() && unique && !ReadsAsNumber(name))
        return TColumnRef::ByName(name);
    return TColumnRef::ByNumber(index + 1);
}

}  // namespace

bool AsksBeforeLoading(const TSignalFileOutline& outline)
{
    switch (outline.Shape) {
    case TSignalFileShape::Table:
        return true;
    case TSignalFileShape::Audio:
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
        const int channels = ChannelsOf(outline);
        const bool fits = rememberedChannel && (*rememberedChannel == kMixedChannels ||
                                                (*rememberedChannel >= 1 && *rememberedChannel <= channels));
        choice.Channel = fits ? *rememberedChannel : 1;
        return choice;
    }
    if (outline.Shape != TSignalFileShape::Table || ColumnCountOf(outline) == 0)
        return choice;
    const TTableOutline& table = *outline.Table;
    const std::optional<std::size_t> time = table.LikelyTimeColumn;  // from 1
    std::size_t signal = 0;
    if (time && table.ColumnCount > 1) {
        choice.TimeColumn = ColumnRefOf(table, *time - 1);
        signal = *time - 1 == 0 ? 1 : 0;
    }
    choice.Column = ColumnRefOf(table, signal);
    return choice;
}

std::string ColumnEntryText(const TTableOutline& table, std::size_t index)
{
    const std::string name = index < table.ColumnNames.size() ? table.ColumnNames[index] : std::string();
    std::string label = name.empty() ? "Column " + std::to_string(index + 1) : name;
    std::string units;
    for (const std::vector<std::string>& row : table.UnitsRows) {
        if (index >= row.size() || Trimmed(row[index]).empty())
            continue;
        units += (units.empty() ? "" : ", ") + std::string(Trimmed(row[index]));
    }
    if (!units.empty())
        label += " (" + units + ")";
    return label;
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
    std::vector<double> times;
    for (const std::vector<std::string>& row : table.FirstRows) {
        if (*timeColumn >= row.size())
            return "Time column: a row in the first rows has no cell in it";
        const std::optional<double> time = CellNumber(row[*timeColumn], table.Layout.DecimalComma);
        if (!time)
            return "Time column: '" + row[*timeColumn] + "' in the first rows is not a number";
        times.push_back(*time);
    }
    if (times.size() < 2)
        return "Time column: too few rows to see a rate";
    std::vector<double> steps;
    for (std::size_t i = 1; i < times.size(); ++i)
        steps.push_back(times[i] - times[i - 1]);
    if (*std::min_element(steps.begin(), steps.end()) <= 0)
        return "Time column: the first rows' times do not increase";
    // The lower of the two middle steps, as the load takes it.
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2), steps.end());
    const double rate = 1 / steps[(steps.size() - 1) / 2];
    if (!IsUsableSampleRate(rate))
        return "Time column: the first rows give " + SixDigits(rate) + " Hz, outside the rates " +
               std::string(kSampleRateRange);
    return "Rate: " + SixDigits(rate) + " Hz, from the first rows' times";
}

bool CanReloadAsTable(const TSignalSource& source)
{
    return !source.Audio && !source.Table && source.TextStop && !source.TextStop->EndMark;
}
