// Reading signal files: what loads, which progress texts are shown, and what
// a failure leaves behind.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "signal_io/SignalReader.h"
#include "tests/signal_io/TestFiles.h"

namespace {

using namespace std::string_literals;

struct TLoadCase {
    const char* Name;
    std::string Bytes;
    std::vector<double> Values;
    std::vector<std::int64_t> Positions;  // of each progress text, before "Ready"
    std::string Stop;                     // where reading stopped short: "OFFSET:TOKEN" or "OFFSET:mark"; "" at the end
};

std::string StopOf(const TTextReadResult& result)
{
    if (!result.Stop)
        return "";
    return std::to_string(result.Stop->Offset) + ":" + (result.Stop->EndMark ? "mark" : result.Stop->Token);
}

void PrintTo(const TLoadCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LoadTest : public TScratchFolderTest, public ::testing::WithParamInterface<TLoadCase> {};

TEST_P(LoadTest, LoadsValuesWithProgressThenReady)
{
    const TLoadCase& c = GetParam();
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, c.Bytes);
    TVector target;
    TRecordingSink sink;
    const TTextReadResult result = ReadSignalFile(path, target, sink);

    EXPECT_EQ(target, TVector(c.Values.begin(), c.Values.end()));
    EXPECT_EQ(result.NumbersRead, c.Values.size());
    EXPECT_EQ(StopOf(result), c.Stop);
    std::vector<std::string> expected;
    for (const std::int64_t position : c.Positions)
        expected.push_back(LoadingProgressText(path, position, static_cast<std::int64_t>(c.Bytes.size())));
    expected.push_back(kReadyText);
    EXPECT_EQ(sink.Texts, expected);

    // The buffer is refilled in chunks; tokens split across chunks read the same.
    for (const std::size_t chunk : {1, 2, 3, 7, 16, 63, 64, 65}) {
        TVector chunked;
        TRecordingSink chunkSink;
        const TTextReadResult chunkedResult = ReadSignalText(
            c.Bytes.data(), c.Bytes.size(), static_cast<std::int64_t>(c.Bytes.size()), path, chunked, chunkSink, chunk);
        EXPECT_EQ(chunked, target) << "chunks of " << chunk;
        EXPECT_EQ(StopOf(chunkedResult), c.Stop) << "chunks of " << chunk;
        EXPECT_EQ(chunkSink.Texts, expected) << "chunks of " << chunk;
    }
}

const std::string k70Ones(70, '1');
static_assert(kQuietProgressBytes == 1024, "the positions of the long runs below count in 1 KB steps");

// clang-format off
INSTANTIATE_TEST_SUITE_P(Files, LoadTest, ::testing::Values(
    //        name                   bytes                         values          progress positions  stop
    TLoadCase{"NoLineEnd",           "1 2 3",                      {1, 2, 3},      {0, 2, 4},          ""},
    TLoadCase{"TrailingLineEnd",     "1 2 3\r\n",                  {1, 2, 3},      {0, 2, 4},          ""},
    TLoadCase{"StopsAtNonNumber",    "1 2 x 3",                    {1, 2},         {0, 2, 4},          "4:x"},
    TLoadCase{"StopsAtAWord",        "1 2 3 abc 4 5",              {1, 2, 3},      {0, 2, 4, 6},       "6:abc"},
    TLoadCase{"WordsOnly",           "no numbers here",            {},             {0},                "0:no"},
    TLoadCase{"Empty",               "",                           {},             {},                 ""},
    TLoadCase{"SeparatorsOnly",      "\r\n\r\n",                   {},             {},                 ""},
    TLoadCase{"EndOfDataMark",       "1 2\x1A" "3",                {1, 2},         {0, 2},             "3:mark"},
    TLoadCase{"MarkEndsNumber",      "12\x1A",                     {12},           {0},                "2:mark"},
    TLoadCase{"MarkFirst",           "\x1A" "1 2",                 {},             {},                 "0:mark"},
    TLoadCase{"WordEndsAtMark",      "1 ab\x1A" "3",               {1},            {0, 2},             "2:ab"},
    TLoadCase{"MixedSeparators",     "\t 1\n2\r\n\r\n3\x0B\x00" "4"s, {1, 2, 3, 4}, {2, 4, 9, 12},  ""},
    TLoadCase{"OnePerLine",          "1\n2\n3\n",                  {1, 2, 3},      {0, 2, 4},          ""},
    TLoadCase{"CommaDecimals",       "1,5 2,5",                    {},             {0},                "0:1,5"},
    TLoadCase{"ByteOrderMark",       "\xEF\xBB\xBF" "1 2",         {},             {0},                "0:\xEF\xBB\xBF" "1"},
    TLoadCase{"SeventyDigits",       k70Ones,                      {std::stod(std::string(64, '1')), 111111}, {0, 64}, ""},
    TLoadCase{"LongWordIsCut",       "7 " + std::string(70, 'x'),  {7},            {0, 2},             "2:" + std::string(64, 'x')},
    TLoadCase{"Tiny",                "1e-400 2.5e-320 -1e-400",    {0.0, 2.5e-320, -0.0}, {0, 7, 16},  ""},
    // Long runs of separators report every kQuietProgressBytes (1024) past the last report.
    TLoadCase{"LongGap",             "1" + std::string(2500, ' ') + "2", {1, 2}, {0, 1024, 2048, 2501}, ""},
    TLoadCase{"LongLead",            std::string(1500, '\n') + "5", {5}, {1024, 1500},                 ""},
    TLoadCase{"GapEndsAtAReport",    std::string(1024, ' ') + "5", {5}, {1024},                        ""}),
    [](const auto& info) { return std::string(info.param.Name); });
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
    EXPECT_THAT([&] { ReadSignalFile(path, target, sink); }, FailsWith(kFloatingPointOverflow));
    EXPECT_EQ(target, (TVector{1, 2}));
    ASSERT_FALSE(sink.Texts.empty());
    EXPECT_EQ(sink.Texts.back(), LoadingProgressText(path, 4, 11));
}

