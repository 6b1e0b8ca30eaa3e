// Audio files through libsndfile.
//
// A file comes here when its first bytes carry the signature of one of the
// accepted containers (SignalFiles.cpp says why the signature decides), and
// libsndfile must then open it as that container: once the signature is
// there, a failure of libsndfile means a damaged file.
//
// libsndfile corrects a WAV whose data chunk runs past the end of the file
// by reading what is there, without any error, so the chunks are walked
// here first and a WAV (or RF64) cut short fails. The one shortfall let
// through is the pad byte after an odd-sized data chunk that ends the file,
// which some writers count but leave out. A writer streaming to a pipe
// cannot go back to fill in the sizes and leaves placeholders instead (all
// ones, the largest signed size 0x7FFFFFFF, or sox's largest size,
// 0x7FFFF000 rounded down to whole frames);
// such a file holds its data up to its end and is read whole, as long as
// that end falls between two frames.
//
// FLAC states its length in STREAMINFO, but a stream encoded to a pipe
// says 0 (unknown), and libsndfile stops at the stated length even where
// the stream holds more. libsndfile therefore reads FLAC through a view of
// the file that shows the stated length as unknown: the whole stream is
// decoded, a stream shorter than stated fails, and one longer than stated
// loads whole (as the reference decoder does). Ogg states its length in
// its last page, and reading fewer frames than that is a failure too.
//
// Memory follows the samples kept: frames are read in chunks of at most
// kAudioChunkSamples samples, whatever the number of channels.
//
// Writing hands libsndfile the temporary's descriptor (never closed by it),
// so the replacement rules of ReplaceFileContents hold for audio as well; a
// pipe or device gets a copy of a file made whole first.

#include "signal_io/AudioFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sndfile.h>

#include "common/Failure.h"
#include "signal_io/MessageQuoted.h"
#include "signal_io/PosixFile.h"

namespace {

// The mix of channels is summed with the 64-bit mantissa of x87's 80-bit format.
static_assert(std::numeric_limits<long double>::digits == 64);

constexpr int kHighestFlacSampleRate = 655350;                   // STREAMINFO allows more, libFLAC's encoder no more
constexpr std::size_t kFirstReservation = std::size_t{1} << 24;  // numbers, before the stated length is trusted
constexpr std::size_t kSpareAudioNumbers = std::size_t{1} << 17;
constexpr int kMostWavChunks = 1 << 16;  // chunks walked before the data chunk; more is not a WAV a writer makes

std::uint64_t Little(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i)
        value = value << 8 | p[i];
    return value;
}

std::uint64_t Big(const unsigned char* p, int bytes)
{
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | p[i];
    return value;
}

[[noreturn]] void ThrowInvalidAudio(const std::string& reason)
{
    throw Failure(std::string(kInvalidAudioFile) + ": " + reason);
}

