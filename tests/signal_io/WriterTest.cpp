// Writing signal files: the bytes written, reading them back, and a save
// that fails leaving the old file exactly as it was.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "signal_io/LineFormatter.h"
#include "signal_io/SignalWriter.h"
#include "tests/signal_io/TestFiles.h"

namespace {

std::string Line(double value)
{
    char out[kSignalLineWidth];
    FormatSignalLine(value, out);
    return {out, kSignalLineWidth};
}

std::vector<std::string> FolderEntries(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

using WriterTest = TScratchFolderTest;

// What must hold for either kind of temporary file.
class SaveTest : public TScratchFolderTest, public ::testing::WithParamInterface<TSaveTemporary> {
protected:
    void Save(const std::string& path, const TVector& values) { WriteSignalFile(path, values, GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Temporaries, SaveTest, ::testing::Values(TSaveTemporary::Unnamed, TSaveTemporary::Named),
                         [](const auto& info) {
                             return std::string(info.param == TSaveTemporary::Unnamed ? "Unnamed" : "Named");
                         });

TEST_P(SaveTest, WritesFixedLinesWithCrLf)
{
    const std::string path = PathOf("out.txt");
    Save(path, {1.5, -0.25});
    EXPECT_EQ(ReadBytes(path), " 1.50000000000000E+0000\r\n-2.50000000000000E-0001\r\n");
    Save(path, {});
    EXPECT_EQ(ReadBytes(path), "");  // an existing file is emptied
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"out.txt"});
}

// Any vector read back gives the same count and every value to 15
// significant digits, that is the same line again; the sign of zero and the
// subnormals included.
TEST_F(WriterTest, ReadsBackToTheSameLines)
{
    std::mt19937_64 random(7);
    TVector values{0.0,
                   -0.0,
                   std::numeric_limits<double>::denorm_min(),
                   -2.5e-320,
                   std::numeric_limits<double>::min(),
                   1.7976931348623e308,
                   -9.999999999999998,
                   2000000000000005.0};
    while (values.size() < 20000) {
        double value;
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value) && std::fabs(value) < 1.797693134862315e308)
            values.push_back(value);
    }
    const std::string path = PathOf("round.txt");
    WriteSignalFile(path, values);
    EXPECT_EQ(ReadBytes(path).size(), 25 * values.size());

    TVector loaded;
    TRecordingSink sink;
    ReadSignalFile(path, loaded, sink);
    ASSERT_EQ(loaded.size(), values.size());
    for (std::size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(Line(loaded[i]), Line(values[i])) << i;
}

TEST_F(WriterTest, LargestDoublesWriteAboveTheLargestDouble)
{
    const std::string path = PathOf("max.txt");
    WriteSignalFile(path, {1.0, -std::numeric_limits<double>::max()});
    TVector loaded;
    TRecordingSink sink;
    EXPECT_THAT([&] { ReadSignalFile(path, loaded, sink); }, FailsWith(kFloatingPointOverflow));
    EXPECT_EQ(loaded, TVector{1.0});
}

TEST_P(SaveTest, ReplacingKeepsPermissionsAndSymbolicLinks)
{
    const std::string real = PathOf("real.txt");
    const std::string link = PathOf("link.txt");
    WriteBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);

    Save(link, {1.5});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), " 1.50000000000000E+0000\r\n");
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"link.txt", "real.txt"}));

    // A link to a file not there yet creates that file.
    const std::string dangling = PathOf("dangling.txt");
    ASSERT_EQ(::symlink("created.txt", dangling.c_str()), 0);
    Save(dangling, {2.0});
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadBytes(PathOf("created.txt")), " 2.00000000000000E+0000\r\n");
}

