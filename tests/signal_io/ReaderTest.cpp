// Reading signal files: what loads, which progress texts are shown, and what
// a failure leaves behind.

#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "SignalReader.h"
#include "TestFiles.h"

namespace {

using namespace std::string_literals;

struct TLoadCase {
    const char* name;
    std::string bytes;
    std::vector<double> values;
    std::vector<std::int64_t> positions;  // of each progress text, before "Ready"
};

void PrintTo(const TLoadCase& c, std::ostream* out) { *out << c.name; }

class LoadTest : public TScratchFolderTest, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTest, LoadsValuesWithProgressThenReady)
{
    const TLoadCase& c = GetParam();
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, c.bytes);
    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);

    EXPECT_EQ(target, TVector(c.values.begin(), c.values.end()));
    std::vector<std::string> expected;
    for (const std::int64_t position : c.positions)
        expected.push_back(LoadingProgressText(path, position, static_cast<std::int64_t>(c.bytes.size())));
    expected.push_back(kReadyText);
    EXPECT_EQ(sink.texts, expected);

    // The buffer is refilled in chunks; tokens split across chunks read the same.
    for (const std::size_t chunk : {1, 2, 3, 7, 16, 63, 64, 65}) {
        TVector chunked;
        TRecordingSink chunkSink;
        ReadSignalText(c.bytes.data(), c.bytes.size(), static_cast<std::int64_t>(c.bytes.size()), path, chunked,
                       chunkSink, chunk);
        EXPECT_EQ(chunked, target) << "chunks of " << chunk;
        EXPECT_EQ(chunkSink.texts, expected) << "chunks of " << chunk;
    }
}

const std::string k70Ones(70, '1');

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, LoadTest, ::testing::Values(
    //        name                   bytes                         values          progress positions
    TLoadCase{"NoLineEnd",           "1 2 3",                      {1, 2, 3},      {0, 2, 4}},
    TLoadCase{"TrailingLineEnd",     "1 2 3\r\n",                  {1, 2, 3},      {0, 2, 4}},
    TLoadCase{"StopsAtNonNumber",    "1 2 x 3",                    {1, 2},         {0, 2, 4}},
    TLoadCase{"Empty",               "",                           {},             {}},
    TLoadCase{"SeparatorsOnly",      "\r\n\r\n",                   {},             {}},
    TLoadCase{"EndOfDataMark",       "1 2\x1A" "3",                {1, 2},         {0, 2}},
    TLoadCase{"MarkEndsNumber",      "12\x1A",                     {12},           {0}},
    TLoadCase{"MarkFirst",           "\x1A" "1 2",                 {},             {}},
    TLoadCase{"MixedSeparators",     "\t 1\n2\r\n\r\n3\x0B\x00" "4"s, {1, 2, 3, 4}, {2, 4, 9, 12}},
    TLoadCase{"OnePerLine",          "1\n2\n3\n",                  {1, 2, 3},      {0, 2, 4}},
    TLoadCase{"CommaDecimals",       "1,5 2,5",                    {},             {0}},
    TLoadCase{"ByteOrderMark",       "\xEF\xBB\xBF" "1 2",         {},             {0}},
    TLoadCase{"SeventyDigits",       k70Ones,                      {std::stod(std::string(64, '1')), 111111}, {0, 64}},
    TLoadCase{"Tiny",                "1e-400 2.5e-320 -1e-400",    {0.0, 2.5e-320, -0.0}, {0, 7, 16}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST_F(TScratchFolderTest, TinyValuesKeepTheirSign)
{
    WriteBytes(PathOf("tiny.txt"), "-1e-400 -. -e5");
    TVector target;
    TRecordingSink sink;
    ReadSignalFile(PathOf("tiny.txt"), target, sink);
    ASSERT_EQ(target.size(), 3u);
    for (const double value : target)
        EXPECT_TRUE(value == 0.0 && std::signbit(value));
}

TEST_F(TScratchFolderTest, AppendsToWhatTheTargetHolds)
{
    WriteBytes(PathOf("a.txt"), "3 4");
    TVector target{1, 2};
    TRecordingSink sink;
    ReadSignalFile(PathOf("a.txt"), target, sink);
    EXPECT_EQ(target, (TVector{1, 2, 3, 4}));
}

// Overflow fails after the numbers before it were appended; the last text
// shown is the progress of the failing number, and "Ready" never comes.
TEST_F(TScratchFolderTest, OverflowFailsKeepingEarlierNumbersAndLastProgress)
{
    const std::string path = PathOf("big.txt");
    WriteBytes(path, "1 2 1e400 3");
    TVector target;
    TRecordingSink sink;
    EXPECT_EQ(FailureOf([&] { ReadSignalFile(path, target, sink); }), kFloatingPointOverflow);
    EXPECT_EQ(target, (TVector{1, 2}));
    ASSERT_FALSE(sink.texts.empty());
    EXPECT_EQ(sink.texts.back(), LoadingProgressText(path, 4, 11));
}

TEST(LoadingProgressText, FillsTheFormat)
{
    EXPECT_EQ(LoadingProgressText("/data/a b.txt", 0, 5), "Loading file /data/a b.txt: 0 of 5 bytes");
    EXPECT_EQ(LoadingProgressText("x", 3000000000LL, 9000000000LL), "Loading file x: 3000000000 of 9000000000 bytes");
}

// A failure to open leaves the target empty and shows no text.
class OpenFailureTest : public TScratchFolderTest {
protected:
    void ExpectOpenFailure(const std::string& path, const std::string& message)
    {
        TVector target;
        TRecordingSink sink;
        EXPECT_EQ(FailureOf([&] { ReadSignalFile(path, target, sink); }), message) << path;
        EXPECT_TRUE(target.empty());
        EXPECT_TRUE(sink.texts.empty());
    }
};

TEST_F(OpenFailureTest, MissingFileOrFolderOrAFolder)
{
    ExpectOpenFailure(PathOf("missing.txt"), "File not found");
    ExpectOpenFailure(PathOf("no-folder/missing.txt"), "Invalid filename");
    WriteBytes(PathOf("plain"), "1");
    ExpectOpenFailure(PathOf("plain/missing.txt"), "Invalid filename");
    ExpectOpenFailure(Folder(), "File access denied");
}

TEST_F(OpenFailureTest, FileLockedForWritingIsError32)
{
    const std::string path = PathOf("locked.txt");
    WriteBytes(path, "1 2");
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    ExpectOpenFailure(path, "I/O error 32");
    ::close(writer);

    // Other readers do not stand in the way.
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);
    EXPECT_EQ(target, (TVector{1, 2}));
    ::close(reader);
}

TEST_F(OpenFailureTest, UnreadableFileIsAccessDenied)
{
    const std::string path = PathOf("secret.txt");
    WriteBytes(path, "1 2");
    ASSERT_EQ(::chmod(path.c_str(), 0200), 0);
    TVector target;
    TRecordingSink sink;
    const std::string failure = FailureAsNobody([&] { ReadSignalFile(path, target, sink); });
    if (failure == kNoUnprivilegedUser)
        GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "File access denied");
}

