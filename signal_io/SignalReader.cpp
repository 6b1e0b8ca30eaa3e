// Reading a signal file.
//
// The file is opened with a shared lock (a writer's exclusive lock is
// "I/O error 32") and read twice in chunks of 1 MB through one buffer that
// stays in the cache: the first pass finds the end-of-data mark and counts
// the tokens, so the target is reserved once (memory stays at 8 bytes a
// number plus the buffer, and a growing vector never holds three times its
// size); the second converts the tokens, reporting each one's byte position
// to the sink first. An error while the bytes are read is a file failure
// with its message. A pipe or device cannot be read twice and is read whole
// into memory instead.

#include "SignalReader.h"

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
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "NumberScanner.h"
#include "PosixFile.h"

namespace {

constexpr char kEndOfData = 0x1A;
constexpr std::size_t kMaxTokenBytes = 64;
constexpr int kNotEnoughMemory = 8;

bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 0x20; }

std::size_t TokensInRun(std::size_t length) { return (length + kMaxTokenBytes - 1) / kMaxTokenBytes; }

class TMemorySource : public TByteSource {
public:
    TMemorySource(const char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
    std::size_t Read(char* buffer, std::size_t size) override
    {
        const std::size_t count = std::min(size, size_ - position_);
        if (count > 0)
            std::memcpy(buffer, bytes_ + position_, count);
        position_ += count;
        return count;
    }
    void Rewind() override { position_ = 0; }

private:
    const char* bytes_;
    std::size_t size_;
    std::size_t position_ = 0;
};

class TFileSource : public TByteSource {
public:
    explicit TFileSource(TPosixFile& file) : file_(file) {}
    std::size_t Read(char* buffer, std::size_t size) override { return file_.ReadUpTo(buffer, size); }
    void Rewind() override
    {
        if (::lseek(file_.Descriptor(), 0, SEEK_SET) != 0)
            ThrowFileError(errno, file_.Path());
    }

private:
    TPosixFile& file_;
};

// The bytes of a pipe or device, which has no size beforehand: read until it ends.
std::string ReadUntilEnd(TPosixFile& file)
{
    std::string bytes;
    std::size_t size = 0;
    for (std::size_t capacity = 1 << 16;; capacity *= 2) {
        bytes.resize(capacity);
        size += file.ReadUpTo(bytes.data() + size, capacity - size);
        if (size < capacity)
            break;
    }
    bytes.resize(size);
    return bytes;
}

}  // namespace

// Tokens are counted where they start; a run longer than 64 bytes adds its
// further tokens when it ends, since only then is its length known.
void TTokenCounter::EndRun()
{
    if (run_ > kMaxTokenBytes)
        count_ += TokensInRun(run_) - 1;
    run_ = 0;
}

void TTokenCounter::Add(const char* bytes, std::size_t size)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, one bit per token byte (bit 0 first).
    constexpr auto kBitsSet = [] {
        struct {
            unsigned char counts[256];
        } table{};
        for (unsigned v = 0; v < 256; ++v)
            table.counts[v] = static_cast<unsigned char>((v & 1) + (v >> 1 & 1) + (v >> 2 & 1) + (v >> 3 & 1) +
                                                         (v >> 4 & 1) + (v >> 5 & 1) + (v >> 6 & 1) + (v >> 7));
        return table;
    }();
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));  // unsigned order as signed
    const __m128i separatorLimit = _mm_set1_epi8(static_cast<char>(0x20 ^ 0x80));
    for (; i + 16 <= size; i += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const auto token = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_cmpgt_epi8(_mm_xor_si128(block, flip), separatorLimit)));
        if (token == 0xFFFFu) {
            count_ += run_ == 0 ? 1 : 0;
            run_ += 16;
            continue;
        }
        const unsigned continuing = run_ > 0 ? 1u : 0u;  // bit 0 then continues the open run
        if (run_ > kMaxTokenBytes - 16) {  // the open run may end here past 64 bytes
            run_ += static_cast<unsigned>(__builtin_ctz(~token));
            EndRun();
        }
        const unsigned starts = token & ~((token << 1) | continuing) & 0xFFFFu;
        count_ += kBitsSet.counts[starts & 0xFF] + kBitsSet.counts[starts >> 8];
        run_ = static_cast<unsigned>(__builtin_clz(~(token << 16)));  // the run open at the top
    }
#endif
    for (; i < size; ++i) {
        if (IsSeparator(bytes[i])) {
            EndRun();
        } else {
            count_ += run_ == 0 ? 1 : 0;
            ++run_;
        }
    }
}

