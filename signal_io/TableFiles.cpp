// Reading tables.
//
// One pass, front to back, through one buffer, byte by byte: a line is cut
// into cells as its bytes arrive, and only the cells that matter are kept
// (every cell of a line before the rows start, since such a line may be
// the names or a units row; afterwards only the signal and the time
// column's), so a line of any length costs no more than those cells.
//
// The separator is not known before the first line that holds anything:
// that line is kept whole as it arrives, the separator is taken from it, and
// its bytes are then cut into cells as any other line's.
//
// A time column's rate needs the median step, which only the whole column
// gives: the steps are kept (one double a row) and the median is selected
// by the bits of the steps, 16 at a time, which leaves them in file order
// for the search of the first step off the median. The line of a step is
// the line of its row: rows follow each other line by line except where a
// comment or a blank line comes between, and only those places are kept.

#include "signal_io/TableFiles.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "common/Failure.h"
#include "signal_io/MessageQuoted.h"
#include "signal_io/NumberScanner.h"

namespace {

constexpr char kEndOfData = 0x1A;
constexpr std::size_t kMaxNumberBytes = 64;  // as a token of a signal text file
constexpr std::size_t kKeptCellBytes = 256;  // of a row's cell; beyond, it is too long whatever its spaces
constexpr std::size_t kColumnsListed = 20;   // in a failure that lists the columns

bool IsCellSpace(char c, char separator)
{
    return (c == ' ' || c == '\r' || c == '\t') && c != separator;
}

// A time or a step between two times, to ten significant digits: a step
// is a difference of two rounded decimals (0.006 - 0.003 is
// 0.0029999999999999996), and the text should read as the times were
// written, while a step beyond the tolerance still shows apart.
std::string TimeText(double value)
{
    char buffer[32];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
    return error == std::errc() ? std::string(buffer, end) : std::string("?");
}

// The column choices' and the cells' outcomes as numbers.
enum class TCellProblem { None, Empty, TooLong, Word, Overflow };

struct TCellValue {
    TCellProblem Problem = TCellProblem::None;
    double Value = 0;
};

TCellValue NumberOfCell(const std::string& text, bool decimalComma)
{
    if (text.empty())
        return {TCellProblem::Empty, 0};
    if (text.size() > kMaxNumberBytes)
        return {TCellProblem::TooLong, 0};
    if (static_cast<unsigned char>(text[0]) <= 0x20)
        return {TCellProblem::Word, 0};
    char bytes[kMaxNumberBytes];
    std::memcpy(bytes, text.data(), text.size());
    if (decimalComma)
        std::replace(bytes, bytes + text.size(), ',', '.');
    const char* end = bytes + text.size();
    const TScannedNumber number = ScanSignalNumber(bytes, end);
    if (number.Outcome == TScanOutcome::Overflow && number.End == end)
        return {TCellProblem::Overflow, 0};
    if (number.Outcome != TScanOutcome::Number || number.End != end)
        return {TCellProblem::Word, 0};
    return {TCellProblem::None, number.Value};
}

bool IsNumberCell(const std::string& text, bool decimalComma)
{
    const TCellProblem problem = NumberOfCell(text, decimalComma).Problem;
    return problem == TCellProblem::None || problem == TCellProblem::Overflow;
}

// The separator of a table from its first line with contents: a tab, else a
// semicolon, else a comma, outside quotes.
TTableLayout LayoutOfLine(const std::string& line)
{
    bool inQuotes = false;
    bool tab = false, semicolon = false, comma = false;
    for (const char c : line) {
        if (c == '"')
            inQuotes = !inQuotes;
        else if (!inQuotes) {
            tab = tab || c == '\t';
            semicolon = semicolon || c == ';';
            comma = comma || c == ',';
        }
    }
    if (tab)
        return {'\t', false};
    if (semicolon)
        return {';', true};
    return {',', false};
}

// Grows `values` when full, by what the bytes still to come hold at the
// rows' density so far, as the signal text reader grows its target.
void GrowFor(TVector& values, std::size_t rows, std::int64_t consumed, std::int64_t fileSize)
{
    constexpr std::size_t kFirstRows = 4096;
    const std::size_t current = values.capacity();
    std::size_t next = current + std::max<std::size_t>(current / 2, kFirstRows);
    if (fileSize != kSizeUnknown && consumed < fileSize && rows >= kFirstRows && consumed > 0) {
        const auto remaining = static_cast<std::size_t>(fileSize - consumed);
        const double expected =
            static_cast<double>(remaining) * static_cast<double>(rows) / static_cast<double>(consumed);
        // A row takes at least two bytes: a digit and its line end.
        next = std::min(current + remaining / 2 + 1,
                        static_cast<std::size_t>(static_cast<double>(current) + expected + kSpareNumbers / 2.0));
        next = std::max(next, current + 1);
    }
    try {
        values.reserve(next);
    } catch (const std::bad_alloc&) {
        values.reserve(current + std::max<std::size_t>(current / 2, kFirstRows));
    }
}

std::uint64_t OrderedBits(double value)
{
    const auto bits = std::bit_cast<std::uint64_t>(value);
    return (bits >> 63) != 0 ? ~bits : bits | (std::uint64_t{1} << 63);
}

// The k-th smallest of `values` (from 0), leaving them in their order:
// the bits that order doubles as numbers are narrowed 16 at a time.
double SelectByBits(const TVector& values, std::size_t k)
{
    std::uint64_t prefix = 0;
    std::vector<std::size_t> counts(1 << 16);
    for (int shift = 48; shift >= 0; shift -= 16) {
        std::fill(counts.begin(), counts.end(), 0);
        const std::uint64_t highMask = shift == 48 ? 0 : ~std::uint64_t{0} << (shift + 16);
        for (const double value : values) {
            const std::uint64_t bits = OrderedBits(value);
            if ((bits & highMask) == prefix)
                ++counts[(bits >> shift) & 0xFFFF];
        }
        std::size_t bucket = 0;
        while (k >= counts[bucket])
            k -= counts[bucket++];
        prefix |= static_cast<std::uint64_t>(bucket) << shift;
    }
    for (const double value : values) {
        if (OrderedBits(value) == prefix)
            return value;
    }
    return 0;  // not reached: the prefix is one of the values'
}

// One pass over a table's bytes. In the outline mode it keeps every cell of
// the first rows and stops after them; in the load mode it keeps the signal
// and time cells and appends the signal.
class TTableReader {
public:
    struct TLoad {
        const std::optional<TColumnRef>* Column;
        const std::optional<TColumnRef>* TimeColumn;
        TVector* Target;
    };