// Reads `size` bytes at `offset`, or fewer at the end of the file. Returns
// the count, or minus the errno of a failed read.
std::int64_t TryReadAt(const TPosixFile& file, unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    std::size_t got = 0;
    while (got < size) {
        const auto at = static_cast<off_t>(offset + static_cast<std::int64_t>(got));
        const ssize_t n = ::pread(file.Descriptor(), buffer + got, size - got, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -errno;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return static_cast<std::int64_t>(got);
}

std::size_t ReadAt(const TPosixFile& file, unsigned char* buffer, std::size_t size, std::int64_t offset)
{
    const std::int64_t got = TryReadAt(file, buffer, size, offset);
    if (got < 0)
        ThrowFileError(static_cast<int>(-got), file.Path());
    return static_cast<std::size_t>(got);
}

// The sizes a WAV states, as far as the walk from its start to its data
// chunk finds them.
struct TWavLayout {
    std::uint64_t RiffSize = 0;  // the RIFF size field (or ds64's, for RF64)
    bool HasData = false;
    std::uint64_t DataOffset = 0;  // of the data chunk's first byte of audio
    std::uint64_t DataSize = 0;    // the data chunk's size field (or ds64's)
    std::uint64_t BlockAlign = 0;  // bytes per frame from the format chunk, 0 when none came first
    bool HasFormat = false;        // a format chunk came before the data chunk
    std::uint64_t Channels = 0;    // the format chunk's fields
    std::uint64_t SampleRate = 0;
};

TWavLayout WavLayoutOf(const TPosixFile& file, TAudioSignature signature, std::int64_t fileSize)
{
    const bool bigEndian = signature == TAudioSignature::Rifx;
    const auto field = [bigEndian](const unsigned char* p, int bytes) {
        return bigEndian ? Big(p, bytes) : Little(p, bytes);
    };
    TWavLayout layout;
    unsigned char header[8];
    if (ReadAt(file, header, 8, 0) == 8)
        layout.RiffSize = field(header + 4, 4);
    std::uint64_t ds64Data = 0;
    std::uint64_t offset = 12;
    for (int chunk = 0; chunk < kMostWavChunks && offset + 8 <= static_cast<std::uint64_t>(fileSize); ++chunk) {
        unsigned char head[8 + 16];
        const std::size_t got = ReadAt(file, head, sizeof head, static_cast<std::int64_t>(offset));
        const std::uint64_t size = field(head + 4, 4);
        if (std::memcmp(head, "ds64", 4) == 0 && signature == TAudioSignature::Rf64 && got >= 24) {
            layout.RiffSize = Little(head + 8, 8);
            ds64Data = Little(head + 16, 8);
        } else if (std::memcmp(head, "fmt ", 4) == 0 && got >= 8 + 14) {
            layout.HasFormat = true;
            layout.Channels = field(head + 8 + 2, 2);
            layout.SampleRate = field(head + 8 + 4, 4);
            layout.BlockAlign = field(head + 8 + 12, 2);
        } else if (std::memcmp(head, "data", 4) == 0) {
            layout.HasData = true;
            layout.DataOffset = offset + 8;
            layout.DataSize = signature == TAudioSignature::Rf64 && size == 0xFFFFFFFFu ? ds64Data : size;
            break;
        }
        offset += 8 + size + (size & 1);
    }
    return layout;
}

// Whether a size field is what a streaming writer leaves for a length it
// could not know.
bool IsStreamedDataSize(std::uint64_t dataSize, std::uint64_t blockAlign)
{
    constexpr std::uint64_t kSoxLargestSize = 0x7FFFF000;
    if (dataSize == 0xFFFFFFFFu || dataSize == 0x7FFFFFFFu || dataSize == ~std::uint64_t{0})
        return true;
    return blockAlign > 0 && dataSize == kSoxLargestSize / blockAlign * blockAlign;
}

// Fails unless the file holds all the audio its header states (see the top
// of the file for the pad byte and for streamed files).
void CheckWavLength(const TPosixFile& file, TAudioSignature signature, std::int64_t fileSize)
{
    const TWavLayout layout = WavLayoutOf(file, signature, fileSize);
    const auto size = static_cast<std::uint64_t>(fileSize);
    if (layout.HasData && IsStreamedDataSize(layout.DataSize, layout.BlockAlign)) {
        if (layout.BlockAlign > 0 && size >= layout.DataOffset && (size - layout.DataOffset) % layout.BlockAlign != 0)
            ThrowInvalidAudio("the file ends inside an audio frame");
        return;
    }
    // Compared so that no sum can wrap: the file has at least the 12 bytes
    // of its signature.
    if (layout.HasData && (layout.DataOffset > size || layout.DataSize > size - layout.DataOffset))
        ThrowInvalidAudio("the file is shorter than its header says");
    const std::uint64_t riff = layout.RiffSize;
    const bool riffPlaceholder = riff == 0 || riff == 0xFFFFFFFFu || riff == ~std::uint64_t{0};
    if (riffPlaceholder || riff <= size - 8)
        return;
    const bool onlyThePadMissing =
        layout.HasData && riff == size - 7 && layout.DataSize % 2 == 1 && layout.DataOffset + layout.DataSize == size;
    if (!onlyThePadMissing)
        ThrowInvalidAudio("the file is shorter than its header says");
}

// What a WAV's format chunk states that no stream can be read with, in
// plain words: libsndfile refuses such a file with a text about its own
// structures ("Internal error : SF_INFO struct incomplete").
std::optional<std::string> WavFormatProblem(const TPosixFile& file, TAudioSignature signature, std::int64_t fileSize)
{
    if (signature != TAudioSignature::Riff && signature != TAudioSignature::Rifx && signature != TAudioSignature::Rf64)
        return std::nullopt;
    const TWavLayout layout = WavLayoutOf(file, signature, fileSize);
    if (!layout.HasFormat)
        return std::nullopt;
    if (layout.SampleRate == 0)
        return "the sample rate is 0";
    if (layout.Channels == 0)
        return "the file states 0 channels";
    return std::nullopt;
}

// Where the STREAMINFO block of a FLAC stream starts (its "fLaC" mark), or
// -1 when it is not where a FLAC file (perhaps behind one ID3v2 tag) has it.
std::int64_t FlacStreamStart(const TPosixFile& file, TAudioSignature signature)
{
    std::int64_t start = 0;
    if (signature == TAudioSignature::Id3) {
        unsigned char tag[10];
        if (ReadAt(file, tag, sizeof tag, 0) != sizeof tag)
            return -1;
        // The tag's size is "syncsafe": 7 bits a byte; a footer adds 10 bytes.
        const std::int64_t body =
            (tag[6] & 0x7F) << 21 | (tag[7] & 0x7F) << 14 | (tag[8] & 0x7F) << 7 | (tag[9] & 0x7F);
        start = 10 + body + ((tag[5] & 0x10) != 0 ? 10 : 0);
    }
    unsigned char mark[5];
    // "fLaC", then the first block's header: its type, 0, is STREAMINFO.
    if (ReadAt(file, mark, sizeof mark, start) != sizeof mark || std::memcmp(mark, "fLaC", 4) != 0 ||
        (mark[4] & 0x7F) != 0)
        return -1;
    return start;
}

// A FLAC file as libsndfile reads it: the bytes of the file, except that
// STREAMINFO's 36-bit count of samples reads as 0 (unknown). Errors of the
// system are kept for the message.
struct TFlacView {
    const TPosixFile* File = nullptr;
    std::int64_t Size = 0;
    std::int64_t Position = 0;
    std::int64_t Furthest = 0;  // the end of the furthest read: the decoder's progress
    std::int64_t CountAt = -1;  // offset of the byte whose low 4 bits start the count
    std::int64_t StatedSamples = 0;
    int Error = 0;
};

sf_count_t FlacViewLength(void* view)
{
    return static_cast<TFlacView*>(view)->Size;
}

sf_count_t FlacViewSeek(sf_count_t offset, int whence, void* data)
{
    auto& view = *static_cast<TFlacView*>(data);
    const std::int64_t base = whence == SEEK_CUR ? view.Position : whence == SEEK_END ? view.Size : 0;
    if (base + offset < 0)
        return -1;
    view.Position = base + offset;
    return view.Position;
}

sf_count_t FlacViewRead(void* buffer, sf_count_t count, void* data)
{
    auto& view = *static_cast<TFlacView*>(data);
    if (count <= 0 || view.Position >= view.Size)
        return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    const auto wanted = static_cast<std::size_t>(std::min<std::int64_t>(count, view.Size - view.Position));
    const std::int64_t got = TryReadAt(*view.File, bytes, wanted, view.Position);
    if (got < 0) {
        view.Error = static_cast<int>(-got);
        return 0;
    }
    for (std::int64_t at = view.CountAt; view.CountAt >= 0 && at < view.CountAt + 5; ++at) {
        if (at >= view.Position && at < view.Position + got)
            bytes[at - view.Position] = at == view.CountAt ? bytes[at - view.Position] & 0xF0 : 0;
    }
    view.Position += got;
    view.Furthest = std::max(view.Furthest, view.Position);
    return static_cast<sf_count_t>(got);
}

sf_count_t FlacViewWrite(const void*, sf_count_t, void*)
{
    return 0;
}

sf_count_t FlacViewTell(void* data)
{
    return static_cast<TFlacView*>(data)->Position;
}

bool AcceptedContainer(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
    case SF_FORMAT_FLAC:
    case SF_FORMAT_OGG:
        return true;
    default:
        return false;
    }
}

std::string FormatName(int format)
{
    std::string container;
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
        container = "WAV";
        break;
    case SF_FORMAT_RF64:
        container = "RF64";
        break;
    case SF_FORMAT_FLAC:
        container = "FLAC";
        break;
    case SF_FORMAT_OGG:
        container = "Ogg";
        break;
    default:
        container = "audio";
        break;
    }
    std::string encoding;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8:
        encoding = "8-bit PCM";
        break;
    case SF_FORMAT_PCM_16:
        encoding = "16-bit PCM";
        break;
    case SF_FORMAT_PCM_24:
        encoding = "24-bit PCM";
        break;
    case SF_FORMAT_PCM_32:
        encoding = "32-bit PCM";
        break;
    case SF_FORMAT_FLOAT:
        encoding = "32-bit float";
        break;
    case SF_FORMAT_DOUBLE:
        encoding = "64-bit float";
        break;
    case SF_FORMAT_ULAW:
        encoding = "u-law";
        break;
    case SF_FORMAT_ALAW:
        encoding = "A-law";
        break;
    case SF_FORMAT_IMA_ADPCM:
        encoding = "IMA ADPCM";
        break;
    case SF_FORMAT_MS_ADPCM:
        encoding = "MS ADPCM";
        break;
    case SF_FORMAT_GSM610:
        encoding = "GSM 6.10";
        break;
    case SF_FORMAT_VORBIS:
        encoding = "Vorbis";
        break;
    case SF_FORMAT_OPUS:
        encoding = "Opus";
        break;
    default: {
        SF_FORMAT_INFO info{};
        info.format = format & SF_FORMAT_SUBMASK;
        if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &info, sizeof info) == 0 && info.name != nullptr)
            encoding = info.name;
        break;
    }
    }
    return encoding.empty() ? container : container + " " + encoding;
}