TEST(LoadingProgressText, FillsTheFormat)
{
    EXPECT_EQ(LoadingProgressText("/data/a b.txt", 0, 5), "Loading file /data/a b.txt: 0 of 5 bytes");
    EXPECT_EQ(LoadingProgressText("x", 3000000000LL, 9000000000LL), "Loading file x: 3000000000 of 9000000000 bytes");
}

// A failure to open leaves the target empty and shows no text.
class OpenFailureTest : public TScratchFolderTest {
protected:
    // The message, and the plain cause that goes with it.
    void ExpectOpenFailure(const std::string& path, const std::string& message, const std::string& cause = "")
    {
        TVector target;
        TRecordingSink sink;
        EXPECT_THAT([&] { ReadSignalFile(path, target, sink); }, FailsWith(message)) << path;
        if (!cause.empty()) {
            EXPECT_EQ(CauseOf([&] { ReadSignalFile(path, target, sink); }), cause) << path;
        }
        EXPECT_TRUE(target.empty());
        EXPECT_TRUE(sink.Texts.empty());
    }
};

TEST_F(OpenFailureTest, MissingFileOrFolderOrAFolder)
{
    ExpectOpenFailure(PathOf("missing.txt"), "File not found", "the file does not exist");
    ExpectOpenFailure(PathOf("no-folder/missing.txt"), "Invalid filename", "the folder does not exist");
    WriteBytes(PathOf("plain"), "1");
    ExpectOpenFailure(PathOf("plain/missing.txt"), "Invalid filename", "a part of the path is not a folder");
    ExpectOpenFailure(Folder(), "File access denied", "it is a folder");
}

TEST_F(OpenFailureTest, FileLockedForWritingIsError32)
{
    const std::string path = PathOf("locked.txt");
    WriteBytes(path, "1 2");
    const int writer = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);
    ExpectOpenFailure(path, "I/O error 32", "another program holds the file locked");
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
    EXPECT_EQ(CauseAsNobody([&] { ReadSignalFile(path, target, sink); }), "the file's permissions do not allow it");
}