TEST_P(SaveTest, RefusalsLeaveTheOldFile)
{
    EXPECT_THAT([&] { Save(Folder(), {1.0}); }, FailsWith("File access denied"));
    EXPECT_EQ(CauseOf([&] { Save(Folder(), {1.0}); }), "it is a folder");
    EXPECT_THAT([&] { Save(PathOf("no-folder/out.txt"), {1.0}); }, FailsWith("Invalid filename"));
    EXPECT_EQ(CauseOf([&] { Save(PathOf("no-folder/out.txt"), {1.0}); }), "the folder does not exist");

    // Another instance reading the file: error 32, nothing changes.
    const std::string path = PathOf("busy.txt");
    WriteBytes(path, "old");
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
    EXPECT_THAT([&] { Save(path, {1.0}); }, FailsWith("I/O error 32"));
    ::close(reader);
    EXPECT_EQ(ReadBytes(path), "old");

    // A read-only file.
    const std::string readOnly = PathOf("read-only.txt");
    WriteBytes(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string failure = FailureAsNobody([&] { Save(readOnly, {1.0}); });
    if (failure == kNoUnprivilegedUser)
        GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "File access denied");
    EXPECT_EQ(ReadBytes(readOnly), "old");
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"busy.txt", "read-only.txt"}));
}

// A folder where no temporary file can be made, or where the old file may
// not be replaced, holding a file the user may write: the save fails with
// the file message and the old file stays byte for byte; it is never
// written in place.
struct TLockedFolderCase {
    const char* Name;
    mode_t FolderMode;
    const char* Message;
    const char* NewFileMessage;  // saving a name not there yet
    const char* Cause;           // the plain cause beside both messages
};

void PrintTo(const TLockedFolderCase& c, std::ostream* out)
{
    *out << c.Name;
}

class LockedFolderTest : public TScratchFolderTest,
                         public ::testing::WithParamInterface<std::tuple<TLockedFolderCase, TSaveTemporary>> {};

TEST_P(LockedFolderTest, FailsKeepingTheOldFile)
{
    const TLockedFolderCase& folderCase = std::get<0>(GetParam());
    const TSaveTemporary kind = std::get<1>(GetParam());
    const std::string folder = PathOf("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string path = folder + "/shared.txt";
    const std::string old = "old contents, longer than the new";
    WriteBytes(path, old);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), folderCase.FolderMode), 0);

    const std::string failure = FailureAsNobody([&] { WriteSignalFile(path, {1.0}, kind); });
    if (failure == kNoUnprivilegedUser)
        GTEST_SKIP() << failure;
    EXPECT_EQ(failure, folderCase.Message);
    EXPECT_EQ(CauseAsNobody([&] { WriteSignalFile(path, {1.0}, kind); }), folderCase.Cause);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"shared.txt"});
    EXPECT_EQ(FailureAsNobody([&] { WriteSignalFile(folder + "/new.txt", {1.0}, kind); }), folderCase.NewFileMessage);
    if (*folderCase.NewFileMessage != '\0') {
        EXPECT_EQ(CauseAsNobody([&] { WriteSignalFile(folder + "/new.txt", {1.0}, kind); }), folderCase.Cause);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Folders, LockedFolderTest,
    ::testing::Combine(::testing::Values(TLockedFolderCase{"ReadOnly", 0555, "File access denied", "File access denied",
                                                           "the folder is not writable"},
                                         // Anyone may add a name, but only the owner (root) replace one.
                                         TLockedFolderCase{"Sticky", 01777, "File access denied", "",
                                                           "the folder lets only the file's owner replace it"}),
                       ::testing::Values(TSaveTemporary::Unnamed, TSaveTemporary::Named)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).Name) +
               (std::get<1>(info.param) == TSaveTemporary::Unnamed ? "Unnamed" : "Named");
    });

TEST(WriterDevices, FullDeviceIsError112)
{
    EXPECT_THAT([] { WriteSignalFile("/dev/full", {1.0}); }, FailsWith("I/O error 112"));
    EXPECT_EQ(CauseOf([] { WriteSignalFile("/dev/full", {1.0}); }), "no space left on device");
    EXPECT_NO_THROW(WriteSignalFile("/dev/full", {}));
    EXPECT_NO_THROW(WriteSignalFile("/dev/null", {1.0, 2.0}));
}