// libsndfile's own text for `file`'s last error, without its closing full stop.
std::string LibraryReason(SNDFILE* file)
{
    std::string reason = sf_strerror(file);
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

struct TSndfileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};
using TSndfile = std::unique_ptr<SNDFILE, TSndfileCloser>;

// ReadAudioFile's reading, of `file` opened and locked. Returns nothing for
// an ID3-tagged file that libsndfile does not open as an accepted container.
std::optional<TAudioInfo> ReadAudio(TPosixFile& file, const struct stat& before, TAudioSignature signature,
                                    const std::string& fileName, TVector* target, TStatusSink* status, int channel)
{
    TFlacView view;
    SF_VIRTUAL_IO viewCalls{FlacViewLength, FlacViewSeek, FlacViewRead, FlacViewWrite, FlacViewTell};
    const std::int64_t flacStart =
        signature == TAudioSignature::Flac || signature == TAudioSignature::Id3 ? FlacStreamStart(file, signature) : -1;
    // Before libsndfile: a file it refuses may leave the descriptor closed.
    if (const std::optional<std::string> problem = WavFormatProblem(file, signature, before.st_size))
        ThrowInvalidAudio(*problem);
    SF_INFO info{};
    TSndfile sound;
    if (flacStart >= 0) {
        view.File = &file;
        view.Size = before.st_size;
        view.CountAt = flacStart + 8 + 13;
        unsigned char count[5];
        if (ReadAt(file, count, sizeof count, view.CountAt) == sizeof count)
            view.StatedSamples = static_cast<std::int64_t>(std::uint64_t{count[0] & 0x0Fu} << 32 | Big(count + 1, 4));
        sound.reset(sf_open_virtual(&viewCalls, SFM_READ, &info, &view));
    } else {
        sound.reset(sf_open_fd(file.Descriptor(), SFM_READ, &info, SF_FALSE));
    }
    if (view.Error != 0)
        ThrowFileError(view.Error, fileName);
    if (!sound || !AcceptedContainer(info.format)) {
        if (signature == TAudioSignature::Id3)
            return std::nullopt;
        ThrowInvalidAudio(sound ? "not a WAV, FLAC or Ogg stream" : LibraryReason(nullptr));
    }
    if (info.samplerate < 1)
        ThrowInvalidAudio("the sample rate is 0");
    if (signature == TAudioSignature::Riff || signature == TAudioSignature::Rifx || signature == TAudioSignature::Rf64)
        CheckWavLength(file, signature, before.st_size);
    // The length libsndfile found, or for FLAC the one STREAMINFO states;
    // 0 when nothing is stated (a stream encoded to a pipe).
    const bool flac = flacStart >= 0;
    const std::int64_t stated = flac ? view.StatedSamples : info.frames;
    if (info.channels < 1 || stated < 0 || (!flac && stated == SF_COUNT_MAX))
        ThrowInvalidAudio("the file ends before the end of its audio stream");
    if (target == nullptr)
        return TAudioInfo{FormatName(info.format), info.channels, 1, info.samplerate};
    if (channel != kMixedChannels && (channel < 1 || channel > info.channels))
        throw Failure(MessageQuoted(fileName) + " has no channel " + std::to_string(channel) + ": it has " +
                          std::to_string(info.channels) + (info.channels == 1 ? " channel" : " channels"),
                      TFailureKind::Choice);
    sf_command(sound.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);

    const auto channels = static_cast<std::size_t>(info.channels);
    const std::int64_t chunkFrames = AudioChunkFrames(info.channels);
    target->reserve(target->size() + static_cast<std::size_t>(std::min<std::int64_t>(stated, kFirstReservation)));
    std::vector<double> chunk(static_cast<std::size_t>(chunkFrames) * channels);
    std::int64_t framesRead = 0;
    std::int64_t lastPosition = 0;
    for (;;) {
        // Bytes are estimated from frames (compressed streams have no fixed
        // bytes per frame), or, for a FLAC stream of unstated length, taken
        // from what the decoder has read; either way they only grow.
        std::int64_t position = 0;
        if (stated > 0)
            position = static_cast<std::int64_t>(static_cast<long double>(before.st_size) * framesRead / stated);
        else if (flac)
            position = view.Furthest;
        lastPosition = std::max(lastPosition, std::min<std::int64_t>(position, before.st_size));
        status->Progress(fileName, lastPosition, before.st_size);
        const sf_count_t got = sf_readf_double(sound.get(), chunk.data(), chunkFrames);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            const double* frame = chunk.data() + static_cast<std::size_t>(i) * channels;
            if (channel != kMixedChannels) {
                const double sample = frame[channel - 1];
                if (!std::isfinite(sample))
                    ThrowInvalidAudio("a sample is not a finite number");
                target->push_back(sample);
                continue;
            }
            long double sum = 0;
            for (std::size_t c = 0; c < channels; ++c) {
                if (!std::isfinite(frame[c]))
                    ThrowInvalidAudio("a sample is not a finite number");
                sum += frame[c];
            }
            target->push_back(static_cast<double>(sum / static_cast<long double>(channels)));
        }
        framesRead += got;
    }
    if (view.Error != 0)
        ThrowFileError(view.Error, fileName);
    if (sf_error(sound.get()) != SF_ERR_NO_ERROR)
        ThrowInvalidAudio(LibraryReason(sound.get()));
    // A FLAC stream may hold more than it states; never less.
    if (flac ? framesRead < stated : framesRead != stated)
        ThrowInvalidAudio("the audio data ends before its stated length");
    file.CheckSameVersion(before);
    sound.reset();
    return TAudioInfo{FormatName(info.format), info.channels, channel, info.samplerate};
}

