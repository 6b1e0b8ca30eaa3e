// Audio files: fixtures are made here with libsndfile itself, so every case
// is a file as a real writer makes it; damaged ones are real files cut short
// or overwritten.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <optional>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sndfile.h>

#include "signal_io/AudioFiles.h"
#include "signal_io/SignalFiles.h"
#include "tests/signal_io/TestFiles.h"

namespace {

using ::testing::StartsWith;

// Writes `frames` (interleaved, `channels` per frame) as `format` at `rate`.
void MakeAudio(const std::string& path, int format, int channels, int rate, const TVector& samples)
{
    // ASSERT failures here return from this helper only, so a caller carries on and fails later at
    // the file it expected. The remaining SF_INFO fields must be zero, or libsndfile may reject
    // the open.
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // With clipping on, a double outside [-1, 1] stored in an integer format becomes the nearest
    // end value; without it the sample could wrap round to the opposite sign.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    // sf_writef_double counts frames, not samples: 16000 interleaved stereo doubles are 8000
    // frames. A short write shows as a smaller return value.
    ASSERT_EQ(sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels),
              static_cast<sf_count_t>(samples.size()) / channels);
    // Closing completes the header and flushes what is buffered, so the file can be read or
    // damaged only after this has succeeded.
    ASSERT_EQ(sf_close(file), 0);
}

// A second of a 440 Hz tone at 8 kHz, with the right channel its negation.
TVector Tone(int channels, std::size_t frames = 8000)
{
    // For two channels the result holds two doubles per frame, left then right. Since right is the
    // negation of left, a reader that averaged the channels would yield silence and one that took
    // the wrong channel would yield flipped signs; both would miss the expected values.
    TVector samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 8000);
        samples.push_back(value);
        if (channels == 2)
            samples.push_back(-value);
    }
    return samples;
}

// Picks the first sample of each interleaved frame: {a, -a, b, -b} with 2 channels gives {a, b}.
// The channel count is the loop's stride, so it must be at least 1.
TVector FirstChannel(const TVector& samples, int channels)
{
    TVector first;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels))
        first.push_back(samples[i]);
    return first;
}

// Checks a finished load: the reported positions never go back (equal neighbours are allowed), the
// last one is the file's size, and each report names that same size as the total. The first check
// is an ASSERT because back() on an empty list is undefined.
void ExpectProgressGrowsToTheEnd(const TRecordingSink& sink, std::int64_t size)
{
    ASSERT_FALSE(sink.Positions.empty());
    EXPECT_TRUE(std::is_sorted(sink.Positions.begin(), sink.Positions.end()));
    EXPECT_EQ(sink.Positions.back(), size);
    for (const std::int64_t reported : sink.Sizes)
        EXPECT_EQ(reported, size);
    EXPECT_TRUE(sink.EndedReady());
}

// Length in bytes on disk. Progress is compared with this, so it counts bytes of the file rather
// than samples or frames.
std::int64_t SizeOf(const std::string& path)
{
    // The keyword struct is required here, because the function stat hides the type of the same
    // name.
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_size;
}

// One readable format: MakeAudio writes it from Format and Channels, and the load must report
// FormatName and come within Tolerance of the tone.
struct TAudioCase {
    const char* Name;
    int Format;
    int Channels;
    const char* FormatName;
    double Tolerance;  // from the stored sample width; Vorbis is lossy
};

class AudioReadTest : public TScratchFolderTest, public ::testing::WithParamInterface<TAudioCase> {};

// Writes a tone, loads it through ReadSignal and compares what was reported, the samples and the
// progress. For stereo the expected signal is the left channel alone, so Count is in frames and
// not in interleaved samples.
TEST_P(AudioReadTest, FirstChannelInUnitRangeWithFormatAndRate)
{
    const TAudioCase& c = GetParam();
    const std::string path = PathOf("tone.audio");  // no suffix helps: the contents decide
    // Three chunks and a bit, so that progress has several steps.
    const TVector samples = Tone(c.Channels, 3 * kAudioChunkFrames + 100);
    MakeAudio(path, c.Format, c.Channels, 8000, samples);

    TVector signal;
    TRecordingSink sink;
    const TSignalSource source = ReadSignal(path, signal, sink);
    ASSERT_TRUE(source.Audio.has_value());
    EXPECT_EQ(source.Audio->Format, c.FormatName);
    EXPECT_EQ(source.Audio->Channels, c.Channels);
    // Channels are numbered from 1 here, so 1 is the first.
    EXPECT_EQ(source.Audio->LoadedChannel, 1);
    EXPECT_EQ(source.Audio->SampleRate, 8000);
    const TVector expected = FirstChannel(samples, c.Channels);
    ASSERT_EQ(signal.size(), expected.size());
    // Keeps the largest deviation and checks it once, so a bad decode gives one message instead of
    // thousands. The sizes were asserted equal before, which keeps signal[i] within bounds.
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(signal[i] - expected[i]));
    EXPECT_LE(worst, c.Tolerance);
    EXPECT_EQ(source.Count, expected.size());
    ExpectProgressGrowsToTheEnd(sink, SizeOf(path));
    // The length of three full chunks and 100 frames gives 4 + 1 + 1 = 6 texts. Mono and stereo
    // share the number because a chunk has the same count of frames for both.
    EXPECT_EQ(sink.Texts.size(), 6u);  // before each of 4 chunks, once at the end, then Ready
}

