#pragma once

// Tables: text files of rows and columns (a logger's or a spreadsheet's
// export), of which one column becomes the signal and, optionally, another
// gives the sample rate from its times.
//
// What a table is, as read here:
// - the separator comes from the first line that is neither blank nor a
//   comment: a tab if it holds one outside quotes, else a semicolon, else a
//   comma; a line without any is a table of one column. With semicolons
//   a decimal comma is accepted as well as a point ("1,5;2,25");
// - a line whose first byte is '#' is a comment; a blank line (also one of
//   separators only, as a spreadsheet writes after its last row) is skipped;
//   a UTF-8 byte-order mark before the first line, CR LF line ends and
//   quoted cells ("a, b" and "" for a quote inside) are accepted; spaces
//   around a cell are not part of it; the 0x1A mark ends the data, as in a
//   signal text file;
// - the leading lines that are not all numbers (a line with a cell that is
//   neither empty nor a number) are header lines: the first gives the
//   column names, any further ones are kept as units rows. The first line
//   that is all numbers starts the rows; from there every line is a row;
// - a cell of the chosen column is read by the signal text reader's own
//   number scanner (NumberScanner.h), after a decimal comma became a point,
//   so a column gives the very doubles a signal text file of the same
//   numbers gives. A cell that is empty, longer than 64 bytes, a word,
//   "NaN", or missing from a short row fails the load.
//
// The number of columns is that of the names line, or without a header that
// of the first row.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "signal_io/SignalReader.h"
#include "signal_io/TextFiles.h"

// A column, by its name in the names line (quotes removed, compared byte for
// byte) or by its number counted from 1.
struct TColumnRef {
    std::string Name;        // used when Number is 0
    std::size_t Number = 0;  // from 1; 0 means "by Name"

    static TColumnRef ByName(std::string name) { return TColumnRef{std::move(name), 0}; }
    static TColumnRef ByNumber(std::size_t number) { return TColumnRef{{}, number}; }
    bool operator==(const TColumnRef&) const = default;
};

// What a user typed for a column: digits only (no sign, not 0) are a
// number, anything else a name. A column whose name is all digits is
// therefore chosen by its number.
TColumnRef ColumnRefFromText(std::string_view text);

// How a table's separator and decimal mark were found.
struct TTableLayout {
    char Separator = ',';       // ',', ';' or '\t'; for a table of one column, ','
    bool DecimalComma = false;  // true for ';' only: a cell's ',' is its decimal mark
};

// The time column of a load and the rate it gave.
struct TTimeColumnInfo {
    std::string Name;        // "" in a table without names
    std::size_t Number = 0;  // from 1
    double Step = 0;         // the median step between two rows' times
    double Rate = 0;         // RateOfStep(Step), from 1e-12 to 1e12 Hz
};

// What a table load took.
struct TTableInfo {
    TTableLayout Layout;
    std::size_t ColumnCount = 0;
    std::string ColumnName;          // "" in a table without names
    std::size_t ColumnNumber = 0;    // from 1
    std::vector<std::string> Units;  // the column's cell in each units row, top down (may be empty strings)
    std::size_t HeaderLines = 0;     // the names line and the units rows
    std::size_t RowsRead = 0;        // = the numbers appended
    std::optional<TTimeColumnInfo> Time;
};

// The rates a time column may give, as a sample rate is accepted anywhere.
inline constexpr double kLowestTableRate = 1e-12;
inline constexpr double kHighestTableRate = 1e12;

// A time column's steps: rate = RateOfStep(the median step), where the median of
// an even count of steps is the lower of the two middle ones (a step that
// occurs in the data, so a column of equal steps gives that step's rate).
// A step that differs from the median by more than kTimeStepTolerance of it
// (a gap or jitter) fails the load with its line and the step found.
inline constexpr double kTimeStepTolerance = 1e-6;