// The failure for libsndfile's last error while writing: the file message
// when the system refused (errno as the failing call left it), else
// libsndfile's own reason.
// libsndfile reports some refusals of the system as errors of its own (a
// FLAC header that cannot be written is "problem with initialization of
// the flac decoder"), so the errno that the failing call left decides.
[[noreturn]] void ThrowWriteError(SNDFILE* file, int errnoValue, const std::string& fileName)
{
    if (errnoValue != 0)
        ThrowFileError(errnoValue, fileName);
    throw Failure(LibraryReason(file));
}

void WriteAudioStream(TPosixFile& file, const TVector& values, int sampleRate, TAudioFormat format,
                      const std::string& fileName)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    // RF64 that libsndfile turns into a plain WAV at the close when the data
    // fits 4 GB, as it always does below 2^30 samples; beyond, a WAV's sizes
    // would overflow and RF64 stays.
    info.format =
        format == TAudioFormat::Wav ? (SF_FORMAT_RF64 | SF_FORMAT_FLOAT) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    errno = 0;
    SNDFILE* opened = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (opened == nullptr)
        ThrowWriteError(nullptr, errno, fileName);
    TSndfile sound(opened);
    if (format == TAudioFormat::Wav)
        sf_command(sound.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    constexpr std::size_t kChunk = 1 << 16;
    std::vector<float> floats;
    std::vector<int> ints;
    for (std::size_t first = 0; first < values.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, values.size() - first);
        errno = 0;
        sf_count_t written = 0;
        if (format == TAudioFormat::Wav) {
            floats.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                floats[i] = static_cast<float>(values[first + i]);
            written = sf_write_float(sound.get(), floats.data(), static_cast<sf_count_t>(count));
        } else {
            // libsndfile keeps the top 24 bits of an int for 24-bit PCM.
            // Values outside [-1, 1] were refused before anything was
            // written; the clamp keeps the rounding of the ends in range.
            ints.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                const double scaled = std::nearbyint(std::fmax(-1.0, std::fmin(values[first + i], 1.0)) * 8388608.0);
                ints[i] = static_cast<int>(std::min(scaled, 8388607.0)) * 256;
            }
            written = sf_write_int(sound.get(), ints.data(), static_cast<sf_count_t>(count));
        }
        if (written != static_cast<sf_count_t>(count))
            ThrowWriteError(sound.get(), errno, fileName);
    }
    // Closing writes the header's sizes (WAV) or the last frames (FLAC).
    errno = 0;
    if (sf_close(sound.release()) != 0)
        ThrowWriteError(nullptr, errno != 0 ? errno : EIO, fileName);
}

