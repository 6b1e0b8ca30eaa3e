#pragma once

// The reading loop, apart from the file handling so that it can be driven
// directly (the fuzzer does, with small chunks).

#include <cstddef>
#include <cstdint>
#include <string>

#include "SignalFiles.h"

// Where the reading loop takes its bytes from, twice: once to count the
// tokens, once to convert them.
class TByteSource {
public:
    virtual ~TByteSource() = default;
    // Fills up to `size` bytes; fewer only at the end of the data.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
    // Starts again from the first byte.
    virtual void Rewind() = 0;
};

inline constexpr std::size_t kSignalChunkBytes = 1 << 20;

// Appends the numbers of `source` to `target` as ReadSignalFile does,
// reporting progress against `fileName` and `fileSize`. A first pass counts
// the tokens up to the end-of-data mark, so the target is reserved once and
// never reallocates while it grows; the second converts them. Only a buffer
// of `chunkBytes` (plus one token) is held, not the file. Throws
// Failure(kFloatingPointOverflow) on a too-large value; file errors come
// from the source.
void ReadSignalStream(TByteSource& source, std::int64_t fileSize, const std::string& fileName,
                      TVector& target, TStatusSink& status, std::size_t chunkBytes = kSignalChunkBytes);

// The same over bytes in memory, with `fileSize` normally `size`.
void ReadSignalText(const char* bytes, std::size_t size, std::int64_t fileSize, const std::string& fileName,
                    TVector& target, TStatusSink& status, std::size_t chunkBytes = kSignalChunkBytes);

// Counts tokens (runs of bytes above 0x20, a run longer than 64 bytes
// counting once per 64 bytes begun) over bytes given in pieces; a run may
// continue from one piece into the next.
class TTokenCounter {
public:
    void Add(const char* bytes, std::size_t size);
    std::size_t Finish();

private:
    void EndRun();

    std::size_t count_ = 0;
    std::size_t run_ = 0;  // token bytes at the end of what was added so far
};

// The token count of `bytes` in one piece.
std::size_t CountSignalTokens(const char* bytes, std::size_t size);