TEST_F(TScratchFolderTest, ReadsFromAPipe)
{
    const std::string path = PathOf("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_WRONLY);
        const ssize_t ignored = ::write(fd, "5 6", 3);
        (void)ignored;
        ::_exit(0);
    }
    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);
    EXPECT_EQ(target, (TVector{5, 6}));
    EXPECT_EQ(sink.texts.front(), LoadingProgressText(path, 0, 3));
}

TEST(CountSignalTokens, CountsEveryTokenIncludingCutRuns)
{
    // Against a byte-by-byte count, with token starts at every offset of a
    // 16-byte block, runs around the 64-byte cut, and every split in two.
    const std::string cases[] = {
        "", "1", " 1", "1 2 3", "\x01\x02x\x20y", std::string(63, 'a'), std::string(64, 'a'),
        std::string(65, 'a'), std::string(128, '1') + " " + std::string(129, '2'),
        "  1  22  333  4444  55555  666666  7777777  88888888  999999999 ",
        std::string(9, ' ') + std::string(100, '7') + "\xFF",
        std::string(15, ' ') + std::string(17, '7') + " 1" + std::string(40, ' ') + std::string(200, 'x'),
    };
    for (const std::string& text : cases) {
        std::size_t expected = 0;
        std::size_t run = 0;
        for (const char c : text) {
            run = static_cast<unsigned char>(c) <= 0x20 ? 0 : run + 1;
            expected += run % 64 == 1 ? 1 : 0;
        }
        EXPECT_EQ(CountSignalTokens(text.data(), text.size()), expected) << '"' << text << '"';
        for (std::size_t split = 0; split <= text.size(); ++split) {
            TTokenCounter counter;
            counter.Add(text.data(), split);
            counter.Add(text.data() + split, text.size() - split);
            EXPECT_EQ(counter.Finish(), expected) << '"' << text << "\" split at " << split;
        }
    }
}

}  // namespace