// libsndfile goes back at the close to fill in what it could not know
// before: a WAV's sizes, FLAC's STREAMINFO (length, checksum). A pipe or a
// device cannot go back: RF64 refuses it, and FLAC writes those bytes after
// the end of the stream. For those the whole file is made in an unnamed
// temporary of the system's temporary folder and then copied, so a FIFO
// receives exactly the bytes a regular file would hold. Where no unnamed
// temporary can be made, the stream is written straight to the device.
void WriteAudioContents(TPosixFile& file, const TVector& values, int sampleRate, TAudioFormat format,
                        const std::string& fileName)
{
    if (S_ISREG(file.Status().st_mode))
        return WriteAudioStream(file, values, sampleRate, format, fileName);
    const char* temporaryFolder = std::getenv("TMPDIR");
    TPosixFile whole;
    if (whole.TryOpen(temporaryFolder != nullptr && *temporaryFolder != '\0' ? temporaryFolder : "/tmp",
                      O_TMPFILE | O_RDWR, 0600) != 0)
        return WriteAudioStream(file, values, sampleRate, format, fileName);
    WriteAudioStream(whole, values, sampleRate, format, fileName);
    std::vector<unsigned char> buffer(std::size_t{1} << 16);
    for (std::int64_t offset = 0;;) {
        const std::size_t got = ReadAt(whole, buffer.data(), buffer.size(), offset);
        if (got == 0)
            break;
        file.WriteAll(reinterpret_cast<const char*>(buffer.data()), got);
        offset += static_cast<std::int64_t>(got);
    }
}

}  // namespace

