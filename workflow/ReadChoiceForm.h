#pragma once

// What the window asks before it loads a table or an audio file of several
// channels: the columns and the first rows to choose from, the choice it
// proposes, the rate a time column gives, and the TReadChoice an answer makes.
// The dialog itself only shows this and hands back indices.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "signal_io/SignalFiles.h"

// The rows of a table the dialog shows.
inline constexpr std::size_t kPreviewRows = 8;

// Whether a load of a file with this outline asks first: a table always (its
// columns are the user's to choose, even a lone one, whose header shows what
// it is), audio only with more than one channel.
bool AsksBeforeLoading(const TSignalFileOutline& outline);

// The choice the dialog opens with. A table: the time column that the
// outline names as likely (LikelyTimeColumn) and, as the signal, the first
// column that is not it. Audio: `rememberedChannel` when the file has it (or
// it is the mix), else channel 1. `asTable` is carried through.
TReadChoice ProposedReadChoice(const TSignalFileOutline& outline, std::optional<int> rememberedChannel,
                               bool asTable = false);

// The dialog's lists and its selection, as indices from 0.
struct TReadChoiceForm {
    std::vector<std::string> ColumnLabels;   // ColumnEntryText of each column
    std::vector<std::string> ChannelLabels;  // "Channel 1" .. "Channel N", then "Mix"
    std::size_t SignalColumn = 0;
    std::optional<std::size_t> TimeColumn;
    std::size_t ChannelRow = 0;  // into ChannelLabels
};
// The form for `outline`, its selection from `proposed` (a column given by
// name or number; one the table lacks leaves the form's default).
TReadChoiceForm ReadChoiceFormOf(const TSignalFileOutline& outline, const TReadChoice& proposed);

// A column as the dialog lists it: its name with its units in brackets, the
// units rows' non-empty cells joined by ", " ("MLII (mV)"); "Column 3"
// where the table gives no name.
std::string ColumnEntryText(const TTableOutline& table, std::size_t index);

// The choice the dialog's selection makes. A column goes by its name where
// the name is non-empty, unique in the table and not all digits (so that
// "--column NAME" reads it back as the same column); else by its number.
// The channel row past the last channel is the mix (kMixedChannels).
TReadChoice ReadChoiceOf(const TSignalFileOutline& outline, const TReadChoiceForm& form, bool asTable);

// The line under the time column: "Rate: 360 Hz, from the first rows' times"
// (6 significant digits, rate = 1 / the median step of the preview's times,
// as the load computes it from all of them); "No time column: sample
// numbers"; or why the first rows give no rate ("Time column: 'abc' in the
// first rows is not a number", "Time column: the first rows' times do not
// increase", "Time column: too few rows to see a rate"). The load itself
// checks every step.
std::string TimeColumnRateText(const TTableOutline& table, std::optional<std::size_t> timeColumn);

// Whether OK may take the form: a time column other than the signal column.
bool IsTakeableForm(const TReadChoiceForm& form);

// Whether the loaded source is a signal text file that stopped at a word,
// which the window offers to read again as a table.
bool CanReloadAsTable(const TSignalSource& source);