    TTableReader(TByteSource& source, std::int64_t fileSize, const std::string& fileName, TStatusSink* status,
                 std::optional<TLoad> load, std::size_t previewRows)
        : Source(source), FileSize(fileSize), FileName(fileName), Status(status), Load(load), PreviewRows(previewRows)
    {
    }

    // Reads to the end (load) or past the preview rows (outline).
    void ReadThrough(std::size_t chunkBytes)
    {
        const auto buffer = std::make_unique_for_overwrite<char[]>(chunkBytes);
        std::int64_t offset = 0;
        while (!Stopped) {
            const std::size_t got = Source.Read(buffer.get(), chunkBytes);
            if (got == 0)
                break;
            std::size_t count = got;
            if (const void* mark = std::memchr(buffer.get(), kEndOfData, got)) {
                count = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer.get());
                Stopped = true;
            }
            Received = offset + static_cast<std::int64_t>(got);
            for (std::size_t i = 0; i < count && !OutlineDone; ++i) {
                i = SkipPlainRun(buffer.get(), i, count, offset);
                if (i == count)
                    break;
                Feed(buffer[i], offset + static_cast<std::int64_t>(i));
            }
            offset += static_cast<std::int64_t>(got);
            if (OutlineDone)
                return;
        }
        if (LineStarted)
            EndLine(offset);
        if (!Load) {
            if (!OutlineStarted)
                StartOutline(Names.size());
            return;
        }
        if (!ColumnsResolved)
            ResolveColumns(Names.size());
        FinishTime();
        Source.CheckUnchanged();
    }

    TTableInfo Info;
    TTableOutline Outline;

private:
    enum class TCellState { Start, Plain, Quoted, QuoteInQuoted, AfterQuote };
    enum class TPhase { Probe, Header, Rows };