TAudioSignature AudioSignatureOf(const unsigned char* head, std::size_t size)
{
    const auto is = [&](std::size_t at, const char* text) {
        const std::size_t length = std::strlen(text);
        return size >= at + length && std::memcmp(head + at, text, length) == 0;
    };
    if (is(8, "WAVE")) {
        if (is(0, "RIFF"))
            return TAudioSignature::Riff;
        if (is(0, "RIFX"))
            return TAudioSignature::Rifx;
        if (is(0, "RF64"))
            return TAudioSignature::Rf64;
    }
    if (is(0, "fLaC"))
        return TAudioSignature::Flac;
    if (is(0, "OggS"))
        return TAudioSignature::Ogg;
    if (is(0, "ID3"))
        return TAudioSignature::Id3;
    return TAudioSignature::None;
}

std::optional<TAudioInfo> ReadAudioFile(TPosixFile& file, const struct stat& before, TAudioSignature signature,
                                        const std::string& fileName, TVector& target, TStatusSink& status, int channel)
{
    const std::size_t startSize = target.size();
    try {
        file.LockShared();
        file.SetBlocking();
        std::optional<TAudioInfo> audio = ReadAudio(file, before, signature, fileName, &target, &status, channel);
        if (audio) {
            file.Close();
            if (target.capacity() - target.size() > kSpareAudioNumbers)
                target.shrink_to_fit();
            status.Ready();
        }
        return audio;
    } catch (const std::bad_alloc&) {
        target.resize(startSize);
        throw Failure(kOutOfMemory);
    } catch (const std::length_error&) {
        target.resize(startSize);
        throw Failure(kOutOfMemory);
    } catch (...) {
        target.resize(startSize);
        throw;
    }
}

