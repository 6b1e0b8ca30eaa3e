// Audio files: fixtures are made here with libsndfile itself, so every case
// is a file as a real writer makes it; damaged ones are real files cut short
// or overwritten.

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <sndfile.h>

#include "AudioFiles.h"
#include "TestFiles.h"

namespace {

using ::testing::StartsWith;

// Writes `frames` (interleaved, `channels` per frame) as `format` at `rate`.
void MakeAudio(const std::string& path, int format, int channels, int rate, const TVector& samples)
{
    SF_INFO info{};
    info.format = format;
    info.channels = channels;
    info.samplerate = rate;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    ASSERT_EQ(sf_writef_double(file, samples.data(), static_cast<sf_count_t>(samples.size()) / channels),
              static_cast<sf_count_t>(samples.size()) / channels);
    ASSERT_EQ(sf_close(file), 0);
}

// A second of a 440 Hz tone at 8 kHz, with the right channel its negation.
TVector Tone(int channels, std::size_t frames = 8000)
{
    TVector samples;
    for (std::size_t i = 0; i < frames; ++i) {
        const double value = 0.5 * std::sin(2 * M_PI * 440 * static_cast<double>(i) / 8000);
        samples.push_back(value);
        if (channels == 2)
            samples.push_back(-value);
    }
    return samples;
}

TVector FirstChannel(const TVector& samples, int channels)
{
    TVector first;
    for (std::size_t i = 0; i < samples.size(); i += static_cast<std::size_t>(channels))
        first.push_back(samples[i]);
    return first;
}

void ExpectProgressGrowsToTheEnd(const TRecordingSink& sink, std::int64_t size)
{
    ASSERT_FALSE(sink.positions.empty());
    EXPECT_TRUE(std::is_sorted(sink.positions.begin(), sink.positions.end()));
    EXPECT_EQ(sink.positions.back(), size);
    for (const std::int64_t reported : sink.sizes)
        EXPECT_EQ(reported, size);
    EXPECT_TRUE(sink.EndedReady());
}

std::int64_t SizeOf(const std::string& path)
{
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_size;
}

struct TAudioCase {
    const char* name;
    int format;
    int channels;
    const char* formatName;
    double tolerance;  // from the stored sample width; Vorbis is lossy
};

class AudioReadTest : public TScratchFolderTest, public ::testing::WithParamInterface<TAudioCase> {};

TEST_P(AudioReadTest, FirstChannelInUnitRangeWithFormatAndRate)
{
    const TAudioCase& c = GetParam();
    const std::string path = PathOf("tone.audio");  // no suffix helps: the contents decide
    // Three chunks and a bit, so that progress has several steps.
    const TVector samples = Tone(c.channels, 3 * kAudioChunkFrames + 100);
    MakeAudio(path, c.format, c.channels, 8000, samples);

    TVector signal;
    TRecordingSink sink;
    const TSignalSource source = ReadSignal(path, signal, sink);
    ASSERT_TRUE(source.Audio.has_value());
    EXPECT_EQ(source.Audio->Format, c.formatName);
    EXPECT_EQ(source.Audio->Channels, c.channels);
    EXPECT_EQ(source.Audio->LoadedChannel, 1);
    EXPECT_EQ(source.Audio->SampleRate, 8000);
    const TVector expected = FirstChannel(samples, c.channels);
    ASSERT_EQ(signal.size(), expected.size());
    double worst = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        worst = std::max(worst, std::abs(signal[i] - expected[i]));
    EXPECT_LE(worst, c.tolerance);
    ExpectProgressGrowsToTheEnd(sink, SizeOf(path));
    EXPECT_EQ(sink.texts.size(), 6u);  // before each of 4 chunks, once at the end, then Ready
}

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
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AudioReadTest, FloatWavKeepsValuesBeyondOne)
{
    const std::string path = PathOf("loud.wav");
    MakeAudio(path, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 22050, {1.5, -2.25, 0.5, 0x1p-140});
    TVector signal;
    TRecordingSink sink;
    EXPECT_EQ(ReadSignal(path, signal, sink).Audio->SampleRate, 22050);
    EXPECT_EQ(signal, (TVector{1.5, -2.25, 0.5, 0x1p-140}));
}

// Text files, including ones that begin like an audio header, load exactly
// as the text reader loads them: the same numbers, texts and failures.
class TextThroughReadSignalTest : public TScratchFolderTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(TextThroughReadSignalTest, SameAsTheTextReader)
{
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, GetParam());
    TVector viaText{7.0};
    TVector viaDispatch{7.0};
    TRecordingSink textSink;
    TRecordingSink dispatchSink;
    const std::string textFailure = FailureOf([&] { ReadSignalFile(path, viaText, textSink); });
    std::optional<TAudioInfo> audio;
    const std::string dispatchFailure = FailureOf([&] { audio = ReadSignal(path, viaDispatch, dispatchSink).Audio; });
    EXPECT_FALSE(audio.has_value());
    EXPECT_EQ(dispatchFailure, textFailure);
    EXPECT_EQ(dispatchSink.texts, textSink.texts);
    EXPECT_EQ(viaDispatch, viaText);
}

