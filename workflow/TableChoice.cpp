/*
 * Names columns in messages and turns a choice of columns into the references a load takes.
 * PreselectedColumns picks numbers from an outline, TableReadChoice passes them through
 * ColumnRefFor, and that checks a name with FindColumn, so the name it gives leads back to the
 * same column. PreviewRate works out a rate from the outline's first rows, and TimeColumnRateText
 * formats a rate for display. Column numbers count from 1; a 0 in a TColumnRef means a choice by
 * name.
 */
#include "workflow/TableChoice.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "signal_io/MessageQuoted.h"
#include "signal_io/TableFiles.h"

std::string ColumnLabel(std::size_t number, const std::string& name, const std::vector<std::string>& units)
{
    std::string label = std::to_string(number);
    if (!name.empty())
        label += " " + MessageQuoted(name);
    std::string unitText;
    for (const std::string& unit : units) {
        if (!unit.empty())
            unitText += (unitText.empty() ? "" : ", ") + unit;
    }
    if (!unitText.empty())
        label += " (" + unitText + ")";
    return label;
}

std::string ColumnListText(const std::vector<std::string>& names)
{
    const bool named = std::any_of(names.begin(), names.end(), [](const std::string& name) { return !name.empty(); });
    if (!named)
        return names.size() == 1 ? std::string("column 1") : "columns 1 to " + std::to_string(names.size());
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : ", ") + ColumnLabel(i + 1, names[i]);
    return text;
}

std::optional<std::size_t> FindColumn(const std::vector<std::string>& names, const TColumnRef& column)
{
    if (column.Number != 0) {
        if (column.Number <= names.size())
            return column.Number;
        return std::nullopt;
    }
    const auto found = std::find(names.begin(), names.end(), column.Name);
    if (found == names.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - names.begin()) + 1;
}

TColumnRef ColumnRefFor(const std::vector<std::string>& names, std::size_t number)
{
    if (number >= 1 && number <= names.size()) {
        const std::string& name = names[number - 1];
        const TColumnRef byName = TColumnRef::ByName(name);
        // A name is used only if it is not empty, reads back as the same name, and finds this
        // column first. With names time, V5, V5, column 3 finds 2 by name, so it is given by
        // number.
        if (!name.empty() && ColumnRefFromText(name) == byName && FindColumn(names, byName) == number)
            return byName;
    }
    return TColumnRef::ByNumber(number);
}

TTableColumns PreselectedColumns(const TTableOutline& outline)
{
    TTableColumns columns;
    if (outline.ColumnCount < 2)
        return columns;
    if (outline.LikelyTimeColumn && *outline.LikelyTimeColumn >= 1 && *outline.LikelyTimeColumn <= outline.ColumnCount)
        columns.Time = outline.LikelyTimeColumn;
    // An empty Time compares unequal to 1, so the signal is then column 1.
    columns.Signal = columns.Time == 1u ? 2 : 1;
    return columns;
}

TReadChoice TableReadChoice(const TTableOutline& outline, const TTableColumns& columns)
{
    TReadChoice choice;
    choice.Column = ColumnRefFor(outline.ColumnNames, columns.Signal);
    if (columns.Time)
        choice.TimeColumn = ColumnRefFor(outline.ColumnNames, *columns.Time);
    return choice;
}

std::optional<double> PreviewRate(const TTableOutline& outline, std::size_t timeColumn)
{
    if (timeColumn == 0)
        return std::nullopt;
    std::vector<double> times;
    for (const std::vector<std::string>& row : outline.FirstRows) {
        if (row.size() < timeColumn)
            return std::nullopt;
        std::string cell = row[timeColumn - 1];
        // from_chars reads only a point as the decimal mark, whatever the locale.
        if (outline.Layout.DecimalComma)
            std::replace(cell.begin(), cell.end(), ',', '.');
        double time = 0;
        const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), time);
        // The whole cell must be used up: 1.5s parses as 1.5 but leaves `end` short, so there is
        // no rate.
        if (error != std::errc() || end != cell.data() + cell.size())
            return std::nullopt;
        times.push_back(time);
    }
    if (times.size() < 2)
        return std::nullopt;
    std::vector<double> steps;
    for (std::size_t i = 1; i < times.size(); ++i) {
        const double step = times[i] - times[i - 1];
        // The negated test also refuses a NaN step, which a cell reading nan gives.
        if (!(step > 0))
            return std::nullopt;
        steps.push_back(step);
    }
    // Times 0, 1, 2, 5, 9 give steps 1, 1, 3, 4; index (4 - 1) / 2 = 1 picks 1, the lower middle.
    // Two times or more guarantee a step here.
    const auto middle = steps.begin() + static_cast<std::ptrdiff_t>((steps.size() - 1) / 2);
    std::nth_element(steps.begin(), middle, steps.end());
    // The reader's own rule, so the dialog shows the rate the load will take.
    return RateOfStep(*middle);
}

std::string TimeColumnRateText(double rate)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.7g Hz", rate);
    return text;
}

int PreselectedChannel(std::optional<int> remembered, int rememberedChannels, int channels)
{
    // The last choice holds only for an equal channel count: channel 2 of 2 falls back to 1 in a
    // file of 6.
    if (remembered && rememberedChannels == channels &&
        (*remembered == kMixedChannels || (*remembered >= 1 && *remembered <= channels)))
        return *remembered;
    return 1;
}