    void Report(std::int64_t position)
    {
        LastReport = position;
        if (Status != nullptr)
            Status->Progress(FileName, position, FileSize != kSizeUnknown ? FileSize : Received);
    }

    // Within an unquoted cell nothing happens before its separator or the
    // line's end: such a run is taken at once, up to where a progress report
    // is due. Returns where byte-by-byte reading goes on.
    std::size_t SkipPlainRun(const char* bytes, std::size_t i, std::size_t count, std::int64_t offset)
    {
        if (CellState != TCellState::Plain || !LineStarted || InComment)
            return i;
        const std::int64_t quietAt = LastReport + kQuietProgressBytes - offset;
        const std::size_t limit = quietAt <= static_cast<std::int64_t>(i)       ? i
                                  : quietAt >= static_cast<std::int64_t>(count) ? count
                                                                                : static_cast<std::size_t>(quietAt);
        const char separator = Info.Layout.Separator;
        std::size_t j = i;
        while (j < limit && bytes[j] != separator && bytes[j] != '\n')
            ++j;
        if (j > i && KeepsCell()) {
            const std::size_t room =
                Phase == TPhase::Rows ? kKeptCellBytes - std::min(Cell.size(), kKeptCellBytes) : j - i;
            Cell.append(bytes + i, std::min(room, j - i));
            CellTooLong = CellTooLong || room < j - i;
        }
        return j;
    }

    // The byte-order mark: the file's first three bytes, or none; held
    // back until the third tells.
    void Feed(char c, std::int64_t position)
    {
        static constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";
        if (position < 3 && MarkBytesSeen == position) {
            if (c == kByteOrderMark[position]) {
                ++MarkBytesSeen;
                return;
            }
            for (std::int64_t i = 0; i < MarkBytesSeen; ++i)
                FeedByte(kByteOrderMark[i], i);
            MarkBytesSeen = -1;
        }
        FeedByte(c, position);
    }

    // Progress as the signal text reader reports it: at the first byte of a
    // row (of any line with contents), and within anything else at every
    // kQuietProgressBytes past the last report.
    void FeedByte(char c, std::int64_t position)
    {
        if (!LineStarted) {
            LineStarted = true;
            ++Line;
            ContentReported = false;
            InComment = c == '#';
            LineHasContent = false;
            StartCells();
        }
        if (!ContentReported && c != ' ' && c != '\t' && c != '\r' && c != '\n') {
            ContentReported = true;
            Report(position);
        } else if (position - LastReport >= kQuietProgressBytes) {
            Report(position);
        }
        if (c == '\n') {
            EndLine(position);
            return;
        }
        if (InComment)
            return;
        if (Phase == TPhase::Probe) {
            ProbeLine.push_back(c);
            return;
        }
        FeedCell(c);
    }

    void StartCells()
    {
        CellIndex = 0;
        CellState = TCellState::Start;
        Cell.clear();
        CellTooLong = false;
        LineCells.clear();
        SlotFilled[0] = SlotFilled[1] = false;
    }

    bool KeepsCell() const
    {
        if (Phase != TPhase::Rows || !Load)
            return true;
        return CellIndex == SignalIndex || CellIndex == TimeIndex;
    }

    void FeedCell(char c)
    {
        const char separator = Info.Layout.Separator;
        switch (CellState) {
        case TCellState::Start:
            if (c == separator)
                return EndCell();
            if (IsCellSpace(c, separator))
                return;
            LineHasContent = true;
            if (c == '"') {
                CellState = TCellState::Quoted;
                return;
            }
            CellState = TCellState::Plain;
            return Append(c);
        case TCellState::Plain:
            if (c == separator)
                return EndCell();
            return Append(c);
        case TCellState::Quoted:
            if (c == '"') {
                CellState = TCellState::QuoteInQuoted;
                return;
            }
            return Append(c);
        case TCellState::QuoteInQuoted:
            if (c == '"') {
                CellState = TCellState::Quoted;
                return Append(c);
            }
            CellState = TCellState::AfterQuote;
            [[fallthrough]];
        case TCellState::AfterQuote:
            if (c == separator)
                return EndCell();
            if (IsCellSpace(c, separator))
                return;
            // Bytes after the closing quote are part of the cell (and make
            // a number cell a word), as written.
            return Append(c);
        }
    }