std::optional<TAudioInfo> OutlineAudioFile(TPosixFile& file, const struct stat& before, TAudioSignature signature,
                                           const std::string& fileName)
{
    try {
        file.LockShared();
        file.SetBlocking();
        return ReadAudio(file, before, signature, fileName, nullptr, nullptr, 1);
    } catch (const std::bad_alloc&) {
        throw Failure(kOutOfMemory);
    }
}

std::int64_t AudioChunkFrames(int channels)
{
    return std::max<std::int64_t>(1, std::min(kAudioChunkFrames, kAudioChunkSamples / std::max(channels, 1)));
}

std::size_t SamplesOutsideUnitRange(const TVector& values)
{
    // Written so that a NaN counts as outside too.
    return static_cast<std::size_t>(
        std::count_if(values.begin(), values.end(), [](double value) { return !(std::abs(value) <= 1.0); }));
}

std::string FlacClippingMessage(std::size_t outside, std::size_t total)
{
    return std::to_string(outside) + " of " + std::to_string(total) +
           (outside == 1 ? " samples lies" : " samples lie") +
           " outside −1…1, which FLAC cannot hold; .wav (32-bit float) or text keeps them";
}

void WriteAudioFile(const std::string& fileName, const TVector& values, int sampleRate, TAudioFormat format,
                    TSaveTemporary temporary)
{
    if (sampleRate < 1)
        throw Failure(kRangeCheckError);
    if (format == TAudioFormat::Wav) {
        for (const double value : values) {
            if (std::isinf(static_cast<float>(value)) && std::isfinite(value))
                throw Failure(kFloatingPointOverflow);
        }
    } else {
        if (sampleRate > kHighestFlacSampleRate)
            throw Failure("FLAC cannot hold a rate of " + std::to_string(sampleRate) + " Hz (at most " +
                          std::to_string(kHighestFlacSampleRate) + " Hz); .wav or text keeps it");
        if (const std::size_t outside = SamplesOutsideUnitRange(values); outside > 0)
            throw Failure(FlacClippingMessage(outside, values.size()));
    }
    ReplaceFileContents(
        fileName, [&](TPosixFile& file) { WriteAudioContents(file, values, sampleRate, format, fileName); }, temporary);
}
