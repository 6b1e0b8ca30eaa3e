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

// The choice the dialog opens with. A table: PreselectedColumns, named as
// TableReadChoice names them. Audio: `rememberedChannel`, the channel last
// taken from a file of as many channels, when the file has it (or it is the
// mix), else channel 1 (PreselectedChannel). `asTable` is carried through.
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

// A column as the dialog lists it: ColumnLabel of its number, name and
// units ("2 'MLII' (mV)", "3" without a name).
std::string ColumnEntryText(const TTableOutline& table, std::size_t index);

// The choice the dialog's selection makes, each column named as ColumnRefFor
// names it (so that a command's "--column" reads it back as the same).
// The channel row past the last channel is the mix (kMixedChannels).
TReadChoice ReadChoiceOf(const TSignalFileOutline& outline, const TReadChoiceForm& form, bool asTable);

// The line under the time column: "Rate: 360 Hz, from the first rows' times"
// (PreviewRate, as TimeColumnRateText writes it); "No time column: sample
// numbers"; or that the first rows give no rate, or one outside the rates a
// signal may have. The load itself checks every step.
std::string TimeColumnRateText(const TTableOutline& table, std::optional<std::size_t> timeColumn);

// Whether OK may take the form: a time column other than the signal column.
bool IsTakeableForm(const TReadChoiceForm& form);

// Whether the loaded source is a signal text file that stopped at a word
// before its first number (a header line), which the window offers to read
// again as a table, as its tooltip's hint says.
bool CanReloadAsTable(const TSignalSource& source);
