#pragma once

// Signal text files: reading a file of decimal numbers into a vector, and
// writing a vector one number per line in a fixed 23-character scientific form;
// besides, the progress every reader reports, and any text written as safely
// as a signal. POSIX only. Every failure is a Failure carrying the user's message
// ("File not found", "File access denied", "I/O error 32", "Floating point
// overflow", ...); the file is closed before a failure leaves these routines.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "common/Failure.h"
#include "common/TVector.h"

// Where reading reports its progress. Progress() is called before every number,
// and at least once every 1024 bytes of a run of separators, so it must be
// cheap: an implementation keeps the latest figures and formats
// LoadingProgressText() only when it actually shows it. What the user sees last
// must be what was reported last (after a failure, the last progress text).
class TStatusSink {
public:
    virtual ~TStatusSink() = default;
    // Reading has reached `position` bytes into a file of `size` bytes: the
    // first byte of a number, or a point within a run of separators.
    // Positions never decrease during one load. For a pipe or a device,
    // whose size is not known beforehand, `size` is the count of bytes
    // received so far.
    virtual void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) = 0;
    // Reading came to its normal end: the text is "Ready".
    virtual void Ready() = 0;
};

// The sink of a reader that reports its progress to nobody.
class TQuietStatus : public TStatusSink {
public:
    void Progress(const std::string&, std::int64_t, std::int64_t) override {}
    void Ready() override {}
};

// "Loading file %s: %d of %d bytes", filled in.
std::string LoadingProgressText(const std::string& fileName, std::int64_t position, std::int64_t size);

inline constexpr const char* kReadyText = "Ready";

// Where reading a signal text file stopped short of the end of its bytes:
// at a token that is not a number, or at the 0x1A end-of-data mark.
struct TTextStop {
    std::int64_t Offset = 0;     // bytes of the file before the token or the mark
    bool EndMark = false;        // the 0x1A mark; otherwise `Token` is the word
    std::string Token;           // the token's bytes as in the file (at most 64)
    std::int64_t FileSize = -1;  // the file's bytes; -1 for a pipe or a device, whose end is never reached
};

// What one load of a signal text file took from it: the count of numbers
// appended, and where reading stopped when that was before the end.
struct TTextReadResult {
    std::size_t NumbersRead = 0;
    std::optional<TTextStop> Stop;
};

// Appends every number of the file to `target`, in file order, up to the end
// of the data or the first token that is not a number, and says how many
// numbers it appended and where it stopped. The numbers are those
// of the file as it was at one moment: when another program changes the file
// during the load, the load fails with "I/O error 32". A FIFO that no program
// writes to loads as empty. Memory follows the numbers read: the target ends
// with at most 1 MB of spare capacity. More numbers than memory can hold fail
// with "Out of memory" (kOutOfMemory), as any other shortage of memory does.
TTextReadResult ReadSignalFile(const std::string& fileName, TVector& target, TStatusSink& status);

// Writes `values` one per line (23 characters and CR LF each). A regular file
// is replaced only once the new contents are safely on disk, and never written
// in place: when no temporary file can be made beside it, the save fails and
// the old file stays as it was. A device or a FIFO is written in place; a FIFO
// that no program reads fails with "I/O error 21".
void WriteSignalFile(const std::string& fileName, const TVector& values);

// Receives text in pieces, in order.
using TTextSink = std::function<void(std::string_view)>;

// Writes the text that `produce` hands its sink, with the same safety as
// WriteSignalFile: a regular file is replaced only once the whole text is on
// disk; a failure (also one thrown by `produce`) leaves the old file as it was.
void WriteTextFile(const std::string& fileName, const std::function<void(const TTextSink&)>& produce);