// The rate of a time column whose median step is `step`: 1 / step, written
// with the fewest significant digits that stay within half of
// kTimeStepTolerance of it. Steps that agree only to that tolerance cannot
// tell those rates apart, and times written in decimals never give a rate
// such as 360 Hz exactly (1 / 0.0027777777778 is 359.99999999712): the
// rounding gives 360, the rate the logger ran at, and the very results of a
// rate of 360 given by hand. A step that is exact in binary (0.125) gives
// exactly its reciprocal (8).
double RateOfStep(double step);

// Reads the table of `source` (bytes of `fileName`, `fileSize` of them or
// kSizeUnknown) and appends its column `column` (none: the table's only
// column) to `target`; with `timeColumn`, the rate comes from that
// column's times.
//
// Progress: as ReadSignalStream reports it (LoadingProgressText's figures,
// positions never decreasing): at the first byte other than a blank of
// every line, and in between at every kQuietProgressBytes past the last
// report, so a table of one column reports as the signal text file of the
// same bytes;
// "Ready" at the end. Memory: the buffer of `chunkBytes` and the cells of
// one line of the chosen columns (a names line is kept whole); the target
// grows by the rows the bytes still to come hold, as the text reader's
// does, and ends with at most kSpareNumbers spare, or an eighth of the rows
// read in capacity never written to (rows longer than the first ones showed);
// a time column keeps one double a row until the rate is known.
//
// Failures, all as Failure, with `target` as it was before the call:
// - TFailureKind::Choice, naming what the table has ("'ecg.csv' has 3
//   columns: 1 'time', 2 'MLII', 3 'V5'"): no column chosen in a table of
//   several, a name or number the table lacks (for either column), or the
//   time column the same as the signal column;
// - TFailureKind::General, with the file's name, the line (counted from 1,
//   every line counts) and the column by name (by number without names):
//   "'ecg.csv', line 102, column MLII: empty cell" / ": 'abc' is not a
//   number" / ": no cell (the row has 2)" / ": 'x…' is longer than 64
//   bytes" / ": '1e999' is beyond the largest number"; a time step off
//   the median: "'ecg.csv', line 57, column time: a step of 0.0055 where
//   the steps are 0.0027778"; fewer than two rows, steps not increasing or
//   a rate outside kLowestTableRate..kHighestTableRate;
// - the file failures of the source.
TTableInfo ReadTableStream(TByteSource& source, std::int64_t fileSize, const std::string& fileName,
                           const std::optional<TColumnRef>& column, const std::optional<TColumnRef>& timeColumn,
                           TVector& target, TStatusSink& status, std::size_t chunkBytes = kSignalChunkBytes);

// The same for a file, opened as ReadSignalFile opens one (shared lock, a
// FIFO without a writer reads as empty, a change during the load is "I/O
// error 32", memory shortage "Out of memory").
TTableInfo ReadTableFile(const std::string& fileName, const std::optional<TColumnRef>& column,
                         const std::optional<TColumnRef>& timeColumn, TVector& target, TStatusSink& status);

// The start of a table, read without loading it, for a dialog that asks for
// the columns: the layout, the names and units rows, the first rows' cells
// as text (at most `previewRows`), and the column a time column is likely
// to be. Reads no further than those rows; never fails on a cell.
struct TTableOutline {
    TTableLayout Layout;
    std::size_t ColumnCount = 0;
    std::vector<std::string> ColumnNames;             // one per column, "" where none is given
    std::vector<std::vector<std::string>> UnitsRows;  // the header lines after the names, as cells
    std::vector<std::vector<std::string>> FirstRows;  // cells as written (decimal commas kept)
    std::optional<std::size_t> LikelyTimeColumn;      // TimeColumnOf(ColumnNames)
};
TTableOutline OutlineTableStream(TByteSource& source, std::size_t previewRows);

// Whether a column name says "time": time, t, seconds or elapsed time, in
// any case, with or without a unit after it in brackets ("time (s)",
// "t[s]", "Elapsed time {ms}"), spaces around ignored.
bool IsTimeColumnName(std::string_view name);
// The first column (from 1) whose name says "time", if any.
std::optional<std::size_t> TimeColumnOf(const std::vector<std::string>& names);