INSTANTIATE_TEST_SUITE_P(
    Contents, TextThroughReadSignalTest,
    ::testing::Values(std::string("1 2 3"), std::string(""), std::string(" 0.5\r\n-1\r\n\x1a junk"),
                      std::string("RIFF 1 2 3"), std::string("RIFF1234WAVX 1 2"), std::string("1 RIFF\0\0\0\0WAVE", 14),
                      std::string(".snd 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"), std::string("NIST_1A\n   1024\n"),
                      std::string("FORM 1 2"), std::string("ID3 1 2"), std::string("1e999")));

TEST_F(TextThroughReadSignalTest, MissingFileFailsAsTheTextReaderDoes)
{
    TVector signal;
    TRecordingSink sink;
    EXPECT_THAT([&] { ReadSignal(PathOf("missing.wav"), signal, sink); }, FailsWith("File not found"));
    EXPECT_THAT([&] { ReadSignal(PathOf("no/such.wav"), signal, sink); }, FailsWith("Invalid filename"));
    EXPECT_TRUE(sink.texts.empty());
}

// A FIFO is never probed for audio (its bytes cannot be read twice): the
// text reader gets it whole, even when the text starts like a WAV.
TEST_F(TextThroughReadSignalTest, FifoGoesToTheTextReader)
{
    const std::string path = PathOf("fifo");
    const auto [holder, writer] = MakeHeldFifo(path);
    ASSERT_GE(holder, 0);
    ASSERT_GE(writer, 0);
    const std::string text = "5 6\r\n7";
    ASSERT_EQ(::write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(writer);
    TVector target;
    TRecordingSink sink;
    EXPECT_FALSE(ReadSignal(path, target, sink).Audio.has_value());
    ::close(holder);
    EXPECT_EQ(target, (TVector{5, 6, 7}));
    EXPECT_TRUE(sink.EndedReady());
}

// Damaged audio: each case makes a good file and then damages it.
struct TDamageCase {
    const char* name;
    int format;
    std::function<void(std::string&)> damage;  // on the file's bytes
    const char* reason;  // "": libsndfile's own reason, which depends on where the damage falls
};

class DamagedAudioTest : public TScratchFolderTest, public ::testing::WithParamInterface<TDamageCase> {};

TEST_P(DamagedAudioTest, FailsClearlyAndLeavesTheTargetAsItWas)
{
    const TDamageCase& c = GetParam();
    const std::string path = PathOf("damaged");
    MakeAudio(path, c.format, 1, 8000, Tone(1, 20000));
    std::string bytes = ReadBytes(path);
    c.damage(bytes);
    WriteBytes(path, bytes);

    TVector signal{7.0};
    TRecordingSink sink;
    const std::string expected = std::string(kInvalidAudioFile) + ": " + c.reason;
    if (*c.reason != '\0')
        EXPECT_THAT([&] { ReadSignal(path, signal, sink); }, FailsWith(expected));
    else
        EXPECT_THAT([&] { ReadSignal(path, signal, sink); }, ::testing::ThrowsMessage<Failure>(StartsWith(expected)));
    EXPECT_EQ(signal, TVector{7.0});
    EXPECT_FALSE(sink.EndedReady());
}

void CutInHalf(std::string& bytes) { bytes.resize(bytes.size() / 2); }

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedAudioTest,
    ::testing::Values(
        TDamageCase{"WavCutInItsData", SF_FORMAT_WAV | SF_FORMAT_PCM_16, CutInHalf,
                    "the file is shorter than its header says"},
        TDamageCase{"WavCutInItsHeader", SF_FORMAT_WAV | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(20); },
                    ""},
        TDamageCase{"WavFormatChunkOverwritten", SF_FORMAT_WAV | SF_FORMAT_PCM_16,
                    [](std::string& b) { std::memset(b.data() + 12, 0x55, 24); },
                    ""},
        TDamageCase{"FlacCutInHalf", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, CutInHalf,
                    "the audio data ends before its stated length"},
        TDamageCase{"FlacHeaderOnly", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, [](std::string& b) { b.resize(40); },
                    ""},
        TDamageCase{"OggCutInHalf", SF_FORMAT_OGG | SF_FORMAT_VORBIS, CutInHalf, ""}),
    [](const auto& info) { return std::string(info.param.name); });

class AudioWriteTest : public TScratchFolderTest {
protected:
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
    const std::string path = PathOf("out.WAV");
    WriteSignal(path, values, 48000);
    EXPECT_EQ(ReadBytes(path).substr(0, 4), "RIFF");
    const TVector back = ReadBack(path, 48000);
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(std::memcmp(&back[i], &values[i], sizeof(double)), 0) << i;