    void Append(char c)
    {
        if (!KeepsCell())
            return;
        if (Phase == TPhase::Rows && Cell.size() >= kKeptCellBytes) {
            CellTooLong = true;
            return;
        }
        Cell.push_back(c);
    }

    void EndCell()
    {
        if (KeepsCell()) {
            if (CellState == TCellState::Plain) {
                while (!Cell.empty() && IsCellSpace(Cell.back(), Info.Layout.Separator))
                    Cell.pop_back();
            }
            if (Phase == TPhase::Header || (Phase == TPhase::Rows && !Load)) {
                LineCells.push_back(Cell);
            } else if (Phase == TPhase::Rows) {
                const int slot = CellIndex == SignalIndex ? 0 : 1;
                std::swap(Slots[slot], Cell);  // a cell cut at kKeptCellBytes is still too long
                SlotFilled[slot] = true;
            }
        }
        ++CellIndex;
        CellState = TCellState::Start;
        Cell.clear();
        CellTooLong = false;
    }

    void EndLine(std::int64_t position)
    {
        LineStarted = false;
        if (InComment)
            return;
        if (Phase == TPhase::Probe) {
            const bool blank = std::all_of(ProbeLine.begin(), ProbeLine.end(),
                                           [](char c) { return c == ' ' || c == '\t' || c == '\r'; });
            if (blank) {
                ProbeLine.clear();
                return;
            }
            Info.Layout = LayoutOfLine(ProbeLine);
            Outline.Layout = Info.Layout;
            Phase = TPhase::Header;
            const std::string line = std::move(ProbeLine);
            StartCells();
            for (const char c : line)
                FeedCell(c);
        }
        EndCell();
        if (!LineHasContent)
            return;
        if (Phase == TPhase::Header) {
            const bool decimalComma = Info.Layout.DecimalComma;
            const bool allNumbers = std::all_of(LineCells.begin(), LineCells.end(), [&](const std::string& cell) {
                return cell.empty() || IsNumberCell(cell, decimalComma);
            });
            if (!allNumbers) {
                if (Names.empty() && Info.HeaderLines == 0)
                    Names = LineCells;
                else
                    UnitsRows.push_back(LineCells);
                ++Info.HeaderLines;
                return;
            }
            // The first row: the columns are known now.
            Phase = TPhase::Rows;
            const std::size_t count = Info.HeaderLines > 0 ? Names.size() : LineCells.size();
            if (!Load)
                return OutlineRow(count);
            ResolveColumns(count);
            Slots[0].clear();
            Slots[1].clear();
            SlotFilled[0] = SlotFilled[1] = false;
            for (std::size_t i = 0; i < LineCells.size(); ++i) {
                if (i == SignalIndex) {
                    Slots[0] = LineCells[i];
                    SlotFilled[0] = true;
                }
                if (i == TimeIndex) {
                    Slots[1] = LineCells[i];
                    SlotFilled[1] = true;
                }
            }
            return Row(position, LineCells.size());
        }
        if (!Load) {
            OutlineRow(Outline.ColumnCount);
            return;
        }
        Row(position, CellIndex);
    }

    void StartOutline(std::size_t count)
    {
        OutlineStarted = true;
        Outline.ColumnCount = count;
        Outline.ColumnNames = Names;
        Outline.ColumnNames.resize(count);
        Outline.UnitsRows = UnitsRows;
        Outline.LikelyTimeColumn = TimeColumnOf(Outline.ColumnNames);
    }

    void OutlineRow(std::size_t count)
    {
        if (!OutlineStarted)
            StartOutline(count);
        if (Outline.FirstRows.size() < PreviewRows)
            Outline.FirstRows.push_back(LineCells);
        LineCells.clear();
        if (Outline.FirstRows.size() >= PreviewRows) {
            OutlineDone = true;
            Stopped = true;
        }
    }

    std::string ColumnLabel(std::size_t index) const
    {
        return index < Names.size() && !Names[index].empty() ? Names[index] : std::to_string(index + 1);
    }