// The tolerance for PCM is one whole step, 2^-15 for 16 bits and 2^-23 for 24 bits, twice the
// rounding error. For float, samples of at most 0.5 round by no more than 2^-25. WAVEX is expected
// to be reported as plain WAV. The last argument names the tests, and googletest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioReadTest,
    ::testing::Values(
        // 16-bit PCM rounds to 2^-16 (half a step of 2^-15).
        TAudioCase{"StereoWav16", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 2, "WAV 16-bit PCM", 0x1p-15},
        TAudioCase{"MonoFloatWav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, "WAV 32-bit float", 0x1p-24},
        TAudioCase{"StereoFlac24", SF_FORMAT_FLAC | SF_FORMAT_PCM_24, 2, "FLAC 24-bit PCM", 0x1p-23},
        TAudioCase{"MonoOggVorbis", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 1, "Ogg Vorbis", 0.05},
        TAudioCase{"StereoWavex", SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, 2, "WAV 24-bit PCM", 0x1p-23},
        TAudioCase{"MonoRf64", SF_FORMAT_RF64 | SF_FORMAT_PCM_16, 1, "RF64 16-bit PCM", 0x1p-15}),
    [](const auto& info) { return std::string(info.param.Name); });

// Float files are neither clipped nor scaled to [-1, 1]. 0x1p-140 lies below the smallest normal
// float, 2^-126, but is still a float denormal, so exact equality also shows that tiny values are
// not flushed to zero.
TEST_F(AudioReadTest, FloatWavKeepsValuesBeyondOne)
{
    const std::string path = PathOf("loud.wav");
    MakeAudio(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050, {1.5, -2.25, 0.5, 0x1p-140});
    TVector signal;
    TRecordingSink sink;
    EXPECT_EQ(ReadSignal(path, signal, sink).Audio->SampleRate, 22050);
    EXPECT_EQ(signal, (TVector{1.5, -2.25, 0.5, 0x1p-140}));
}

// Damaged audio: each case makes a good file and then damages it.
struct TDamageCase {
    const char* Name;
    int Format;
    // Changes the bytes in place and may shorten them; the test then writes the result over the
    // good file.
    std::function<void(std::string&)> Damage;  // on the file's bytes
    const char* Reason;                        // "": libsndfile's own reason, which depends on where the damage falls
};

class DamagedAudioTest : public TScratchFolderTest, public ::testing::WithParamInterface<TDamageCase> {};

// The target starts out holding 7.0, so a load that cleared it or left part of the data in it
// before failing would be noticed. The path has no suffix, so the damaged contents alone must
// still lead to the audio error.
TEST_P(DamagedAudioTest, FailsClearlyAndLeavesTheTargetAsItWas)
{
    const TDamageCase& c = GetParam();
    const std::string path = PathOf("damaged");
    MakeAudio(path, c.Format, 1, 8000, Tone(1, 20000));
    std::string bytes = ReadBytes(path);
    c.Damage(bytes);
    WriteBytes(path, bytes);

    TVector signal{7.0};
    TRecordingSink sink;
    const std::string expected = std::string(kInvalidAudioFile) + ": " + c.Reason;
    // A case with its own reason must match the whole message. An empty reason checks just the
    // prefix up to the colon and space, as the rest is libsndfile's wording.
    if (*c.Reason != '\0')
        EXPECT_THAT([&] { ReadSignal(path, signal, sink); }, FailsWith(expected));
    else
        EXPECT_THAT([&] { ReadSignal(path, signal, sink); }, ::testing::ThrowsMessage<Failure>(StartsWith(expected)));
    EXPECT_EQ(signal, TVector{7.0});
    EXPECT_FALSE(sink.EndedReady());
}

// Leaves the header with its stated length intact and drops the second half of the file, so the
// header promises more than is there.
void CutInHalf(std::string& bytes)
{
    bytes.resize(bytes.size() / 2);
}

// The offsets follow the WAV layout: the format chunk starts at byte 12 and takes 8 + 16 = 24
// bytes, with the channel count at 22 and the rate at 24. A cut to 20 bytes ends right after that
// chunk's size field. A FLAC needs 4 + 4 + 34 = 42 bytes for its marker, block header and
// STREAMINFO, so 40 bytes leave STREAMINFO incomplete.
INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAudioTest,
    ::testing::Values(
        TDamageCase{"WavCutInItsData", SF_FORMAT_WAV | SF_FORMAT_PCM_16, CutInHalf,
                    "the file is shorter than its header says"},
        TDamageCase{"WavCutInItsHeader", SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(20); }, ""},
        TDamageCase{"WavFormatChunkOverwritten", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                    [](std::string& b) { std::memset(b.data() + 12, 0x55, 24); }, ""},
        // libsndfile's own words for these name its structures, not the file's fault.
        TDamageCase{"WavRateZero", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                    [](std::string& b) { std::memset(b.data() + 24, 0, 4); }, "the sample rate is 0"},
        TDamageCase{"WavNoChannels", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                    [](std::string& b) { std::memset(b.data() + 22, 0, 2); }, "the file states 0 channels"},
        TDamageCase{"FlacCutInHalf", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, CutInHalf,
                    "the audio data ends before its stated length"},
        TDamageCase{"FlacHeaderOnly", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(40); }, ""},
        TDamageCase{"OggCutInHalf", SF_FORMAT_OGG | SF_FORMAT_VORBIS, CutInHalf, ""}),
    [](const auto& info) { return std::string(info.param.Name); });

