// The one entry for every signal file: which reader a file's first bytes
// choose, and which writer a name's suffix chooses. The audio reader and
// writer themselves are AudioTest's subject.

#include <string>
#include <unistd.h>

#include "signal_io/SignalFiles.h"
#include "tests/signal_io/TestFiles.h"

namespace {

// The first bytes that announce an audio container, and near misses that
// must stay text: the signature is the only judge of text against audio.
struct TSignatureCase {
    const char* Name;
    std::string Head;
    TAudioSignature Signature;
};

class AudioSignatureTest : public ::testing::TestWithParam<TSignatureCase> {};

TEST_P(AudioSignatureTest, FirstBytesNameTheContainer)
{
    const TSignatureCase& c = GetParam();
    EXPECT_EQ(AudioSignatureOf(reinterpret_cast<const unsigned char*>(c.Head.data()), c.Head.size()), c.Signature);
}

INSTANTIATE_TEST_SUITE_P(
    Heads, AudioSignatureTest,
    ::testing::Values(TSignatureCase{"Riff", std::string("RIFF\x24\0\0\0WAVE", 12), TAudioSignature::Riff},
                      TSignatureCase{"Rifx", std::string("RIFX\0\0\0\x24WAVE", 12), TAudioSignature::Rifx},
                      TSignatureCase{"Rf64", std::string("RF64\xff\xff\xff\xffWAVE", 12), TAudioSignature::Rf64},
                      TSignatureCase{"Flac", "fLaC", TAudioSignature::Flac},
                      TSignatureCase{"Ogg", "OggS", TAudioSignature::Ogg},
                      TSignatureCase{"Id3", "ID3", TAudioSignature::Id3},
                      TSignatureCase{"RiffWithoutWave", "RIFF1234WAVX", TAudioSignature::None},
                      TSignatureCase{"RiffCutBeforeWave", "RIFF1234WAV", TAudioSignature::None},
                      TSignatureCase{"WaveAloneAfterOtherBytes", "FORM1234WAVE", TAudioSignature::None},
                      TSignatureCase{"LowerCaseFlac", "flac", TAudioSignature::None},
                      TSignatureCase{"ShorterThanAnySignature", "fL", TAudioSignature::None},
                      TSignatureCase{"Empty", "", TAudioSignature::None},
                      TSignatureCase{"NumberFirst", "1 fLaC", TAudioSignature::None}),
    [](const auto& info) { return std::string(info.param.Name); });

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
    TTextReadResult text;
    const std::string textFailure = FailureOf([&] { text = ReadSignalFile(path, viaText, textSink); });
    TSignalSource source;
    const std::string dispatchFailure = FailureOf([&] { source = ReadSignal(path, viaDispatch, dispatchSink); });
    EXPECT_FALSE(source.Audio.has_value());
    EXPECT_EQ(dispatchFailure, textFailure);
    EXPECT_EQ(source.Count, text.NumbersRead);
    EXPECT_EQ(source.TextStop.has_value(), text.Stop.has_value());
    if (source.TextStop && text.Stop) {
        EXPECT_EQ(source.TextStop->Offset, text.Stop->Offset);
        EXPECT_EQ(source.TextStop->Token, text.Stop->Token);
    }
    EXPECT_EQ(dispatchSink.Texts, textSink.Texts);
    EXPECT_EQ(viaDispatch, viaText);
}

INSTANTIATE_TEST_SUITE_P(Contents, TextThroughReadSignalTest,
                         ::testing::Values(std::string("1 2 3"), std::string(""),
                                           std::string(" 0.5\r\n-1\r\n\x1a junk"), std::string("RIFF 1 2 3"),
                                           std::string("RIFF1234WAVX 1 2"), std::string("1 RIFF\0\0\0\0WAVE", 14),
                                           std::string(".snd 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16"),
                                           std::string("NIST_1A\n   1024\n"), std::string("FORM 1 2"),
                                           std::string("ID3 1 2"), std::string("1e999")));

TEST_F(TextThroughReadSignalTest, MissingFileFailsAsTheTextReaderDoes)
{
    TVector signal;
    TRecordingSink sink;
    EXPECT_THAT([&] { ReadSignal(PathOf("missing.wav"), signal, sink); }, FailsWith("File not found"));
    EXPECT_THAT([&] { ReadSignal(PathOf("no/such.wav"), signal, sink); }, FailsWith("Invalid filename"));
    EXPECT_TRUE(sink.Texts.empty());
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

class SaveByNameTest : public TScratchFolderTest {};

TEST_F(SaveByNameTest, OtherNamesAreTheSignalTextFile)
{
    const TVector values{0.25, -1.5, 3.0};
    WriteSignal(PathOf("out.txt"), values, 8000);
    WriteSignal(PathOf("out.wav.bak"), values, 8000);
    WriteSignal(PathOf("out.ogg.txt"), values, 8000);
    WriteSignalFile(PathOf("reference.txt"), values);
    for (const char* name : {"out.txt", "out.wav.bak", "out.ogg.txt"})
        EXPECT_EQ(ReadBytes(PathOf(name)), ReadBytes(PathOf("reference.txt"))) << name;
    EXPECT_EQ(SignalFileKindForName("a.FLAC"), TSignalFileKind::Flac);
    EXPECT_EQ(SignalFileKindForName("a.wav"), TSignalFileKind::Wav);
    EXPECT_EQ(SignalFileKindForName("a.ogg.txt"), TSignalFileKind::Text);
}

}  // namespace