    std::string ColumnsText(std::size_t count) const
    {
        if (count == 0)
            return MessageQuoted(FileName) + " has no columns";
        std::string text =
            MessageQuoted(FileName) + " has " + std::to_string(count) + (count == 1 ? " column" : " columns");
        text += Info.HeaderLines > 0 ? ": " : ", without names: ";
        for (std::size_t i = 0; i < count && i < kColumnsListed; ++i) {
            text += (i > 0 ? ", " : "") + std::to_string(i + 1);
            if (i < Names.size() && !Names[i].empty())
                text += " " + MessageQuoted(Names[i]);
        }
        if (count > kColumnsListed)
            text += ", …";
        return text;
    }

    [[noreturn]] void FailChoice(const std::string& text)
    {
        Source.CheckUnchanged();
        throw Failure(text, TFailureKind::Choice);
    }

    [[noreturn]] void FailAt(std::size_t line, std::size_t column, const std::string& what,
                             TFailureKind kind = TFailureKind::General)
    {
        Source.CheckUnchanged();
        throw Failure(MessageQuoted(FileName) + ", line " + std::to_string(line) + ", column " + ColumnLabel(column) +
                          ": " + what,
                      kind);
    }

    std::size_t IndexOf(const TColumnRef& ref, std::size_t count)
    {
        if (ref.Number > 0) {
            if (ref.Number > count)
                FailChoice(MessageQuoted(FileName) + " has no column " + std::to_string(ref.Number) + "; it " +
                           ColumnsText(count).substr(MessageQuoted(FileName).size() + 1));
            return ref.Number - 1;
        }
        for (std::size_t i = 0; i < count && i < Names.size(); ++i) {
            if (Names[i] == ref.Name)
                return i;
        }
        FailChoice(MessageQuoted(FileName) + " has no column " + MessageQuoted(ref.Name) + "; it " +
                   ColumnsText(count).substr(MessageQuoted(FileName).size() + 1));
    }

    void ResolveColumns(std::size_t count)
    {
        ColumnsResolved = true;
        Info.ColumnCount = count;
        const std::optional<TColumnRef>& column = *Load->Column;
        const std::optional<TColumnRef>& timeColumn = *Load->TimeColumn;
        if (column) {
            SignalIndex = IndexOf(*column, count);
        } else if (count == 1) {
            SignalIndex = 0;
        } else if (count > 1) {
            FailChoice(ColumnsText(count));
        }
        if (timeColumn) {
            TimeIndex = IndexOf(*timeColumn, count);
            if (TimeIndex == SignalIndex)
                FailChoice("The time column and the signal column are both column " + std::to_string(TimeIndex + 1) +
                           (ColumnLabel(TimeIndex) != std::to_string(TimeIndex + 1)
                                ? " " + MessageQuoted(Names[TimeIndex])
                                : std::string()) +
                           " of " + MessageQuoted(FileName));
        }
        if (SignalIndex != kNone) {
            Info.ColumnNumber = SignalIndex + 1;
            Info.ColumnName = SignalIndex < Names.size() ? Names[SignalIndex] : std::string();
            for (const auto& units : UnitsRows)
                Info.Units.push_back(SignalIndex < units.size() ? units[SignalIndex] : std::string());
        }
        if (TimeIndex != kNone) {
            Info.Time =
                TTimeColumnInfo{TimeIndex < Names.size() ? Names[TimeIndex] : std::string(), TimeIndex + 1, 0, 0};
        }
    }

    double CellNumber(int slot, std::size_t column, std::size_t cellsInRow)
    {
        if (!SlotFilled[slot])
            FailAt(Line, column, "no cell (the row has " + std::to_string(cellsInRow) + ")");
        const std::string& text = Slots[slot];
        const TCellValue value = NumberOfCell(text, Info.Layout.DecimalComma);
        switch (value.Problem) {
        case TCellProblem::None:
            return value.Value;
        case TCellProblem::Empty:
            FailAt(Line, column, "empty cell");
        case TCellProblem::TooLong:
            FailAt(Line, column, MessageQuoted(text.substr(0, 16) + "…") + " is longer than 64 bytes");
        case TCellProblem::Word:
            FailAt(Line, column, MessageQuoted(text) + " is not a number");
        case TCellProblem::Overflow:
            FailAt(Line, column, MessageQuoted(text) + " is beyond the largest number");
        }
        return 0;
    }