// WAV and RF64 built byte by byte, so that every size field is exactly
// what a case needs.
std::string Le(std::uint64_t value, int bytes)
{
    // Appends the lowest byte first: Le(8000, 4), 8000 being 0x1F40, gives 40 1F 00 00. Bits above
    // the requested width are dropped silently, so the caller must choose a width that holds the
    // value.
    std::string text;
    for (int i = 0; i < bytes; ++i)
        text += static_cast<char>(value >> (8 * i) & 0xFF);
    return text;
}

// A PCM WAV ("RIFF") or RF64 of `data` (a pad byte follows when it is odd)
// and then `after`, whole chunks. The size fields are the true ones unless
// given; `cut` bytes are then taken off the end.
std::string PcmWav(const std::string& container, int channels, int bits, const std::string& data,
                   std::optional<std::uint64_t> riffSize = {}, std::optional<std::uint64_t> dataSize = {},
                   const std::string& after = "", std::size_t cut = 0)
{
    // Bytes per frame: 2 channels of 16 bits give 4. The format chunk below also derives the byte
    // rate from it, 8000 * 4 = 32000.
    const int blockAlign = channels * bits / 8;
    const std::string format = "fmt " + Le(16, 4) + Le(1, 2) + Le(channels, 2) + Le(8000, 4) +
                               Le(8000 * blockAlign, 4) + Le(blockAlign, 2) + Le(bits, 2);
    // RIFF chunks start on even offsets, so odd data gets a zero byte. The pad counts in the RIFF
    // size but not in the data chunk's own size.
    const std::string audio = data + (data.size() % 2 == 1 ? std::string(1, '\0') : "");
    const bool rf64 = container == "RF64";
    const std::size_t ds64Bytes = rf64 ? 8 + 28 : 0;
    // The RIFF size covers everything after its own 8 bytes. Four mono 16-bit samples give 4 + 0 +
    // 24 + 8 + 8 + 0 = 44 in a file of 52 bytes; an RF64 adds 36 for its ds64 chunk.
    const std::uint64_t trueRiff = 4 + ds64Bytes + format.size() + 8 + audio.size() + after.size();
    const std::uint64_t riff = riffSize.value_or(trueRiff);
    const std::uint64_t dataField = dataSize.value_or(data.size());
    std::string bytes;
    if (rf64) {
        // RF64 puts all ones in the two 32-bit size fields and the real sizes in ds64, whose 28
        // bytes are three 64-bit numbers (RIFF size, data size, frame count) and a 32-bit table
        // length of 0.
        bytes = "RF64" + Le(0xFFFFFFFF, 4) + "WAVE" + "ds64" + Le(28, 4) + Le(riff, 8) + Le(dataField, 8) +
                Le(data.size() / static_cast<std::size_t>(blockAlign), 8) + Le(0, 4) + format + "data" +
                Le(0xFFFFFFFF, 4);
    } else {
        bytes = "RIFF" + Le(riff, 4) + "WAVE" + format + "data" + Le(dataField, 4);
    }
    bytes += audio + after;
    // The cut comes last and leaves the size fields alone, so the header still describes the uncut
    // file. It must not exceed the file's length.
    bytes.resize(bytes.size() - cut);
    return bytes;
}

// `count` 16-bit samples, the k-th (k from 1) (k % 31) * 1024, and what
// the first of every `channels` reads as.
std::string Pcm16(int count)
{
    // The largest sample is 30 * 1024 = 30720, below 32768, so none turns negative. Sample 1 is
    // 1024, stored as 00 04. The period of 31 makes neighbouring samples differ, which exposes a
    // shifted read.
    std::string data;
    for (int k = 1; k <= count; ++k)
        data += Le(static_cast<std::uint64_t>(k % 31 * 1024), 2);
    return data;
}
// Mirrors Pcm16 and must change with it. Dividing by 32768 is exact, so tests can compare with ==.
// Pcm16Values(6, 3) takes samples 1 and 4: 1024 / 32768 = 0.03125 and 4096 / 32768 = 0.125.
TVector Pcm16Values(int count, int channels = 1)
{
    TVector values;
    for (int k = 1; k <= count; k += channels)
        values.push_back(k % 31 * 1024 / 32768.0);
    return values;
}

// A complete chunk of 12 bytes, 8 of header and the 4 of "INFO". Its length is even, so it needs
// no pad.
const std::string kListChunk = "LIST" + Le(4, 4) + "INFO";
constexpr std::uint64_t kSoxLargest = 0x7FFFF000;  // what sox writes to a pipe, rounded down to whole frames

