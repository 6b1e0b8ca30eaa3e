#pragma once

// The reading loop, apart from the file handling so that it can be driven
// directly (the fuzzer does, with small chunks).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "signal_io/TextFiles.h"

// Where the reading loop takes its bytes from: once, front to back.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Fills up to `size` bytes and returns the count; 0 only at the end of
    // the data. A pipe may return fewer bytes before its end.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // Throws a file failure when the bytes read so far may not all come from
    // one version of the file. Called once reading stops, before "Ready" and
    // before an overflow failure.
    virtual void CheckUnchanged() {}
};

// The size of a source that has none beforehand (a pipe, a device).
inline constexpr std::int64_t kSizeUnknown = -1;

inline constexpr std::size_t kSignalChunkBytes = 1 << 18;

// A stretch of separators this long gets a progress report of its own, so
// that the status line moves through a file of blanks too.
inline constexpr std::int64_t kQuietProgressBytes = 1024;

// Spare capacity, in numbers, that reading may leave in the target: at most
// 8 bytes per number read plus kSpareNumbers * 8 bytes (1 MB).
inline constexpr std::size_t kSpareNumbers = std::size_t{1} << 17;

// Appends the numbers of `source` to `target` as ReadSignalFile does, in one
// pass over the bytes, holding only a buffer of `chunkBytes` plus one token.
// Progress comes before every number with the position of its first byte,
// and, within a run of separators, at every kQuietProgressBytes bytes past
// the last report, with the position reached; positions never decrease. The
// size reported is `fileSize`, or for kSizeUnknown the bytes received so far.
// The target grows by an estimate from the bytes still to come (no doubling
// that leaves it half empty) and ends with at most kSpareNumbers spare.
// Throws Failure(kFloatingPointOverflow) on a too-large value; file errors
// come from the source. Returns the count appended and where reading stopped.
TTextReadResult ReadSignalStream(TByteSource& source, std::int64_t fileSize, const std::string& fileName,
                                 TVector& target, TStatusSink& status, std::size_t chunkBytes = kSignalChunkBytes);

// The same over bytes in memory, with `fileSize` normally `size`.
TTextReadResult ReadSignalText(const char* bytes, std::size_t size, std::int64_t fileSize, const std::string& fileName,
                               TVector& target, TStatusSink& status, std::size_t chunkBytes = kSignalChunkBytes);

// Opens `fileName` as ReadSignalFile does (a shared lock, a FIFO without a
// writer at its end at once, a folder refused, the version check once
// reading stops) and hands `read` its bytes with the file's size, or
// kSizeUnknown for a pipe or a device; closes the file afterwards. Memory
// shortage in `read` becomes Failure(kOutOfMemory).
void ReadFileBytes(const std::string& fileName, const std::function<void(TByteSource&, std::int64_t)>& read);