    void Row(std::int64_t position, std::size_t cellsInRow)
    {
        if (SignalIndex == kNone)
            return;
        const double value = CellNumber(0, SignalIndex, cellsInRow);
        if (TimeIndex != kNone) {
            const double time = CellNumber(1, TimeIndex, cellsInRow);
            if (Info.RowsRead > 0) {
                if (Steps.size() == Steps.capacity())
                    GrowFor(Steps, Steps.size(), position, FileSize);
                Steps.push_back(time - PreviousTime);
            }
            if (Info.RowsRead == 0 || Line != PreviousLine + 1)
                LineJumps.emplace_back(Info.RowsRead, Line);
            PreviousTime = time;
            PreviousLine = Line;
        }
        TVector& target = *Load->Target;
        if (target.size() == target.capacity())
            GrowFor(target, Info.RowsRead, position, FileSize);
        target.push_back(value);
        ++Info.RowsRead;
    }

    // The line of row `row` (from 0).
    std::size_t LineOfRow(std::size_t row) const
    {
        auto jump = std::upper_bound(LineJumps.begin(), LineJumps.end(), row,
                                     [](std::size_t r, const auto& entry) { return r < entry.first; });
        --jump;
        return jump->second + (row - jump->first);
    }

    void FinishTime()
    {
        if (TimeIndex == kNone)
            return;
        const std::string column = ", column " + ColumnLabel(TimeIndex) + ": ";
        if (Info.RowsRead < 2)
            throw Failure(MessageQuoted(FileName) + column + "a rate needs at least 2 rows of times, the table has " +
                          std::to_string(Info.RowsRead));
        const double median = SelectByBits(Steps, (Steps.size() - 1) / 2);
        if (!(median > 0)) {
            const auto bad = std::find_if(Steps.begin(), Steps.end(), [](double step) { return !(step > 0); });
            const auto row = static_cast<std::size_t>(bad - Steps.begin()) + 1;
            FailAt(LineOfRow(row), TimeIndex, "the times do not increase (a step of " + TimeText(*bad) + ")",
                   TFailureKind::UnevenTimes);
        }
        for (std::size_t i = 0; i < Steps.size(); ++i) {
            if (!(std::abs(Steps[i] - median) <= kTimeStepTolerance * median))
                FailAt(LineOfRow(i + 1), TimeIndex,
                       "a step of " + TimeText(Steps[i]) + " where the steps are " + TimeText(median),
                       TFailureKind::UnevenTimes);
        }
        const double rate = RateOfStep(median);
        if (!(rate >= kLowestTableRate && rate <= kHighestTableRate))
            throw Failure(MessageQuoted(FileName) + column + "the times give a rate of " + TimeText(rate) +
                          " Hz, outside 1e-12 to 1e12 Hz");
        Info.Time->Step = median;
        Info.Time->Rate = rate;
        Steps = TVector();
    }

    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    TByteSource& Source;
    std::int64_t FileSize;
    const std::string& FileName;
    TStatusSink* Status;
    std::optional<TLoad> Load;
    std::size_t PreviewRows;

    TPhase Phase = TPhase::Probe;
    bool Stopped = false;
    bool OutlineDone = false;
    bool OutlineStarted = false;
    std::int64_t Received = 0;
    std::int64_t LastReport = 0;
    // The line being read.
    std::size_t Line = 0;
    bool LineStarted = false;
    bool ContentReported = false;
    std::int64_t MarkBytesSeen = 0;
    bool InComment = false;
    bool LineHasContent = false;
    std::string ProbeLine;
    std::vector<std::string> LineCells;
    // The cell being read.
    std::size_t CellIndex = 0;
    TCellState CellState = TCellState::Start;
    std::string Cell;
    bool CellTooLong = false;
    // The header.
    std::vector<std::string> Names;
    std::vector<std::vector<std::string>> UnitsRows;
    // The chosen columns and their cells in the current row: 0 signal, 1 time.
    bool ColumnsResolved = false;
    std::size_t SignalIndex = kNone;
    std::size_t TimeIndex = kNone;
    std::string Slots[2];
    bool SlotFilled[2] = {false, false};
    // The time column.
    TVector Steps;
    double PreviousTime = 0;
    std::size_t PreviousLine = 0;
    std::vector<std::pair<std::size_t, std::size_t>> LineJumps;  // (row, its line) where a row does not follow the last
};

}  // namespace