// An empty Failure means that the file must load as Values; otherwise Failure is the reason
// expected after the invalid-audio prefix, and Values goes unused.
struct TWavLengthCase {
    const char* Name;
    std::string Bytes;
    TVector Values;  // what loads, when `failure` is empty
    std::string Failure;
};

// The cases separate a truncated file from one whose writer could not know its length. A missing
// final pad byte is forgiven, since no sample is lost; one byte more, or a byte missing from a
// later chunk, is an error. Placeholder sizes (a RIFF size of 0, sox's value, all ones, the
// largest signed number) mean reading to the end of the file, which must fall on a frame boundary:
// 7 bytes of 4-byte frames leave 3 over and fail. A size 2 below sox's is taken literally.
class WavLengthTest : public TScratchFolderTest, public ::testing::WithParamInterface<TWavLengthCase> {};

TEST_P(WavLengthTest, LoadsWholeOrFails)
{
    const TWavLengthCase& c = GetParam();
    const std::string path = PathOf("signal.wav");
    WriteBytes(path, c.Bytes);
    TVector signal;
    TRecordingSink sink;
    if (c.Failure.empty()) {
        const TSignalSource source = ReadSignal(path, signal, sink);
        EXPECT_TRUE(source.Audio.has_value());
        EXPECT_EQ(signal, c.Values);
        // Count is frames: the three-channel case has 6 samples but loads 2.
        EXPECT_EQ(source.Count, c.Values.size());
        EXPECT_TRUE(sink.EndedReady());
    } else {
        EXPECT_THAT([&] { ReadSignal(path, signal, sink); },
                    FailsWith(std::string(kInvalidAudioFile) + ": " + c.Failure));
        EXPECT_TRUE(signal.empty());
    }
}

const std::string kShorter = "the file is shorter than its header says";
const std::string kOddData = "\x81\x82\x83";  // three 8-bit samples: an odd data chunk
// 8-bit WAV samples are unsigned with zero at 128, so 0x81 = 129 reads as (129 - 128) / 128 =
// 1/128.
const TVector kOddValues{1 / 128.0, 2 / 128.0, 3 / 128.0};

// clang-format off
INSTANTIATE_TEST_SUITE_P(Cases, WavLengthTest, ::testing::Values(
    //             name                       bytes                                                                  values             failure
    TWavLengthCase{"Whole",                   PcmWav("RIFF", 1, 16, Pcm16(4)),                                         Pcm16Values(4),    ""},
    TWavLengthCase{"MissingLastByte",         PcmWav("RIFF", 1, 16, Pcm16(4), {}, {}, "", 1),                          {},                kShorter},
    TWavLengthCase{"MissingLastSample",       PcmWav("RIFF", 1, 16, Pcm16(4), {}, {}, "", 2),                          {},                kShorter},
    TWavLengthCase{"StereoMissingLastByte",   PcmWav("RIFF", 2, 16, Pcm16(4), {}, {}, "", 1),                          {},                kShorter},
    TWavLengthCase{"Rf64Whole",               PcmWav("RF64", 1, 16, Pcm16(4)),                                         Pcm16Values(4),    ""},
    TWavLengthCase{"Rf64MissingLastByte",     PcmWav("RF64", 1, 16, Pcm16(4), {}, {}, "", 1),                          {},                kShorter},
    TWavLengthCase{"ChunkAfterDataCut",       PcmWav("RIFF", 1, 16, Pcm16(4), {}, {}, kListChunk, 1),                  {},                kShorter},
    TWavLengthCase{"OddDataWithPad",          PcmWav("RIFF", 1, 8, kOddData),                                          kOddValues,        ""},
    TWavLengthCase{"OddDataMissingItsPad",    PcmWav("RIFF", 1, 8, kOddData, {}, {}, "", 1),                           kOddValues,        ""},
    TWavLengthCase{"Rf64OddDataMissingItsPad",PcmWav("RF64", 1, 8, kOddData, {}, {}, "", 1),                           kOddValues,        ""},
    TWavLengthCase{"OddDataMissingPadAndMore",PcmWav("RIFF", 1, 8, kOddData, {}, {}, "", 2),                           {},                kShorter},
    TWavLengthCase{"OddDataThenChunkCut",     PcmWav("RIFF", 1, 8, kOddData, {}, {}, kListChunk, 1),                   {},                kShorter},
    TWavLengthCase{"RiffSizeZero",            PcmWav("RIFF", 1, 16, Pcm16(4), 0),                                      Pcm16Values(4),    ""},
    TWavLengthCase{"SoxStreamed",             PcmWav("RIFF", 1, 16, Pcm16(4), kSoxLargest + 36, kSoxLargest),          Pcm16Values(4),    ""},
    TWavLengthCase{"SoxStreamedThreeChannels",PcmWav("RIFF", 3, 16, Pcm16(6), 0x7FFFF024, kSoxLargest / 6 * 6),        Pcm16Values(6, 3), ""},
    TWavLengthCase{"AllOnesStreamed",         PcmWav("RIFF", 1, 16, Pcm16(4), 0xFFFFFFFF, 0xFFFFFFFF),                 Pcm16Values(4),    ""},
    TWavLengthCase{"LargestSignedStreamed",   PcmWav("RIFF", 1, 16, Pcm16(4), 0x7FFFFFFF, 0x7FFFFFFF),                 Pcm16Values(4),    ""},
    TWavLengthCase{"StreamedEndsInAFrame",    PcmWav("RIFF", 2, 16, Pcm16(4), kSoxLargest + 36, kSoxLargest, "", 1),   {},                "the file ends inside an audio frame"},
    TWavLengthCase{"NearlySoxSizeIsNoStream", PcmWav("RIFF", 1, 16, Pcm16(4), kSoxLargest + 34, kSoxLargest - 2),      {},                kShorter}),
    [](const auto& info) { return std::string(info.param.Name); });