std::size_t TTokenCounter::Finish()
{
    EndRun();
    const std::size_t count = count_;
    count_ = 0;
    return count;
}

std::size_t CountSignalTokens(const char* bytes, std::size_t size)
{
    TTokenCounter counter;
    counter.Add(bytes, size);
    return counter.Finish();
}

void ReadSignalStream(TByteSource& source, std::int64_t fileSize, const std::string& fileName,
                      TVector& target, TStatusSink& status, std::size_t chunkBytes)
{
    chunkBytes = std::max<std::size_t>(chunkBytes, 1);
    // One token beyond a chunk, so that a token is always whole in the buffer.
    const std::size_t capacity = chunkBytes + kMaxTokenBytes;
    const auto buffer = std::make_unique_for_overwrite<char[]>(capacity);

    // Pass 1: the end of the data and the token count.
    TTokenCounter counter;
    std::size_t dataBytes = 0;
    for (;;) {
        const std::size_t got = source.Read(buffer.get(), chunkBytes);
        if (const void* mark = std::memchr(buffer.get(), kEndOfData, got)) {
            const auto before = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer.get());
            counter.Add(buffer.get(), before);
            dataBytes += before;
            break;
        }
        counter.Add(buffer.get(), got);
        dataBytes += got;
        if (got < chunkBytes)
            break;
    }
    target.reserve(target.size() + counter.Finish());

    // Pass 2: the numbers. The buffer holds the bytes from `bufferOffset`
    // of the file; `p` is the reading position in it.
    source.Rewind();
    std::size_t unread = dataBytes;
    std::int64_t bufferOffset = 0;
    const char* p = buffer.get();
    const char* end = buffer.get();
    bool atEnd = unread == 0;
    const auto refill = [&] {
        const auto kept = static_cast<std::size_t>(end - p);
        std::memmove(buffer.get(), p, kept);
        bufferOffset += p - buffer.get();
        const std::size_t wanted = std::min(capacity - kept, unread);
        const std::size_t got = source.Read(buffer.get() + kept, wanted);
        unread -= got;
        atEnd = got < wanted || unread == 0;
        p = buffer.get();
        end = buffer.get() + kept + got;
    };

    for (;;) {
        for (;;) {
            while (p != end && IsSeparator(*p))
                ++p;
            if (p != end || atEnd)
                break;
            refill();
        }
        if (p == end)
            break;
        if (end - p < static_cast<std::ptrdiff_t>(kMaxTokenBytes) && !atEnd)
            refill();
        status.Progress(fileName, bufferOffset + (p - buffer.get()), fileSize);
        const char* limit = end - p > static_cast<std::ptrdiff_t>(kMaxTokenBytes) ? p + kMaxTokenBytes : end;
        const TScannedNumber number = ScanSignalNumber(p, limit);
        if (number.outcome == TScanOutcome::NotANumber)
            break;
        if (number.outcome == TScanOutcome::Overflow)
            throw Failure(kFloatingPointOverflow);
        target.push_back(number.value);
        p = number.end;
    }
    status.Ready();
}

void ReadSignalText(const char* bytes, std::size_t size, std::int64_t fileSize, const std::string& fileName,
                    TVector& target, TStatusSink& status, std::size_t chunkBytes)
{
    TMemorySource source(bytes, size);
    ReadSignalStream(source, fileSize, fileName, target, status, chunkBytes);
}

std::string LoadingProgressText(const std::string& fileName, std::int64_t position, std::int64_t size)
{
    return "Loading file " + fileName + ": " + std::to_string(position) + " of " + std::to_string(size) +
           " bytes";
}

void ReadSignalFile(const std::string& fileName, TVector& target, TStatusSink& status)
{
    try {
        TPosixFile file(fileName, O_RDONLY);
        file.LockShared();
        struct stat info {};
        if (::fstat(file.Descriptor(), &info) != 0)
            ThrowFileError(errno, fileName);
        if (S_ISDIR(info.st_mode))
            ThrowFileError(EISDIR, fileName);
        if (S_ISREG(info.st_mode)) {
            TFileSource source(file);
            ReadSignalStream(source, info.st_size, fileName, target, status);
        } else {
            const std::string bytes = ReadUntilEnd(file);
            file.Close();
            ReadSignalText(bytes.data(), bytes.size(), static_cast<std::int64_t>(bytes.size()), fileName, target,
                           status);
        }
        file.Close();
    } catch (const std::bad_alloc&) {
        // A file larger than memory: the caller knows only Failure.
        throw Failure(FileErrorMessage(kNotEnoughMemory));
    } catch (const std::length_error&) {
        throw Failure(FileErrorMessage(kNotEnoughMemory));
    }
}