// A FIFO is written in place when a program reads it; with no reader the
// save fails at once (the device is not ready) rather than waiting for one.
TEST_F(WriterTest, FifoWithoutReaderFailsAtOnce)
{
    const std::string path = PathOf("fifo");
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EQ(RunInChild([&] { return FailureOf([&] { WriteSignalFile(path, {1.0}); }); }, 10), "I/O error 21");

    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    WriteSignalFile(path, {1.0});
    char line[64] = {};
    EXPECT_EQ(::read(reader, line, sizeof line), 25);
    EXPECT_EQ(std::string(line), " 1.00000000000000E+0000\r\n");
    ::close(reader);
}

// A save killed with SIGKILL at any moment leaves the old file or the new
// one, whole. With an unnamed temporary it leaves nothing else; a named
// temporary stays behind until the next save of the same file removes it.
class KilledSaveTest : public TScratchFolderTest {
protected:
    static constexpr std::size_t kValues = 4000000;  // 100 MB

    // Starts a child that saves `values` over `path`, and kills it once
    // `ready` says so or `delay` after the save began.
    void KillSave(const std::string& path, TSaveTemporary kind, const std::function<bool()>& ready,
                  std::chrono::microseconds delay)
    {
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const TVector values(kValues, 2.5);
            const ssize_t ignored = ::write(started[1], "s", 1);
            (void)ignored;
            WriteSignalFile(path, values, kind);
            ::_exit(0);
        }
        ::close(started[1]);
        char byte = 0;
        ASSERT_EQ(::read(started[0], &byte, 1), 1);
        ::close(started[0]);
        const auto start = std::chrono::steady_clock::now();
        while (!ready() && std::chrono::steady_clock::now() - start < delay)
            ::usleep(200);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }

    void ExpectOldOrNew(const std::string& path, const std::string& old)
    {
        const std::string now = ReadBytes(path);
        if (now != old) {
            ASSERT_EQ(now.size(), 25 * kValues);
            EXPECT_EQ(now.substr(now.size() - 25), " 2.50000000000000E+0000\r\n");
        }
    }
};

TEST_F(KilledSaveTest, UnnamedTemporaryLeavesNothing)
{
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, "old");
    for (const int milliseconds : {0, 2, 5, 10, 20, 50, 100, 200}) {
        const std::string old = ReadBytes(path);
        KillSave(
            path, TSaveTemporary::Unnamed, [] { return false; }, std::chrono::milliseconds(milliseconds));
        ExpectOldOrNew(path, old);
        EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"signal.txt"}) << milliseconds << " ms";
    }
}

TEST_F(KilledSaveTest, NextSaveRemovesNamedLeftovers)
{
    const std::string path = PathOf("signal.txt");
    WriteBytes(path, "old");
    // Killed once its temporary holds data: the temporary stays.
    const auto leftoverHoldsData = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
            std::error_code ignored;
            if (entry.path().filename() != "signal.txt" && entry.file_size(ignored) > 0)
                return true;
        }
        return false;
    };
    KillSave(path, TSaveTemporary::Named, leftoverHoldsData, std::chrono::seconds(30));
    EXPECT_EQ(ReadBytes(path), "old");
    ASSERT_EQ(FolderEntries(Folder()).size(), 2u);

    // Another file's save leaves it alone; the next save of this one removes it.
    WriteSignalFile(PathOf("other.txt"), {1.0}, TSaveTemporary::Named);
    EXPECT_EQ(FolderEntries(Folder()).size(), 3u);
    WriteSignalFile(path, {1.0}, TSaveTemporary::Named);
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"other.txt", "signal.txt"}));
    EXPECT_EQ(ReadBytes(path), " 1.00000000000000E+0000\r\n");
}

