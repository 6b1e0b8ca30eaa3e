// Reading a signal file.
//
// One pass, front to back, through one buffer of 256 KB (plus a token) that
// stays in the cache: regular files, pipes and devices all take this loop,
// so memory follows the numbers read and never the bytes. Reading stops at
// the end of the data (the end of the file or the 0x1A mark, found as each
// chunk arrives) or at the first token that is not a number; no chunk after
// that is read.
//
// The file is opened with a shared lock (a writer's exclusive lock is
// "I/O error 32") and without waiting: a FIFO that no program writes to
// reads as empty instead of blocking the window for ever. Another program
// may still write to the file without taking the lock; the file's identity,
// size and modification time are taken before the first byte is read and
// again once reading stops, and any difference fails the load with
// "I/O error 32" (the file is in use by another program), so a load gives
// the file as it was at one moment or nothing. The kernel stamps a change
// made after a timestamp was read with a finer time than the previous one
// (multigrain timestamps, Linux 6.13 on ext4, xfs, btrfs and tmpfs), so even
// a rewrite of the same size within the same clock tick is seen.
//
// The target has no count to be reserved for beforehand: a count would
// need a pass of its own, during which the progress could not move forward.
// It grows instead by what the bytes still to come hold at the density seen
// so far; for files of even density (every file this program writes) that
// is one early reservation that fits to within kSpareNumbers. Large
// reservations ask for transparent huge pages, since a first touch of fresh
// memory costs several times more in 4 KB pages on the machines we run on.
// An error while the bytes are read is a file failure with its message.

#include "signal_io/SignalReader.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include "common/Failure.h"
#include "common/HugePages.h"
#include "signal_io/NumberScanner.h"
#include "signal_io/PosixFile.h"

namespace {

constexpr char kEndOfData = 0x1A;
constexpr std::size_t kMaxTokenBytes = 64;

bool IsSeparator(char c)
{
    return static_cast<unsigned char>(c) <= 0x20;
}

class TMemorySource : public TByteSource {
public:
    TMemorySource(const char* bytes, std::size_t size) : Bytes(bytes), Size(size) {}
    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, Size - Position);
        if (count > 0)
            std::memcpy(buffer, Bytes + Position, count);
        Position += count;
        return count;
    }

private:
    const char* Bytes;
    std::size_t Size;
    std::size_t Position = 0;
};

// A regular file: whole chunks, and the version check at the end.
class TFileSource : public TByteSource {
public:
    TFileSource(TPosixFile& file, const struct stat& before) : File(file), Before(before) {}
    std::size_t Read(char* buffer, std::size_t size) override { return File.ReadUpTo(buffer, size); }
    void CheckUnchanged() override { File.CheckSameVersion(Before); }

private:
    TPosixFile& File;
    struct stat Before;
};

// A pipe or a device: whatever has arrived, so the progress follows the writer.
class TStreamSource : public TByteSource {
public:
    explicit TStreamSource(TPosixFile& file) : File(file) {}
    std::size_t Read(char* buffer, std::size_t size) override { return File.ReadSome(buffer, size); }

private:
    TPosixFile& File;
};

std::size_t GrownByHalf(std::size_t current)
{
    return current + std::max<std::size_t>(current / 2, 4096);
}

// Half the machine's memory, in numbers: an estimate beyond it comes from a
// dense start of a huge file that reading may never get through (a word
// can end it), and reserving it would fail where the numbers fit.
std::size_t MostNumbersToEstimate()
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return std::size_t{1} << 27;  // 1 GB
    return static_cast<std::size_t>(pages) / 2 * static_cast<std::size_t>(pageSize) / sizeof(double);
}

// The capacity to reserve when the target is full. `numbersRead` numbers
// came from the first `consumed` bytes of a file of `fileSize` bytes. At
// most one token can start in every two bytes still to come, so that bounds
// the estimate; without a size, or before enough numbers show the density,
// the capacity grows by half.
std::size_t NextCapacity(std::size_t current, std::size_t numbersRead, std::int64_t consumed, std::int64_t fileSize)
{
    constexpr std::size_t kFirstNumbers = 4096;
    if (fileSize == kSizeUnknown || consumed >= fileSize)
        return GrownByHalf(current);
    const auto remaining = static_cast<std::size_t>(fileSize - consumed);
    const std::size_t most = current + remaining / 2 + 1;
    if (numbersRead < kFirstNumbers)
        return std::min(most, std::max(2 * current, kFirstNumbers));
    const double expected =
        static_cast<double>(remaining) * static_cast<double>(numbersRead) / static_cast<double>(consumed);
    const double estimate = static_cast<double>(current) + expected + static_cast<double>(kSpareNumbers / 2);
    static const std::size_t mostEstimated = MostNumbersToEstimate();
    if (estimate >= static_cast<double>(mostEstimated))
        return std::max(std::min(most, mostEstimated), GrownByHalf(current));
    return std::min(most, static_cast<std::size_t>(estimate));
}

void Grow(TVector& target, std::size_t numbersRead, std::int64_t consumed, std::int64_t fileSize)
{
    try {
        target.reserve(NextCapacity(target.capacity(), numbersRead, consumed, fileSize));
    } catch (const std::bad_alloc&) {
        // The estimate is more than memory gives at once; grow step by step,
        // failing only when the numbers themselves do not fit.
        target.reserve(GrownByHalf(target.capacity()));
    }
    if (target.capacity() * sizeof(double) >= (std::size_t{4} << 20))
        AdviseHugePages(target.data() + target.size(), (target.capacity() - target.size()) * sizeof(double));
}

}  // namespace

