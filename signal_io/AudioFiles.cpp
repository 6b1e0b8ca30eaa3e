// Audio files through libsndfile.
//
// Which reader a file gets is decided by its first bytes: only a regular
// file that starts with the signature of one of the accepted containers is
// handed to libsndfile, and it must then open it as that container. Every
// other file goes to the text reader untouched. libsndfile alone would not
// do as the judge: it also recognises formats whose signatures are printable
// text (".snd", "NIST_1A", "#!AMR", ...), and it fails on some text files
// with an error of its own instead of "not recognised", so neither its
// success nor its failure tells text from audio. The signature does, and
// once it is there a failure of libsndfile means a damaged file.
//
// libsndfile corrects a WAV whose data chunk runs past the end of the file
// by reading what is there, without any error; the RIFF size is compared
// with the file's size here so that a cut-off WAV fails instead of loading
// short. FLAC and Ogg state their length (STREAMINFO, the last page's
// granule position), and reading fewer frames than stated is a failure.
//
// Writing hands libsndfile the temporary's descriptor (never closed by it),
// so the replacement rules of ReplaceFileContents hold for audio as well.

#include "AudioFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <new>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sndfile.h>

#include "PosixFile.h"

namespace {

constexpr int kHighestSampleRate = 655350;  // FLAC's limit; WAV takes it as well
constexpr std::size_t kSignatureBytes = 28;  // up to RF64's ds64 RIFF size
constexpr std::size_t kFirstReservation = std::size_t{1} << 24;  // numbers, before the stated length is trusted
constexpr std::size_t kSpareAudioNumbers = std::size_t{1} << 17;

enum class TSignature { None, Riff, Rifx, Rf64, Flac, Ogg, Id3 };

TSignature SignatureOf(const unsigned char* head, std::size_t size)
{
    const auto is = [&](std::size_t at, const char* text) {
        const std::size_t length = std::strlen(text);
        return size >= at + length && std::memcmp(head + at, text, length) == 0;
    };
    if (is(8, "WAVE")) {
        if (is(0, "RIFF"))
            return TSignature::Riff;
        if (is(0, "RIFX"))
            return TSignature::Rifx;
        if (is(0, "RF64"))
            return TSignature::Rf64;
    }
    if (is(0, "fLaC"))
        return TSignature::Flac;
    if (is(0, "OggS"))
        return TSignature::Ogg;
    if (is(0, "ID3"))
        return TSignature::Id3;
    return TSignature::None;
}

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

// Whether the RIFF (or RF64) size says more bytes than the file has. Size
// fields of 0 and all ones are the placeholders of a writer that could not
// go back to fill them in, and tell nothing. One byte is allowed for the
// pad byte of an odd chunk that some writers count but leave out.
bool ShorterThanItsHeader(TSignature signature, const unsigned char* head, std::size_t size, std::int64_t fileSize)
{
    std::uint64_t riffSize = 0;
    if (signature == TSignature::Riff)
        riffSize = Little(head + 4, 4);
    else if (signature == TSignature::Rifx)
        riffSize = Big(head + 4, 4);
    else if (signature == TSignature::Rf64 && size >= 28 && std::memcmp(head + 12, "ds64", 4) == 0)
        riffSize = Little(head + 20, 8);
    const bool placeholder = riffSize == 0 || riffSize == 0xFFFFFFFFu || riffSize == ~std::uint64_t{0};
    return !placeholder && riffSize + 8 > static_cast<std::uint64_t>(fileSize) + 1;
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
    case SF_FORMAT_WAVEX: container = "WAV"; break;
    case SF_FORMAT_RF64: container = "RF64"; break;
    case SF_FORMAT_FLAC: container = "FLAC"; break;
    case SF_FORMAT_OGG: container = "Ogg"; break;
    default: container = "audio"; break;
    }
    std::string encoding;
    switch (format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: encoding = "8-bit PCM"; break;
    case SF_FORMAT_PCM_16: encoding = "16-bit PCM"; break;
    case SF_FORMAT_PCM_24: encoding = "24-bit PCM"; break;
    case SF_FORMAT_PCM_32: encoding = "32-bit PCM"; break;
    case SF_FORMAT_FLOAT: encoding = "32-bit float"; break;
    case SF_FORMAT_DOUBLE: encoding = "64-bit float"; break;
    case SF_FORMAT_ULAW: encoding = "u-law"; break;
    case SF_FORMAT_ALAW: encoding = "A-law"; break;
    case SF_FORMAT_IMA_ADPCM: encoding = "IMA ADPCM"; break;
    case SF_FORMAT_MS_ADPCM: encoding = "MS ADPCM"; break;
    case SF_FORMAT_GSM610: encoding = "GSM 6.10"; break;
    case SF_FORMAT_VORBIS: encoding = "Vorbis"; break;
    case SF_FORMAT_OPUS: encoding = "Opus"; break;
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

[[noreturn]] void ThrowInvalidAudio(const std::string& reason)
{
    throw Failure(std::string(kInvalidAudioFile) + ": " + reason);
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


// Reads the open audio file `file` (a regular file, opened and locked) whose
// first bytes are `head` into `target`. Returns nothing for an ID3-tagged
// file that libsndfile does not open as an accepted container: the caller
// reads it as text.
std::optional<TAudioInfo> ReadAudio(TPosixFile& file, const struct stat& before, TSignature signature,
                                    const unsigned char* head, std::size_t headSize, const std::string& fileName,
                                    TVector& target, TStatusSink& status)
{
    SF_INFO info{};
    TSndfile sound(sf_open_fd(file.Descriptor(), SFM_READ, &info, SF_FALSE));
    if (!sound || !AcceptedContainer(info.format)) {
        if (signature == TSignature::Id3)
            return std::nullopt;
        ThrowInvalidAudio(sound ? "not a WAV, FLAC or Ogg stream" : LibraryReason(nullptr));
    }
    if (ShorterThanItsHeader(signature, head, headSize, before.st_size))
        ThrowInvalidAudio("the file is shorter than its header says");
    if (info.channels < 1 || info.frames < 0 || info.frames == SF_COUNT_MAX)
        ThrowInvalidAudio("the file ends before the end of its audio stream");
    sf_command(sound.get(), SFC_SET_NORM_DOUBLE, nullptr, SF_TRUE);

    const auto channels = static_cast<std::size_t>(info.channels);
    const std::int64_t frames = info.frames;
    target.reserve(target.size() + static_cast<std::size_t>(std::min<std::int64_t>(frames, kFirstReservation)));
    std::vector<double> chunk(static_cast<std::size_t>(kAudioChunkFrames) * channels);
    std::int64_t framesRead = 0;
    for (;;) {
        // Bytes are estimated from frames: compressed streams have no fixed
        // bytes per frame, and the estimate only grows with the frames.
        const auto position = frames > 0 ? static_cast<std::int64_t>(static_cast<long double>(before.st_size) *
                                                                      framesRead / frames)
                                         : 0;
        status.Progress(fileName, position, before.st_size);
        const sf_count_t got = sf_readf_double(sound.get(), chunk.data(), kAudioChunkFrames);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            const double sample = chunk[static_cast<std::size_t>(i) * channels];
            if (!std::isfinite(sample))
                ThrowInvalidAudio("a sample is not a finite number");
            target.push_back(sample);
        }
        framesRead += got;
    }
    if (sf_error(sound.get()) != SF_ERR_NO_ERROR)
        ThrowInvalidAudio(LibraryReason(sound.get()));
    if (framesRead != frames)
        ThrowInvalidAudio("the audio data ends before its stated length");
    file.CheckSameVersion(before);
    sound.reset();
    return TAudioInfo{FormatName(info.format), info.channels, 1, info.samplerate};
}

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

// The failure for libsndfile's last error while writing: the file message
// when the system refused (errno as the failing call left it), else
// libsndfile's own reason.
[[noreturn]] void ThrowWriteError(SNDFILE* file, int errnoValue, const std::string& fileName)
{
    if (errnoValue != 0 && (file == nullptr || sf_error(file) == SF_ERR_SYSTEM || sf_error(file) == SF_ERR_NO_ERROR))
        ThrowFileError(errnoValue, fileName);
    throw Failure(LibraryReason(file));
}

void WriteAudioStream(TPosixFile& file, const TVector& values, int sampleRate, TSignalFileKind kind,
                      const std::string& fileName)
{
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 1;
    // RF64 that libsndfile turns into a plain WAV at the close when the data
    // fits 4 GB, as it always does below 2^30 samples; beyond, a WAV's sizes
    // would overflow and RF64 stays.
    info.format = kind == TSignalFileKind::Wav ? (SF_FORMAT_RF64 | SF_FORMAT_FLOAT) : (SF_FORMAT_FLAC | SF_FORMAT_PCM_24);
    errno = 0;
    SNDFILE* opened = sf_open_fd(file.Descriptor(), SFM_WRITE, &info, SF_FALSE);
    if (opened == nullptr)
        ThrowWriteError(nullptr, errno, fileName);
    TSndfile sound(opened);
    if (kind == TSignalFileKind::Wav)
        sf_command(sound.get(), SFC_RF64_AUTO_DOWNGRADE, nullptr, SF_TRUE);

    constexpr std::size_t kChunk = 1 << 16;
    std::vector<float> floats;
    std::vector<int> ints;
    for (std::size_t first = 0; first < values.size(); first += kChunk) {
        const std::size_t count = std::min(kChunk, values.size() - first);
        errno = 0;
        sf_count_t written = 0;
        if (kind == TSignalFileKind::Wav) {
            floats.resize(count);
            for (std::size_t i = 0; i < count; ++i)
                floats[i] = static_cast<float>(values[first + i]);
            written = sf_write_float(sound.get(), floats.data(), static_cast<sf_count_t>(count));
        } else {
            // libsndfile keeps the top 24 bits of an int for 24-bit PCM.
            ints.resize(count);
            for (std::size_t i = 0; i < count; ++i) {
                // fmin/fmax rather than clamp: no value, not even a NaN, leaves [-1, 1].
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

}  // namespace

TSignalSource ReadSignal(const std::string& fileName, TVector& target, TStatusSink& status)
{
    {
        // Only a regular file is opened here: opening and closing a FIFO
        // would cost its writer a broken pipe before the text reader opens it.
        TPosixFile file;
        struct stat before {};
        unsigned char head[kSignatureBytes];
        ssize_t headSize = -1;
        if (::stat(fileName.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
            file.TryOpen(fileName, O_RDONLY | O_NONBLOCK) == 0 && ::fstat(file.Descriptor(), &before) == 0 &&
            S_ISREG(before.st_mode)) {
            do {
                headSize = ::pread(file.Descriptor(), head, sizeof head, 0);
            } while (headSize < 0 && errno == EINTR);
        }
        const TSignature signature =
            headSize > 0 ? SignatureOf(head, static_cast<std::size_t>(headSize)) : TSignature::None;
        if (signature != TSignature::None) {
            const std::size_t startSize = target.size();
            try {
                file.LockShared();
                file.SetBlocking();
                std::optional<TAudioInfo> audio = ReadAudio(file, before, signature, head,
                                                            static_cast<std::size_t>(headSize), fileName, target, status);
                if (audio) {
                    file.Close();
                    if (target.capacity() - target.size() > kSpareAudioNumbers)
                        target.shrink_to_fit();
                    status.Ready();
                    return TSignalSource{std::move(audio)};
                }
            } catch (const std::bad_alloc&) {
                target.resize(startSize);
                throw Failure(FileErrorMessage(kNotEnoughMemory));
            } catch (const std::length_error&) {
                target.resize(startSize);
                throw Failure(FileErrorMessage(kNotEnoughMemory));
            } catch (...) {
                target.resize(startSize);
                throw;
            }
        }
    }
    // Not audio: the text reader opens the file itself, so that its messages
    // (also for a file that could not be opened above) are its own.
    ReadSignalFile(fileName, target, status);
    return TSignalSource{};
}

TSignalFileKind SignalFileKindForName(const std::string& fileName)
{
    const std::string name = Lowered(fileName);
    if (name.ends_with(".wav"))
        return TSignalFileKind::Wav;
    if (name.ends_with(".flac"))
        return TSignalFileKind::Flac;
    return TSignalFileKind::Text;
}

void WriteAudioFile(const std::string& fileName, const TVector& values, int sampleRate, TSignalFileKind kind,
                    TSaveTemporary temporary)
{
    if (kind == TSignalFileKind::Text)
        return WriteSignalFile(fileName, values, temporary);
    if (sampleRate < 1 || sampleRate > kHighestSampleRate)
        throw Failure(kRangeCheckError);
    if (kind == TSignalFileKind::Wav) {
        for (const double value : values) {
            if (std::isinf(static_cast<float>(value)) && std::isfinite(value))
                throw Failure(kFloatingPointOverflow);
        }
    }
    ReplaceFileContents(
        fileName, [&](TPosixFile& file) { WriteAudioStream(file, values, sampleRate, kind, fileName); }, temporary);
}

void WriteSignal(const std::string& fileName, const TVector& values, int sampleRate)
{
    WriteAudioFile(fileName, values, sampleRate, SignalFileKindForName(fileName));
}