// clang-format on

// FLAC states its length in STREAMINFO (0: unknown, as a stream encoded to
// a pipe leaves it); the stream decides what loads.
struct TFlacLengthCase {
    const char* Name;
    std::uint64_t Stated;  // the count STREAMINFO is made to say
    bool Id3;              // an ID3v2 tag before the stream
    std::string Failure;   // "" when all 20000 samples load
};

// An unknown length, or one below the real count, must not shorten what loads: with 15000 stated,
// all 20000 samples are expected. A length above the real count means that audio is missing and
// fails, also behind a tag.
class FlacLengthTest : public TScratchFolderTest, public ::testing::WithParamInterface<TFlacLengthCase> {};

TEST_P(FlacLengthTest, LoadsTheWholeStreamOrFails)
{
    const TFlacLengthCase& c = GetParam();
    const std::string path = PathOf("signal.flac");
    const TVector tone = Tone(1, 20000);
    MakeAudio(path, SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 1, 8000, tone);
    std::string bytes = ReadBytes(path);
    // The patch offsets assume the marker at byte 0 and STREAMINFO's content at byte 8, after the
    // marker and a 4-byte block header. This is why the ID3 tag is put in front only after the
    // count has been patched.
    ASSERT_EQ(bytes.substr(0, 4), "fLaC");
    // The count: the low 4 bits of STREAMINFO's byte 13 and its bytes 14 to 17.
    bytes[8 + 13] = static_cast<char>((bytes[8 + 13] & 0xF0) | static_cast<char>(c.Stated >> 32 & 0x0F));
    // FLAC numbers are big-endian, the reverse of Le. For 15000 = 0x3A98 the four bytes become 00
    // 00 3A 98. In the byte before them the upper four bits belong to the sample width and are
    // kept.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(8 + 14 + i)] = static_cast<char>(c.Stated >> (24 - 8 * i) & 0xFF);
    // An ID3v2 size holds 7 bits per byte, so 01 05 means 1 * 128 + 5 = 133, the number of zero
    // bytes that follow; read as a plain number it would be 261 and miss the stream. The explicit
    // length 4 keeps the zero bytes that would otherwise end the literal.
    if (c.Id3)
        bytes = "ID3\x04" + std::string(2, '\0') + std::string("\0\0\x01\x05", 4) + std::string(133, '\0') + bytes;
    WriteBytes(path, bytes);

    TVector signal;
    TRecordingSink sink;
    if (c.Failure.empty()) {
        const TSignalSource source = ReadSignal(path, signal, sink);
        ASSERT_TRUE(source.Audio.has_value());
        EXPECT_EQ(source.Count, tone.size());
        ASSERT_EQ(signal.size(), tone.size());
        for (std::size_t i = 0; i < tone.size(); ++i)
            ASSERT_NEAR(signal[i], tone[i], 0x1p-15) << i;
        // SizeOf includes the ID3 tag, so progress must reach the end of the whole file and not
        // just of the FLAC stream.
        ExpectProgressGrowsToTheEnd(sink, SizeOf(path));
    } else {
        EXPECT_THAT([&] { ReadSignal(path, signal, sink); },
                    FailsWith(std::string(kInvalidAudioFile) + ": " + c.Failure));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FlacLengthTest,
    ::testing::Values(TFlacLengthCase{"Stated", 20000, false, ""}, TFlacLengthCase{"Unstated", 0, false, ""},
                      TFlacLengthCase{"UnstatedBehindId3", 0, true, ""},
                      TFlacLengthCase{"StatesFewer", 15000, false, ""},
                      TFlacLengthCase{"StatesMore", 30000, false, "the audio data ends before its stated length"},
                      TFlacLengthCase{"StatesMoreBehindId3", 30000, true,
                                      "the audio data ends before its stated length"}),
    [](const auto& info) { return std::string(info.param.Name); });

// 1024 channels of 16 frames (32 KB): the buffer follows the samples kept,
// not channels times a chunk of frames (which took 512 MB).
TEST_F(TScratchFolderTest, ManyChannelsReadThroughABoundedBuffer)
{
    const std::string path = PathOf("wide.wav");
    constexpr int kChannels = 1024;
    WriteBytes(path, PcmWav("RIFF", kChannels, 16, Pcm16(16 * kChannels)));
    const std::string outcome = RunInChild(
        [&] {
            // ru_maxrss is a peak that never falls, counted in kilobytes on Linux, so 64 * 1024 is
            // 64 MB. In a process that had already peaked higher, the growth would read as 0. The
            // verdict comes back as text, so a wrong signal and excess memory both show in one
            // comparison.
            rusage before{};
            ::getrusage(RUSAGE_SELF, &before);
            TVector signal;
            TQuietStatus quiet;
            const TSignalSource source = ReadSignal(path, signal, quiet);
            rusage after{};
            ::getrusage(RUSAGE_SELF, &after);
            // 16 values are expected, one per frame, from samples 1, 1025, 2049 and so on. Sample
            // 1025 is 1025 % 31 = 2, so it reads as 2048 / 32768 = 0.0625.
            return std::string(signal == Pcm16Values(16 * kChannels, kChannels) && source.Audio ? "loaded" : "wrong") +
                   ", memory grew by " + (after.ru_maxrss - before.ru_maxrss < 64 * 1024 ? "less than" : "more than") +
                   " 64 MB";
        },
        60);
    EXPECT_EQ(outcome, "loaded, memory grew by less than 64 MB");
    // Mono and stereo get the full chunk of frames. At 1024 channels the number of frames shrinks
    // until frames times channels equals the sample limit exactly.
    EXPECT_EQ(AudioChunkFrames(1), kAudioChunkFrames);
    EXPECT_EQ(AudioChunkFrames(2), kAudioChunkFrames);
    EXPECT_EQ(AudioChunkFrames(kChannels) * kChannels, kAudioChunkSamples);
}

class AudioWriteTest : public TScratchFolderTest {
protected:
    // Loads a saved file and checks its rate. It returns a value, so ASSERT macros, which return
    // void, cannot be used; the if keeps the rate check from reading an empty Audio.
    TVector ReadBack(const std::string& path, int expectedRate)
    {
        TVector signal;
        TRecordingSink sink;
        const TSignalSource source = ReadSignal(path, signal, sink);
        EXPECT_TRUE(source.Audio.has_value());
        if (source.Audio) {
            EXPECT_EQ(source.Audio->SampleRate, expectedRate);
        }
        return signal;
    }
};

TEST_F(AudioWriteTest, WavFloatRoundTripIsBitExactAndKeepsLoudValues)
{
    // Values that floats hold exactly, beyond [-1, 1] included.
    const TVector values{0.0, -0.0, 1.0, -1.0, 1.5, -3.25, 0x1p-149, 0x1.fffffep127, 0.1f, -0.7f};
    // The upper-case suffix must still select WAV, which the RIFF marker confirms.
    const std::string path = PathOf("out.WAV");
    WriteSignal(path, values, 48000);
    EXPECT_EQ(ReadBytes(path).substr(0, 4), "RIFF");
    const TVector back = ReadBack(path, 48000);
    ASSERT_EQ(back.size(), values.size());
    // Compares bits, because == treats -0.0 and 0.0 as equal and would miss a lost sign. The list
    // includes the smallest float denormal, 0x1p-149, and the largest finite float,
    // 0x1.fffffep127.
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::memcmp(&back[i], &values[i], sizeof(double)), 0) << i;

    // Doubles round to the nearest float.
    WriteSignal(path, {0.1}, 48000);
    EXPECT_EQ(ReadBack(path, 48000), TVector{static_cast<double>(0.1f)});
}