TTextReadResult ReadSignalStream(TByteSource& source, std::int64_t fileSize, const std::string& fileName,
                                 TVector& target, TStatusSink& status, std::size_t chunkBytes)
{
    chunkBytes = std::max<std::size_t>(chunkBytes, 1);
    const std::size_t startSize = target.size();
    // One token beyond a chunk, so that a token is always whole in the buffer.
    const auto buffer = std::make_unique_for_overwrite<char[]>(chunkBytes + kMaxTokenBytes);

    // The buffer holds the bytes from `bufferOffset` of the file; `p` is the
    // reading position in it and `end` the end of what has arrived (or of the
    // data, once the mark has been seen).
    std::int64_t bufferOffset = 0;
    const char* p = buffer.get();
    const char* end = buffer.get();
    bool atEnd = false;
    bool markSeen = false;
    std::optional<TTextStop> stop;
    const auto offsetOf = [&](const char* at) { return bufferOffset + (at - buffer.get()); };
    const auto refill = [&] {
        const auto kept = static_cast<std::size_t>(end - p);  // at most a token
        std::memmove(buffer.get(), p, kept);
        bufferOffset += p - buffer.get();
        char* arrived = buffer.get() + kept;
        const std::size_t got = source.Read(arrived, chunkBytes);
        p = buffer.get();
        end = arrived + got;
        if (const void* mark = std::memchr(arrived, kEndOfData, got)) {
            end = static_cast<const char*>(mark);
            atEnd = true;
            markSeen = true;
        }
        atEnd = atEnd || got == 0;
    };
    std::int64_t lastReport = 0;
    const auto report = [&](std::int64_t position) {
        lastReport = position;
        status.Progress(fileName, position, fileSize != kSizeUnknown ? fileSize : offsetOf(end));
    };

    for (;;) {
        // Separators, with a report at every kQuietProgressBytes past the last.
        for (;;) {
            const std::int64_t quietAt = lastReport + kQuietProgressBytes;
            const char* stop = quietAt < offsetOf(end) ? buffer.get() + (quietAt - bufferOffset) : end;
            while (p < stop && IsSeparator(*p))
                ++p;
            if (p == end) {
                if (atEnd)
                    break;
                refill();
            } else if (IsSeparator(*p)) {
                report(offsetOf(p));
            } else {
                break;
            }
        }
        if (p == end) {
            if (markSeen)
                stop = TTextStop{offsetOf(end), true, {}, fileSize};
            break;
        }
        while (end - p < static_cast<std::ptrdiff_t>(kMaxTokenBytes) && !atEnd)
            refill();
        report(offsetOf(p));
        const char* limit = end - p > static_cast<std::ptrdiff_t>(kMaxTokenBytes) ? p + kMaxTokenBytes : end;
        const TScannedNumber number = ScanSignalNumber(p, limit);
        if (number.Outcome == TScanOutcome::NotANumber) {
            const char* tokenEnd = std::find_if(p, limit, IsSeparator);
            stop = TTextStop{offsetOf(p), false, std::string(p, tokenEnd), fileSize};
            break;
        }
        if (number.Outcome == TScanOutcome::Overflow) {
            source.CheckUnchanged();
            throw Failure(kFloatingPointOverflow);
        }
        if (target.size() == target.capacity())
            Grow(target, target.size() - startSize, offsetOf(p), fileSize);
        target.push_back(number.Value);
        p = number.End;
    }
    source.CheckUnchanged();
    if (target.capacity() - target.size() > kSpareNumbers)
        target.shrink_to_fit();
    status.Ready();
    return TTextReadResult{target.size() - startSize, std::move(stop)};
}

TTextReadResult ReadSignalText(const char* bytes, std::size_t size, std::int64_t fileSize, const std::string& fileName,
                               TVector& target, TStatusSink& status, std::size_t chunkBytes)
{
    TMemorySource source(bytes, size);
    return ReadSignalStream(source, fileSize, fileName, target, status, chunkBytes);
}

std::string LoadingProgressText(const std::string& fileName, std::int64_t position, std::int64_t size)
{
    return "Loading file " + fileName + ": " + std::to_string(position) + " of " + std::to_string(size) + " bytes";
}

void ReadFileBytes(const std::string& fileName, const std::function<void(TByteSource&, std::int64_t)>& read)
{
    try {
        // Without waiting: a FIFO opens at once even when no program writes to it.
        TPosixFile file(fileName, O_RDONLY | O_NONBLOCK);
        file.LockShared();
        const struct stat info = file.Status();
        if (S_ISDIR(info.st_mode))
            ThrowFileError(EISDIR, fileName);
        // From here reads wait for data again; a FIFO without a writer is at its end.
        file.SetBlocking();
        if (S_ISREG(info.st_mode)) {
            TFileSource source(file, info);
            read(source, info.st_size);
        } else {
            TStreamSource source(file);
            read(source, kSizeUnknown);
        }
        file.Close();
    } catch (const std::bad_alloc&) {
        // More numbers than memory: the caller knows only Failure, and the
        // message is the one every other shortage of memory shows.
        throw Failure(kOutOfMemory);
    } catch (const std::length_error&) {
        throw Failure(kOutOfMemory);
    }
}

TTextReadResult ReadSignalFile(const std::string& fileName, TVector& target, TStatusSink& status)
{
    TTextReadResult result;
    ReadFileBytes(fileName, [&](TByteSource& source, std::int64_t fileSize) {
        result = ReadSignalStream(source, fileSize, fileName, target, status);
    });
    return result;
}