// A FIFO whose writer, a child process, writes the numbers in small pieces
// and exits. The test holds a reader of its own open meanwhile, so that the
// child need not wait for ours and what it wrote stays in the FIFO.
TEST_F(TScratchFolderTest, ReadsFromAFifo)
{
    const std::string path = PathOf("fifo");
    const auto [holder, writer] = MakeHeldFifo(path);
    ASSERT_GE(holder, 0);
    ASSERT_GE(writer, 0);
    const pid_t child = ::fork();
    if (child == 0) {
        for (const char* piece : {"5", " 6", "\r\n7"}) {
            const ssize_t ignored = ::write(writer, piece, std::strlen(piece));
            (void)ignored;
            ::usleep(1000);
        }
        ::_exit(0);
    }
    ::close(writer);
    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);
    ::close(holder);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(target, (TVector{5, 6, 7}));
    EXPECT_EQ(sink.Positions, (std::vector<std::int64_t>{0, 2, 5}));
    EXPECT_TRUE(sink.EndedReady());
}

// No program writes to the FIFO: it loads as empty, at once.
TEST_F(TScratchFolderTest, FifoWithoutWriterLoadsEmpty)
{
    const std::string path = PathOf("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const std::string outcome = RunInChild(
        [&] {
            TVector target;
            TRecordingSink sink;
            ReadSignalFile(path, target, sink);
            return std::to_string(target.size()) + " numbers, " + sink.Texts.back();
        },
        10);
    EXPECT_EQ(outcome, "0 numbers, Ready");
}

// A pipe from a child process, opened by name, with numbers of changing
// length in many small writes: the numbers arrive whole, the positions only
// grow, the size is what has arrived so far, and the target keeps no more
// spare room than promised.
TEST_F(TScratchFolderTest, ReadsAPipeFromAChild)
{
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    constexpr int kNumbers = 300000;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        std::string text;
        for (int i = 0; i < kNumbers; ++i) {
            text += std::to_string(std::int64_t{i} * (i % 7 == 0 ? 1000003 : 1)) + (i % 3 == 0 ? "\r\n" : " ");
            if (text.size() > 3000 || i + 1 == kNumbers) {
                const ssize_t ignored = ::write(pipeEnds[1], text.data(), text.size());
                (void)ignored;
                text.clear();
            }
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    TVector target;
    TRecordingSink sink;
    ReadSignalFile("/dev/fd/" + std::to_string(pipeEnds[0]), target, sink);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);

    ASSERT_EQ(target.size(), static_cast<std::size_t>(kNumbers));
    for (int i = 0; i < kNumbers; ++i)
        ASSERT_EQ(target[i], static_cast<double>(i) * (i % 7 == 0 ? 1000003 : 1)) << i;
    EXPECT_LE(target.capacity() - target.size(), kSpareNumbers);
    EXPECT_TRUE(sink.EndedReady());
    EXPECT_TRUE(std::is_sorted(sink.Positions.begin(), sink.Positions.end()));
    EXPECT_TRUE(std::is_sorted(sink.Sizes.begin(), sink.Sizes.end()));
    for (std::size_t i = 0; i < sink.Positions.size(); ++i)
        ASSERT_LT(sink.Positions[i], sink.Sizes[i]) << i;
}

// Devices that never end: /dev/urandom stops at its first token that is not
// a number (or its first 0x1A); /dev/zero is separators for ever, read with
// flat memory and moving progress until the test stops it.
TEST(DeviceTest, RandomBytesStopAtTheFirstTokenThatIsNoNumber)
{
    const std::string outcome = RunInChild(
        [] {
            TVector target;
            TRecordingSink sink;
            ReadSignalFile("/dev/urandom", target, sink);
            return std::string(target.size() < 100 && sink.EndedReady() ? "stopped" : "went on");
        },
        10, std::size_t{1} << 30);
    EXPECT_EQ(outcome, "stopped");
}

TEST(DeviceTest, ZeroBytesReadWithFlatMemoryAndMovingProgress)
{
    struct TEnough {};
    class TStopAfter : public TStatusSink {
    public:
        void Progress(const std::string&, std::int64_t position, std::int64_t size) override
        {
            if (position < Last || size < position)
                throw std::logic_error("position went back or past the size");
            Last = position;
            if (position >= std::int64_t{1} << 30)
                throw TEnough{};
        }
        void Ready() override {}
        std::int64_t Last = 0;
    };
    const std::string outcome = RunInChild(
        [] {
            rusage before{};
            ::getrusage(RUSAGE_SELF, &before);
            TVector target;
            TStopAfter sink;
            try {
                ReadSignalFile("/dev/zero", target, sink);
            } catch (const TEnough&) {
                rusage after{};
                ::getrusage(RUSAGE_SELF, &after);
                return "1 GB read, memory grew by " +
                       std::string(after.ru_maxrss - before.ru_maxrss < 32 * 1024 ? "less than" : "more than") +
                       " 32 MB";
            } catch (const std::exception& failure) {
                return std::string(failure.what());
            }
            return std::string("ended");
        },
        60, std::size_t{1} << 30);
    EXPECT_EQ(outcome, "1 GB read, memory grew by less than 32 MB");
}