TEST_F(AudioWriteTest, FlacRoundTripWithin24Bits)
{
    // The small offsets, at most 6e-9 against a 24-bit step of about 1.2e-7, move values off round
    // numbers. At i = 1000 the sum is 1 + 6e-9, which FLAC saving would refuse, hence the clamp.
    TVector values;
    for (int i = -1000; i <= 1000; ++i)
        values.push_back(std::clamp(i / 1000.0 + (i % 7) * 1e-9, -1.0, 1.0));
    // The ends are inside: +1 rounds to the largest 24-bit sample.
    values.push_back(1.0);
    values.push_back(-1.0);
    const std::string path = PathOf("out.Flac");
    WriteSignal(path, values, 96000);
    const TVector back = ReadBack(path, 96000);
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(back[i], values[i], 0x1p-23) << i;
    // 24-bit samples run from -8388608 to 8388607. So +1 would need 8388608 and becomes 8388607 /
    // 8388608 = 1 - 2^-23, while -1 is held exactly.
    EXPECT_EQ(back[back.size() - 2], 1.0 - 0x1p-23);
    EXPECT_EQ(back.back(), -1.0);
}

// WAV holds any rate a file can come with; FLAC up to 655350 Hz.
TEST_F(AudioWriteTest, WavKeepsAnyRateFlacItsHighest)
{
    // The same name is saved again for each rate, so every pass also replaces an existing file.
    // Both samples are exact in float and in 24 bits, which allows comparing with ==.
    for (const int rate : {1, 655351, 768000, 10000000, std::numeric_limits<int>::max()}) {
        WriteSignal(PathOf("fast.wav"), {0.25, -0.5}, rate);
        EXPECT_EQ(ReadBack(PathOf("fast.wav"), rate), (TVector{0.25, -0.5})) << rate;
    }
    WriteSignal(PathOf("fast.flac"), {0.25, -0.5}, 655350);
    EXPECT_EQ(ReadBack(PathOf("fast.flac"), 655350), (TVector{0.25, -0.5}));
}

