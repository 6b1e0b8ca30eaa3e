// Writing signal files: the bytes written, reading them back, and a save
// that fails leaving the old file exactly as it was.

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "LineFormatter.h"
#include "TestFiles.h"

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

TEST_F(WriterTest, WritesFixedLinesWithCrLf)
{
    const std::string path = PathOf("out.txt");
    WriteSignalFile(path, {1.5, -0.25});
    EXPECT_EQ(ReadBytes(path), " 1.50000000000000E+0000\r\n-2.50000000000000E-0001\r\n");
    WriteSignalFile(path, {});
    EXPECT_EQ(ReadBytes(path), "");  // an existing file is emptied
    EXPECT_EQ(FolderEntries(Folder()), std::vector<std::string>{"out.txt"});
}

// Any vector read back gives the same count and every value to 15
// significant digits, that is the same line again; the sign of zero and the
// subnormals included.
TEST_F(WriterTest, ReadsBackToTheSameLines)
{
    std::mt19937_64 random(7);
    TVector values{0.0, -0.0, std::numeric_limits<double>::denorm_min(), -2.5e-320,
                   std::numeric_limits<double>::min(), 1.7976931348623e308, -9.999999999999998, 2000000000000005.0};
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
    EXPECT_EQ(FailureOf([&] { ReadSignalFile(path, loaded, sink); }), kFloatingPointOverflow);
    EXPECT_EQ(loaded, TVector{1.0});
}

TEST_F(WriterTest, ReplacingKeepsPermissionsAndSymbolicLinks)
{
    const std::string real = PathOf("real.txt");
    const std::string link = PathOf("link.txt");
    WriteBytes(real, "old");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    ASSERT_EQ(::symlink("real.txt", link.c_str()), 0);

    WriteSignalFile(link, {1.5});
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), " 1.50000000000000E+0000\r\n");
    EXPECT_EQ(ModeOf(real), 0640u);
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"link.txt", "real.txt"}));

    // A link to a file not there yet creates that file.
    const std::string dangling = PathOf("dangling.txt");
    ASSERT_EQ(::symlink("created.txt", dangling.c_str()), 0);
    WriteSignalFile(dangling, {2.0});
    EXPECT_TRUE(std::filesystem::is_symlink(dangling));
    EXPECT_EQ(ReadBytes(PathOf("created.txt")), " 2.00000000000000E+0000\r\n");
}

TEST_F(WriterTest, RefusalsLeaveTheOldFile)
{
    EXPECT_EQ(FailureOf([&] { WriteSignalFile(Folder(), {1.0}); }), "File access denied");
    EXPECT_EQ(FailureOf([&] { WriteSignalFile(PathOf("no-folder/out.txt"), {1.0}); }), "Invalid filename");

    // Another instance reading the file: error 32, nothing changes.
    const std::string path = PathOf("busy.txt");
    WriteBytes(path, "old");
    const int reader = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(reader, LOCK_SH | LOCK_NB), 0);
    EXPECT_EQ(FailureOf([&] { WriteSignalFile(path, {1.0}); }), "I/O error 32");
    ::close(reader);
    EXPECT_EQ(ReadBytes(path), "old");

    // A read-only file.
    const std::string readOnly = PathOf("read-only.txt");
    WriteBytes(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    const std::string failure = FailureAsNobody([&] { WriteSignalFile(readOnly, {1.0}); });
    if (failure == kNoUnprivilegedUser)
        GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "File access denied");
    EXPECT_EQ(ReadBytes(readOnly), "old");
    EXPECT_EQ(FolderEntries(Folder()), (std::vector<std::string>{"busy.txt", "read-only.txt"}));
}

// A folder that allows no new file, holding a file anyone may write: the
// file is written in place. A new name there is refused.
TEST_F(WriterTest, WritableFileInLockedFolderIsWrittenInPlace)
{
    const std::string folder = PathOf("locked");
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    const std::string path = folder + "/shared.txt";
    WriteBytes(path, "old contents, longer than the new");
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);

    const std::string failure = FailureAsNobody([&] { WriteSignalFile(path, {1.0}); });
    if (failure == kNoUnprivilegedUser)
        GTEST_SKIP() << failure;
    EXPECT_EQ(failure, "");
    EXPECT_EQ(ReadBytes(path), " 1.00000000000000E+0000\r\n");
    EXPECT_EQ(FailureAsNobody([&] { WriteSignalFile(folder + "/new.txt", {1.0}); }), "File access denied");
    EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"shared.txt"});
}

TEST(WriterDevices, FullDeviceIsError112)
{
    EXPECT_EQ(FailureOf([] { WriteSignalFile("/dev/full", {1.0}); }), "I/O error 112");
    EXPECT_EQ(FailureOf([] { WriteSignalFile("/dev/full", {}); }), "");
    EXPECT_EQ(FailureOf([] { WriteSignalFile("/dev/null", {1.0, 2.0}); }), "");
}

// A real full disk: a small tmpfs mounted for the test.
class FullDiskTest : public TScratchFolderTest {
protected:
    bool Mount(const char* options)
    {
        mountPoint_ = PathOf("disk");
        if (::mkdir(mountPoint_.c_str(), 0777) != 0)
            return false;
        if (::mount("tmpfs", mountPoint_.c_str(), "tmpfs", 0, options) != 0) {
            skipReason_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) +
                          "); the full-disk save is not exercised";
            return false;
        }
        mounted_ = true;
        return true;
    }
    void TearDown() override
    {
        if (mounted_)
            ::umount2(mountPoint_.c_str(), MNT_DETACH);
        TScratchFolderTest::TearDown();
    }
    std::string mountPoint_;
    std::string skipReason_;
    bool mounted_ = false;
};

// 64 KB, where a 250 KB save cannot fit.
TEST_F(FullDiskTest, FailedSaveLeavesTheOldFileWhole)
{
    if (!Mount("size=64k"))
        GTEST_SKIP() << skipReason_;
    const std::string path = mountPoint_ + "/signal.txt";
    WriteSignalFile(path, {1.0, 2.0, 3.0});
    const std::string old = ReadBytes(path);

    const TVector large(10000, 0.5);
    EXPECT_EQ(FailureOf([&] { WriteSignalFile(path, large); }), "I/O error 112");
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(mountPoint_), std::vector<std::string>{"signal.txt"});

    // A new name fails the same way and leaves nothing behind.
    EXPECT_EQ(FailureOf([&] { WriteSignalFile(mountPoint_ + "/new.txt", large); }), "I/O error 112");
    EXPECT_EQ(FolderEntries(mountPoint_), std::vector<std::string>{"signal.txt"});
}

// No inode left for the temporary file: the save fails, and the old file is
// not written over in place instead.
TEST_F(FullDiskTest, NoRoomForTheTemporaryFileKeepsTheOldFile)
{
    if (!Mount("size=64k,nr_inodes=2"))
        GTEST_SKIP() << skipReason_;
    const std::string path = mountPoint_ + "/signal.txt";
    WriteBytes(path, "old");
    EXPECT_EQ(FailureOf([&] { WriteSignalFile(path, {1.0}); }), "I/O error 112");
    EXPECT_EQ(ReadBytes(path), "old");
}

}  // namespace