// A file of separators, sparse on disk, with two numbers at its end: the
// progress moves through the blanks at every kQuietProgressBytes, positions only
// growing, before the numbers' own reports.
TEST_F(TScratchFolderTest, ProgressMovesThroughSeparators)
{
    const std::string path = PathOf("sparse.txt");
    constexpr std::int64_t kBlank = 64 << 20;
    WriteBytes(path, "");
    ASSERT_EQ(::truncate(path.c_str(), kBlank), 0);
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_EQ(::write(fd, "7 8", 3), 3);
    ::close(fd);

    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);
    EXPECT_EQ(target, (TVector{7, 8}));
    EXPECT_TRUE(sink.EndedReady());
    ASSERT_EQ(sink.Positions.size(), static_cast<std::size_t>(kBlank / kQuietProgressBytes + 1));
    for (std::size_t i = 0; i + 2 < sink.Positions.size(); ++i)
        ASSERT_EQ(sink.Positions[i], static_cast<std::int64_t>(i + 1) * kQuietProgressBytes) << i;
    EXPECT_EQ(sink.Positions.back(), kBlank + 2);
    EXPECT_EQ(sink.Texts.front(), LoadingProgressText(path, kQuietProgressBytes, kBlank + 3));
}

// The target ends with at most kSpareNumbers of spare room, whatever the
// density of numbers in the file or where reading stops.
struct TCapacityCase {
    const char* Name;
    std::string (*Bytes)();  // made when the test runs, not when the program starts
    std::size_t Numbers;
};

void PrintTo(const TCapacityCase& c, std::ostream* out)
{
    *out << c.Name;
}

std::string Repeated(const std::string& piece, std::size_t count)
{
    std::string text;
    text.reserve(piece.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

class CapacityTest : public TScratchFolderTest, public ::testing::WithParamInterface<TCapacityCase> {};

TEST_P(CapacityTest, KeepsLittleSpareRoom)
{
    const TCapacityCase& c = GetParam();
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, c.Bytes());
    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);
    EXPECT_EQ(target.size(), c.Numbers);
    EXPECT_LE(target.capacity() - target.size(), kSpareNumbers);
    EXPECT_TRUE(sink.EndedReady());
}

const std::string kLongLine = " 1.50000000000000E+0000\r\n";

INSTANTIATE_TEST_SUITE_P(
    Files, CapacityTest,
    ::testing::Values(TCapacityCase{"StopsEarlyBeforeManyTokens", [] { return "1 2 3 x" + Repeated(" y", 2000000); },
                                    3},
                      TCapacityCase{"EvenDensity", [] { return Repeated(kLongLine, 1000000); }, 1000000},
                      TCapacityCase{"ShortNumbersThenLong",
                                    [] { return Repeated("1 ", 400000) + Repeated(kLongLine, 400000); }, 800000},
                      TCapacityCase{"LongNumbersThenShort",
                                    [] { return Repeated(kLongLine, 400000) + Repeated("1 ", 400000); }, 800000}),
    [](const auto& info) { return std::string(info.param.Name); });

// More numbers than memory holds: the load fails with the message of every
// other shortage of memory.
TEST_F(TScratchFolderTest, MoreNumbersThanMemoryIsOutOfMemory)
{
    if (!AddressSpaceCanBeLimited())
        GTEST_SKIP() << "a sanitizer's shadow memory leaves no address-space limit meaningful";
    const std::string path = PathOf("many.txt");
    WriteBytes(path, Repeated("1 ", 4 << 20));  // 32 MB of numbers
    std::ifstream statm("/proc/self/statm");
    std::size_t mappedPages = 0;
    statm >> mappedPages;
    const std::size_t limit = mappedPages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)) + (16 << 20);
    const std::string outcome = RunInChild(
        [&] {
            TVector target;
            TRecordingSink sink;
            return FailureOf([&] { ReadSignalFile(path, target, sink); });
        },
        30, limit);
    EXPECT_EQ(outcome, "Out of memory");
}