// A real full disk: a small tmpfs mounted for the test.
class FullDiskTest : public TScratchFolderTest {
protected:
    bool Mount(const char* options)
    {
        MountPoint = PathOf("disk");
        if (::mkdir(MountPoint.c_str(), 0777) != 0)
            return false;
        if (::mount("tmpfs", MountPoint.c_str(), "tmpfs", 0, options) != 0) {
            SkipReason = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                         "); the full-disk save is not exercised";
            return false;
        }
        Mounted = true;
        return true;
    }
    void TearDown() override
    {
        if (Mounted)
            ::umount2(MountPoint.c_str(), MNT_DETACH);
        TScratchFolderTest::TearDown();
    }
    std::string MountPoint;
    std::string SkipReason;
    bool Mounted = false;
};

// 64 KB, where a 250 KB save cannot fit, under a short name and under a
// name of 250 bytes (too long to repeat whole in a temporary's name).
class FullDiskSaveTest : public FullDiskTest,
                         public ::testing::WithParamInterface<std::tuple<std::size_t, TSaveTemporary>> {};

TEST_P(FullDiskSaveTest, FailedSaveLeavesTheOldFileWhole)
{
    const std::size_t nameBytes = std::get<0>(GetParam());
    const TSaveTemporary kind = std::get<1>(GetParam());
    if (!Mount("size=64k"))
        GTEST_SKIP() << SkipReason;
    const std::string name = std::string(nameBytes - 4, 's') + ".txt";
    const std::string path = MountPoint + "/" + name;
    WriteSignalFile(path, {1.0, 2.0, 3.0}, kind);
    const std::string old = ReadBytes(path);
    ASSERT_EQ(old.size(), 75u);

    const TVector large(10000, 0.5);
    EXPECT_THAT([&] { WriteSignalFile(path, large, kind); }, FailsWith("I/O error 112"));
    EXPECT_EQ(CauseOf([&] { WriteSignalFile(path, large, kind); }), "no space left on device");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(MountPoint), std::vector<std::string>{name});

    // A new name fails the same way and leaves nothing behind.
    EXPECT_THAT([&] { WriteSignalFile(MountPoint + "/new.txt", large, kind); }, FailsWith("I/O error 112"));
    EXPECT_EQ(FolderEntries(MountPoint), std::vector<std::string>{name});

    // With room again, the long name saves through a temporary too.
    WriteSignalFile(path, {4.0}, kind);
    EXPECT_EQ(ReadBytes(path), " 4.00000000000000E+0000\r\n");
    EXPECT_EQ(FolderEntries(MountPoint), std::vector<std::string>{name});
}

INSTANTIATE_TEST_SUITE_P(Names, FullDiskSaveTest,
                         ::testing::Combine(::testing::Values(std::size_t{10}, std::size_t{250}),
                                            ::testing::Values(TSaveTemporary::Unnamed, TSaveTemporary::Named)),
                         [](const auto& info) {
                             return std::to_string(std::get<0>(info.param)) + "ByteName" +
                                    (std::get<1>(info.param) == TSaveTemporary::Unnamed ? "Unnamed" : "Named");
                         });

// No inode left for the temporary file: the save fails, and the old file is
// not written over in place instead.
TEST_F(FullDiskTest, NoRoomForTheTemporaryFileKeepsTheOldFile)
{
    if (!Mount("size=64k,nr_inodes=2"))
        GTEST_SKIP() << SkipReason;
    const std::string path = MountPoint + "/signal.txt";
    WriteBytes(path, "old");
    EXPECT_THAT([&] { WriteSignalFile(path, {1.0}); }, FailsWith("I/O error 112"));
    EXPECT_THAT([&] { WriteSignalFile(path, {1.0}, TSaveTemporary::Named); }, FailsWith("I/O error 112"));
    EXPECT_EQ(ReadBytes(path), "old");
}

}  // namespace