// Saves refused before anything is written: a name of an audio type Save
// cannot write, values a FLAC cannot hold, rates out of a type's range. An
// old file of that name stays byte for byte; none is made where there was
// none.
struct TRefusedSave {
    const char* Name;
    // Just the suffix; the test puts "old" or "new" in front to name its two files.
    const char* FileName;
    TVector Values;
    int Rate;
    std::string Message;
};

class RefusedSaveTest : public AudioWriteTest, public ::testing::WithParamInterface<TRefusedSave> {};

// Each case is tried over an existing file and under an unused name, with the same message
// expected. The folder is counted after both attempts, so a temporary left by either would make
// the count exceed 1.
TEST_P(RefusedSaveTest, FailsBeforeWritingAndKeepsTheOldFile)
{
    const TRefusedSave& c = GetParam();
    const std::string old = PathOf(std::string("old") + c.FileName);
    const std::string fresh = PathOf(std::string("new") + c.FileName);
    WriteBytes(old, "old");
    EXPECT_THAT([&] { WriteSignal(old, c.Values, c.Rate); }, FailsWith(c.Message));
    EXPECT_THAT([&] { WriteSignal(fresh, c.Values, c.Rate); }, FailsWith(c.Message));
    EXPECT_EQ(ReadBytes(old), "old");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Folder()), {}), 1);  // no temporary left
}

// Beats of ±`amplitude` around two samples at zero, as a text ECG in
// microvolts has them.
TVector Ecg(std::size_t count, double amplitude)
{
    // Magnitudes run from amplitude to amplitude * (1 + 16/17). With 300 each beat is therefore
    // far outside [-1, 1], and of 1024 samples only those at 0 and 512 are inside, which gives the
    // 1022 in the refusal. Count must be at least 2 for the two zeros to be distinct.
    TVector values(count);
    for (std::size_t i = 0; i < count; ++i)
        values[i] = (i % 3 == 0 ? -amplitude : amplitude) * (1.0 + static_cast<double>(i % 17) / 17.0);
    values[0] = 0.0;
    values[count / 2] = 0.0;
    return values;
}

// The message shows the suffix in lower case, also when the file is named .OGG.
const char* const kOggRefused = "Cannot save as .ogg: signals are saved as text, .wav or .flac";

// The limits are tested one step beyond: nextafter gives the closest double outside [-1, 1], and
// 655351 is one above the highest FLAC rate. NaN counts as outside. The Opus case has no samples,
// so its name alone must cause the refusal. 1e39 exceeds the largest float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedSaveTest,
    ::testing::Values(
        TRefusedSave{"Ogg", ".ogg", {0.5}, 8000, kOggRefused},
        TRefusedSave{"OggUpperCase", ".OGG", {0.5}, 8000, kOggRefused},
        TRefusedSave{"Oga", ".oga", {0.5}, 8000, "Cannot save as .oga: signals are saved as text, .wav or .flac"},
        TRefusedSave{"Opus", ".opus", {}, 8000, "Cannot save as .opus: signals are saved as text, .wav or .flac"},
        TRefusedSave{"Rf64", ".rf64", {0.5}, 8000, "Cannot save as .rf64: signals are saved as text, .wav or .flac"},
        TRefusedSave{
            "FlacEcg", ".flac", Ecg(1024, 300), 8000,
            "1022 of 1024 samples lie outside −1…1, which FLAC cannot hold; .wav (32-bit float) or text keeps them"},
        TRefusedSave{
            "FlacJustAboveOne",
            ".flac",
            {1.0, -1.0, std::nextafter(1.0, 2.0)},
            8000,
            "1 of 3 samples lies outside −1…1, which FLAC cannot hold; .wav (32-bit float) or text keeps them"},
        TRefusedSave{
            "FlacJustBelowMinusOne",
            ".flac",
            {0.0, std::nextafter(-1.0, -2.0)},
            8000,
            "1 of 2 samples lies outside −1…1, which FLAC cannot hold; .wav (32-bit float) or text keeps them"},
        TRefusedSave{
            "FlacNaN",
            ".flac",
            {0.0, std::nan("")},
            8000,
            "1 of 2 samples lies outside −1…1, which FLAC cannot hold; .wav (32-bit float) or text keeps them"},
        TRefusedSave{"FlacRate",
                     ".flac",
                     {0.5},
                     768000,
                     "FLAC cannot hold a rate of 768000 Hz (at most 655350 Hz); .wav or text keeps it"},
        TRefusedSave{"FlacRateJustAbove",
                     ".flac",
                     {0.5},
                     655351,
                     "FLAC cannot hold a rate of 655351 Hz (at most 655350 Hz); .wav or text keeps it"},
        TRefusedSave{"WavBeyondFloat", ".wav", {0.5, 1e39}, 8000, kFloatingPointOverflow},
        TRefusedSave{"WavRateZero", ".wav", {0.5}, 0, kRangeCheckError},
        TRefusedSave{"FlacRateZero", ".flac", {0.5}, 0, kRangeCheckError}),
    [](const auto& info) { return std::string(info.param.Name); });