// A dense start of a file far larger than memory (sparse on disk), ended by
// a word: the density seen at first promises more numbers than memory holds,
// yet the numbers read fit, so the load succeeds and keeps little room.
TEST_F(TScratchFolderTest, DenseStartOfAHugeFileLoads)
{
    const std::string path = PathOf("huge.txt");
    WriteBytes(path, Repeated("1 ", 8192) + "x");
    const auto memory = static_cast<off_t>(::sysconf(_SC_PHYS_PAGES)) * ::sysconf(_SC_PAGESIZE);
    ASSERT_EQ(::truncate(path.c_str(), 4 * memory), 0);

    TVector target;
    TRecordingSink sink;
    ReadSignalFile(path, target, sink);
    EXPECT_EQ(target, TVector(8192, 1.0));
    EXPECT_LE(target.capacity() - target.size(), kSpareNumbers);
    EXPECT_TRUE(sink.EndedReady());
}

// Another program changes the file while it loads, without taking the lock:
// the load fails with "I/O error 32" and never ends in "Ready". The change
// is made at the first progress report, when only the first chunk has been
// read. A file replaced by a new one under the same name is no change to
// the file being read: that one loads whole, as it was.
struct TChangeCase {
    const char* Name;
    std::function<void(const std::string& path, std::size_t size)> Change;
};

void PrintTo(const TChangeCase& c, std::ostream* out)
{
    *out << c.Name;
}

class ChangedDuringLoadTest : public TScratchFolderTest, public ::testing::WithParamInterface<TChangeCase> {};

class TChangingSink : public TRecordingSink {
public:
    explicit TChangingSink(std::function<void()> change) : Change(std::move(change)) {}
    void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) override
    {
        if (Change)
            std::exchange(Change, nullptr)();
        TRecordingSink::Progress(fileName, position, size);
    }

private:
    std::function<void()> Change;
};

constexpr std::size_t kChangedLines = 100000;  // 2.5 MB, many chunks

TEST_P(ChangedDuringLoadTest, FailsWithError32)
{
    const std::string path = PathOf("signal.txt");
    const std::string old = Repeated(kLongLine, kChangedLines);
    WriteBytes(path, old);
    TVector target;
    TChangingSink sink([&] { GetParam().Change(path, old.size()); });
    EXPECT_THAT([&] { ReadSignalFile(path, target, sink); }, FailsWith("I/O error 32"));
    EXPECT_FALSE(sink.EndedReady());
}

void OverwriteAt(const std::string& path, off_t offset, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, bytes.data(), bytes.size(), offset), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ChangedDuringLoadTest,
    ::testing::Values(
        TChangeCase{"TruncatedToEmpty",
                    [](const std::string& path, std::size_t) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
        TChangeCase{"CutInHalf",
                    [](const std::string& path, std::size_t size) {
                        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(size / 2)), 0);
                    }},
        TChangeCase{"RewrittenInPlace",
                    [](const std::string& path, std::size_t) {
                        OverwriteAt(path, 0, Repeated(" 2.50000000000000E+0000\r\n", kChangedLines));
                    }},
        TChangeCase{"OneByteFarAhead", [](const std::string& path,
                                          std::size_t size) { OverwriteAt(path, static_cast<off_t>(size - 3), "7"); }},
        TChangeCase{"Appended", [](const std::string& path,
                                   std::size_t size) { OverwriteAt(path, static_cast<off_t>(size), kLongLine); }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TScratchFolderTest, FileReplacedByRenameLoadsAsItWas)
{
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, Repeated(kLongLine, kChangedLines));
    WriteBytes(PathOf("new.txt"), "9 9 9");
    TVector target;
    TChangingSink sink([&] { ASSERT_EQ(::rename(PathOf("new.txt").c_str(), path.c_str()), 0); });
    ReadSignalFile(path, target, sink);
    EXPECT_EQ(target, TVector(kChangedLines, 1.5));
    EXPECT_TRUE(sink.EndedReady());
}

}  // namespace