TColumnRef ColumnRefFromText(std::string_view text)
{
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    const bool digitsOnly = !text.empty() && text.front() != '+' && text.front() != '-' &&
                            end == text.data() + text.size() && error == std::errc();
    if (digitsOnly && number > 0)
        return TColumnRef::ByNumber(number);
    return TColumnRef::ByName(std::string(text));
}

TTableInfo ReadTableStream(TByteSource& source, std::int64_t fileSize, const std::string& fileName,
                           const std::optional<TColumnRef>& column, const std::optional<TColumnRef>& timeColumn,
                           TVector& target, TStatusSink& status, std::size_t chunkBytes)
{
    const std::size_t startSize = target.size();
    try {
        TTableReader reader(source, fileSize, fileName, &status, TTableReader::TLoad{&column, &timeColumn, &target}, 0);
        reader.ReadThrough(std::max<std::size_t>(chunkBytes, 1));
        // Spare capacity from rows that grew longer than the first ones
        // promised (a time column's growing digits) was never written to and
        // costs no memory, while a copy to fit would double it at its peak.
        const std::size_t spare = target.capacity() - target.size();
        if (spare > kSpareNumbers && spare > (target.size() - startSize) / 8)
            target.shrink_to_fit();
        status.Ready();
        return std::move(reader.Info);
    } catch (...) {
        target.resize(startSize);
        throw;
    }
}

TTableInfo ReadTableFile(const std::string& fileName, const std::optional<TColumnRef>& column,
                         const std::optional<TColumnRef>& timeColumn, TVector& target, TStatusSink& status)
{
    TTableInfo info;
    ReadFileBytes(fileName, [&](TByteSource& source, std::int64_t fileSize) {
        info = ReadTableStream(source, fileSize, fileName, column, timeColumn, target, status);
    });
    return info;
}

TTableOutline OutlineTableStream(TByteSource& source, std::size_t previewRows)
{
    const std::string noName;
    TTableReader reader(source, kSizeUnknown, noName, nullptr, std::nullopt, std::max<std::size_t>(previewRows, 1));
    reader.ReadThrough(std::size_t{1} << 16);
    TTableOutline outline = std::move(reader.Outline);
    outline.FirstRows.resize(std::min(outline.FirstRows.size(), previewRows));
    return outline;
}

double RateOfStep(double step)
{
    const double exact = 1 / step;
    if (!std::isfinite(exact))
        return exact;
    const double reach = kTimeStepTolerance / 2 * exact;
    // The fewest significant digits that land within reach; 17 always do.
    for (int digits = 1; digits <= 17; ++digits) {
        char text[32];
        std::snprintf(text, sizeof text, "%.*e", digits - 1, exact);
        const double rounded = std::strtod(text, nullptr);
        if (std::abs(rounded - exact) <= reach)
            return rounded;
    }
    return exact;
}

bool IsTimeColumnName(std::string_view name)
{
    const auto trim = [](std::string_view text) {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
            text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
            text.remove_suffix(1);
        return text;
    };
    name = trim(name);
    // A unit in brackets at the end: "time (s)", "t[s]".
    if (!name.empty() && (name.back() == ')' || name.back() == ']' || name.back() == '}')) {
        const char open = name.back() == ')' ? '(' : name.back() == ']' ? '[' : '{';
        const std::size_t at = name.rfind(open);
        if (at != std::string_view::npos)
            name = trim(name.substr(0, at));
    }
    std::string lowered(name);
    for (char& c : lowered)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return lowered == "time" || lowered == "t" || lowered == "seconds" || lowered == "elapsed time";
}

std::optional<std::size_t> TimeColumnOf(const std::vector<std::string>& names)
{
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (IsTimeColumnName(names[i]))
            return i + 1;
    }
    return std::nullopt;
}