// A program reading a FIFO gets the very bytes a regular file would hold:
// a whole WAV, and a FLAC that states its length, with nothing after it.
class FifoAudioTest : public TScratchFolderTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(FifoAudioTest, ReceivesWhatAFileHolds)
{
    const std::string fifo = PathOf(std::string("fifo") + GetParam());
    const std::string file = PathOf(std::string("file") + GetParam());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const TVector values = Tone(1, 1000);
    WriteSignal(file, values, 8000);
    // The reader must be open first: opening a FIFO for writing blocks until there is a reader,
    // and this test has one thread. O_NONBLOCK lets the read end open without a writer.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteSignal(fifo, values, 8000);  // fits the FIFO's buffer
    std::string received(1 << 16, '\0');
    // The save has finished, so everything it wrote is waiting in the FIFO and one read can take
    // it. If nothing was written, this returns 0 or fails, and the ASSERT reports it instead of
    // the test hanging.
    const ssize_t got = ::read(reader, received.data(), received.size());
    ::close(reader);
    ASSERT_GT(got, 0);
    received.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(received, ReadBytes(file));
}

// Adding 1 to the pointer skips the dot, which googletest does not allow in a test name.
INSTANTIATE_TEST_SUITE_P(Kinds, FifoAudioTest, ::testing::Values(".wav", ".flac"),
                         [](const auto& info) { return std::string(info.param + 1); });

// /dev/full under each kind's name: every kind says the disk is full, also
// a FLAC, whose header is the first thing written.
class FullDeviceTest : public TScratchFolderTest, public ::testing::WithParamInterface<const char*> {};

// The link's suffix picks the kind of file, while the writes reach /dev/full, which refuses them
// with ENOSPC. A single sample can stay buffered until a flush or close, whereas 100000 overflow
// ordinary buffers during writing, so errors from both stages must surface with the same message
// and cause.
TEST_P(FullDeviceTest, IsError112)
{
    const std::string path = PathOf(std::string("full") + GetParam());
    ASSERT_EQ(::symlink("/dev/full", path.c_str()), 0);
    for (const std::size_t count : {std::size_t{1}, std::size_t{100000}}) {
        EXPECT_THAT([&] { WriteSignal(path, TVector(count, 0.5), 8000); }, FailsWith("I/O error 112")) << count;
        EXPECT_EQ(CauseOf([&] { WriteSignal(path, TVector(count, 0.5), 8000); }), "no space left on device") << count;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FullDeviceTest, ::testing::Values(".txt", ".wav", ".flac"),
                         [](const auto& info) { return std::string(info.param + 1); });

// A real full disk (a small tmpfs): the old file stays byte for byte.
class AudioFullDiskTest : public TScratchFolderTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, TSaveTemporary>> {
protected:
    // Runs also after a skip or a failed ASSERT. The unmount comes before the base class's
    // TearDown, which would otherwise run with the tmpfs still mounted inside the scratch folder.
    // MNT_DETACH lets it succeed even while something there is open.
    void TearDown() override
    {
        if (Mounted)
            ::umount2(MountPoint.c_str(), MNT_DETACH);
        TScratchFolderTest::TearDown();
    }
    std::string MountPoint;
    // Set only once mount has succeeded, so a skipped test does not try to unmount.
    bool Mounted = false;
};

// Saves a small file that fits, then one that cannot, to the same path on a 64 KB disk. 100000
// samples need about 400000 bytes as float and 300000 as raw 24-bit. Mounting needs privileges, so
// the test skips itself where they are lacking.
TEST_P(AudioFullDiskTest, FailedSaveLeavesTheOldFile)
{
    const auto [suffix, temporary] = GetParam();
    MountPoint = PathOf("disk");
    ASSERT_EQ(::mkdir(MountPoint.c_str(), 0777), 0);
    if (::mount("tmpfs", MountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno)
                     << "); the full-disk save is not exercised";
    Mounted = true;
    const std::string path = MountPoint + "/signal" + suffix;
    WriteSignal(path, Tone(1, 100), 8000, temporary);
    const std::string old = ReadBytes(path);

    // White noise, which FLAC cannot squeeze into the room left.
    TVector large(100000);
    // A fixed seed makes the noise the same in each run, and unsigned overflow wraps by
    // definition. The upper 24 bits, 0 to 16777215, divided by 2^23 and less 1 fall in [-1, 1).
    // Staying in that range matters: FLAC would refuse other values before writing, and the disk
    // would never fill. The first value is 4310654 / 8388608 - 1, about -0.486.
    unsigned state = 1;
    for (double& value : large) {
        state = state * 1103515245u + 12345u;
        value = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
    EXPECT_THAT([&] { WriteSignal(path, large, 8000, temporary); }, FailsWith("I/O error 112"));
    EXPECT_EQ(ReadBytes(path), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(MountPoint))
        ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary left behind
}

// Two kinds times two ways of making the temporary give four tests, named like wavUnnamed and
// flacNamed.
INSTANTIATE_TEST_SUITE_P(Kinds, AudioFullDiskTest,
                         ::testing::Combine(::testing::Values(".wav", ".flac"),
                                            ::testing::Values(TSaveTemporary::Unnamed, TSaveTemporary::Named)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) + 1) +
                                    (std::get<1>(info.param) == TSaveTemporary::Unnamed ? "Unnamed" : "Named");
                         });

}  // namespace