    // Doubles round to the nearest float.
    WriteSignal(path, {0.1}, 48000);
    EXPECT_EQ(ReadBack(path, 48000), TVector{static_cast<double>(0.1f)});
}

TEST_F(AudioWriteTest, FlacRoundTripWithin24BitsAndClipped)
{
    TVector values;
    for (int i = -1000; i <= 1000; ++i)
        values.push_back(std::clamp(i / 1000.0 + (i % 7) * 1e-9, -1.0, 1.0));
    values.push_back(1.0);
    values.push_back(-1.0);
    const std::string path = PathOf("out.Flac");
    WriteSignal(path, values, 96000);
    const TVector back = ReadBack(path, 96000);
    ASSERT_EQ(back.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_NEAR(back[i], values[i], 0x1p-23) << i;

    // Beyond [-1, 1]: clipped to the extremes a 24-bit sample holds.
    WriteSignal(path, {1.5, -2.0, 1e300}, 8000);
    EXPECT_EQ(ReadBack(path, 8000), (TVector{1.0 - 0x1p-23, -1.0, 1.0 - 0x1p-23}));
}

TEST_F(AudioWriteTest, OtherNamesAreTheSignalTextFile)
{
    const TVector values{0.25, -1.5, 3.0};
    WriteSignal(PathOf("out.txt"), values, 8000);
    WriteSignal(PathOf("out.wav.bak"), values, 8000);
    WriteSignalFile(PathOf("reference.txt"), values);
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), ReadBytes(PathOf("reference.txt")));
    EXPECT_EQ(ReadBytes(PathOf("out.wav.bak")), ReadBytes(PathOf("reference.txt")));
    EXPECT_EQ(SignalFileKindForName("a.FLAC"), TSignalFileKind::Flac);
    EXPECT_EQ(SignalFileKindForName("a.wav"), TSignalFileKind::Wav);
    EXPECT_EQ(SignalFileKindForName("a.ogg"), TSignalFileKind::Text);
}

TEST_F(AudioWriteTest, RefusedValuesAndRatesWriteNothing)
{
    const std::string path = PathOf("old.wav");
    WriteBytes(path, "old");
    EXPECT_THAT([&] { WriteSignal(path, {0.5, 1e39}, 8000); }, FailsWith(kFloatingPointOverflow));
    EXPECT_THAT([&] { WriteSignal(path, {0.5}, 0); }, FailsWith(kRangeCheckError));
    EXPECT_THAT([&] { WriteSignal(PathOf("new.flac"), {0.5}, 655351); }, FailsWith(kRangeCheckError));
    EXPECT_EQ(ReadBytes(path), "old");
    EXPECT_EQ(SizeOf(PathOf("new.flac")), 0);
}

TEST(AudioWriteDevice, FullDeviceIsError112)
{
    EXPECT_THAT([] { WriteSignal("/dev/full", TVector(100000, 0.5), 8000); }, FailsWith("I/O error 112"));
}

// A real full disk (a small tmpfs): the old file stays byte for byte.
class AudioFullDiskTest : public TScratchFolderTest,
                          public ::testing::WithParamInterface<std::tuple<const char*, TSaveTemporary>> {
protected:
    void TearDown() override
    {
        if (mounted_)
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        TScratchFolderTest::TearDown();
    }
    std::string mountPoint_;
    bool mounted_ = false;
};

TEST_P(AudioFullDiskTest, FailedSaveLeavesTheOldFile)
{
    const auto [suffix, temporary] = GetParam();
    mountPoint_ = PathOf("disk");
    ASSERT_EQ(::mkdir(mountPoint_.c_str(), 0777), 0);
    if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << "); the full-disk save is not exercised";
    mounted_ = true;
    const std::string path = mountPoint_ + "/signal" + suffix;
    WriteAudioFile(path, Tone(1, 100), 8000, SignalFileKindForName(path), temporary);
    const std::string old = ReadBytes(path);

    // White noise, which FLAC cannot squeeze into the room left.
    TVector large(100000);
    unsigned state = 1;
    for (double& value : large) {
        state = state * 1103515245u + 12345u;
        value = static_cast<double>(state >> 8) / 8388608.0 - 1.0;
    }
    EXPECT_THAT([&] { WriteAudioFile(path, large, 8000, SignalFileKindForName(path), temporary); },
                FailsWith("I/O error 112"));
    EXPECT_EQ(ReadBytes(path), old);
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(mountPoint_))
        ++entries;
    EXPECT_EQ(entries, 1u);  // no temporary left behind
}

INSTANTIATE_TEST_SUITE_P(Kinds, AudioFullDiskTest,
                         ::testing::Combine(::testing::Values(".wav", ".flac"),
                                            ::testing::Values(TSaveTemporary::Unnamed, TSaveTemporary::Named)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) + 1) +
                                    (std::get<1>(info.param) == TSaveTemporary::Unnamed ? "Unnamed" : "Named");
                         });

}  // namespace
