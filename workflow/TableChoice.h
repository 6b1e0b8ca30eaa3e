#pragma once

// What a table's columns are called in a line of English, and which of them
// a load takes: the rules the command line's messages, the chart's tooltip
// and the window's table dialog share, so that a column reads the same
// everywhere and a choice made in the dialog is one a command line makes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "signal_io/SignalFiles.h"

// A column by its number and, where it has one, its name and its units:
// "2 'MLII' (mV)", "3 'V5'", "4" (a column without a name). `units` are the
// column's cells of the units rows; the empty ones are left out, several
// read "(mV, raw)".
std::string ColumnLabel(std::size_t number, const std::string& name, const std::vector<std::string>& units = {});

// Every column of a table with `names` (one per column, "" for none) for a
// message: "1 'time', 2 'MLII', 3 'V5'"; "columns 1 to 3" when no column
// has a name, "column 1" for a single one.
std::string ColumnListText(const std::vector<std::string>& names);

// The column `column` stands for among `names` (from 1), or nothing: a
// number within the count, or the first column of that name (byte for
// byte), as the table reader resolves one.
std::optional<std::size_t> FindColumn(const std::vector<std::string>& names, const TColumnRef& column);

// The choice that names column `number` (from 1) for a load and a command
// line: by its name when that names it and no other before it, and does not
// read as a number (ColumnRefFromText); by its number otherwise, so that
// "--column 2019" never means a column named 2019 and an unnamed column is
// still chosen.
TColumnRef ColumnRefFor(const std::vector<std::string>& names, std::size_t number);

// What the table dialog shows chosen when it opens: the likely time column
// (TTableOutline::LikelyTimeColumn) as the time column, and as the signal
// the first column that is not it; no time column in a table of one
// column. Columns count from 1; a table without columns gives column 1.
struct TTableColumns {
    std::size_t Signal = 1;
    std::optional<std::size_t> Time;
};
TTableColumns PreselectedColumns(const TTableOutline& outline);

// The choice a load of those columns makes (ColumnRefFor each).
TReadChoice TableReadChoice(const TTableOutline& outline, const TTableColumns& columns);

// The rate a time column's first rows give, for the dialog to show before
// the load, as the reader finds it: RateOfStep of the median step (the lower middle
// one of an even count) of the preview's times; nothing when fewer than two
// rows are shown, a cell is no number, or a step is not positive. The load
// reads every row and may still find a gap the preview does not show.
std::optional<double> PreviewRate(const TTableOutline& outline, std::size_t timeColumn);

// The rate as the dialog and the tooltip show it: "360 Hz" (seven
// significant digits at most, so the rounding of times written in decimals
// does not show as 359.99999997 Hz).
std::string TimeColumnRateText(double rate);

// Which channel the window offers first for an audio file of `channels`:
// the one chosen last (`remembered`, from 1 or kMixedChannels) when the
// file chosen from had as many channels (`rememberedChannels`), else the
// first.
int PreselectedChannel(std::optional<int> remembered, int rememberedChannels, int channels);
