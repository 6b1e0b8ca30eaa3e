#include "signal_io/PosixFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/Failure.h"

namespace {

// errno -> system error number. Numbers with their own message come first;
// the rest keep their Windows system error numbers, as the messages use.
struct TErrnoMapping {
    int ErrnoValue;
    int ErrorNumber;
};

constexpr TErrnoMapping kErrnoTable[] = {
    {ENOENT, 2},                                        // file not found (3 when the folder is missing, see below)
    {ENOTDIR, 3},                                       // a path component is not a folder
    {ENAMETOOLONG, 3}, {ELOOP, 3},        {EMFILE, 4},  // too many open files
    {ENFILE, 4},       {EACCES, 5},                     // access denied
    {EPERM, 5},        {EISDIR, 5},       {EROFS, 5},  {ETXTBSY, 5}, {EBADF, 6},  // invalid handle
    {ENOMEM, 8},                                                                  // not enough memory
    {EXDEV, 17},                                                                  // not the same device
    {ENXIO, 21},                                                                  // device not ready
    {ENODEV, 21},      {EWOULDBLOCK, 32},                                         // flock conflict: sharing violation
    {EBUSY, 32},       {EEXIST, 80},                                              // file exists
    {EINVAL, 87},                                                                 // invalid parameter
    {EPIPE, 109},                                                                 // broken pipe
    {ENOSPC, 112},                                                                // disk full
    {EDQUOT, 112},     {EFBIG, 223},                                              // file too large
    {EIO, 1117},                                                                  // device I/O error
};

// Any errno not in the table: "a device attached to the system is not functioning".
constexpr int kGeneralFailure = 31;

bool FolderOfPathExists(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (folder.empty())
        return !path.empty();  // the current folder
    struct stat info {};
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

int FileErrorNumber(int errnoValue, const std::string& path)
{
    if (errnoValue == ENOENT && !FolderOfPathExists(path))
        return 3;
    for (const auto& mapping : kErrnoTable) {
        if (mapping.ErrnoValue == errnoValue)
            return mapping.ErrorNumber;
    }
    return kGeneralFailure;
}

std::string FileErrorMessage(int errorNumber)
{
    switch (errorNumber) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "File access denied";
    default:
        return "I/O error " + std::to_string(errorNumber);
    }
}

void ThrowFileError(int errnoValue, const std::string& path)
{
    throw Failure(FileErrorMessage(FileErrorNumber(errnoValue, path)));
}

TPosixFile::TPosixFile(const std::string& path, int flags, unsigned mode)
{
    if (const int error = TryOpen(path, flags, mode); error != 0)
        ThrowFileError(error, path);
}

TPosixFile::TPosixFile(TPosixFile&& other) noexcept : Fd(std::exchange(other.Fd, -1)), FPath(std::move(other.FPath)) {}

TPosixFile& TPosixFile::operator=(TPosixFile&& other) noexcept
{
    if (this != &other) {
        if (Fd >= 0)
            ::close(Fd);
        Fd = std::exchange(other.Fd, -1);
        FPath = std::move(other.FPath);
    }
    return *this;
}

TPosixFile::~TPosixFile()
{
    if (Fd >= 0)
        ::close(Fd);
}

int TPosixFile::TryOpen(const std::string& path, int flags, unsigned mode)
{
    if (Fd >= 0) {
        ::close(Fd);
        Fd = -1;
    }
    FPath = path;
    int fd;
    do {
        fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NOCTTY, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    Fd = fd;
    return 0;
}

void TPosixFile::Fail(int errnoValue) const
{
    ThrowFileError(errnoValue, FPath);
}

void TPosixFile::LockShared()
{
    while (::flock(Fd, LOCK_SH | LOCK_NB) != 0) {
        if (errno != EINTR)
            Fail(errno);
    }
}

void TPosixFile::LockExclusive()
{
    while (::flock(Fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EINTR)
            Fail(errno);
    }
}

std::size_t TPosixFile::ReadUpTo(char* buffer, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(Fd, buffer + done, size - done);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::size_t TPosixFile::ReadSome(char* buffer, std::size_t size)
{
    for (;;) {
        const ssize_t got = ::read(Fd, buffer, size);
        if (got >= 0)
            return static_cast<std::size_t>(got);
        if (errno != EINTR)
            Fail(errno);
    }
}

void TPosixFile::SetBlocking()
{
    const int flags = ::fcntl(Fd, F_GETFL);
    if (flags < 0 || ::fcntl(Fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        Fail(errno);
}

struct stat TPosixFile::Status() const
{
    struct stat info {};
    if (::fstat(Fd, &info) != 0)
        Fail(errno);
    return info;
}

void TPosixFile::CheckSameVersion(const struct stat& before) const
{
    const struct stat after = Status();
    const bool same = before.st_dev == after.st_dev && before.st_ino == after.st_ino &&
                      before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
                      before.st_mtim.tv_nsec == after.st_mtim.tv_nsec;
    if (!same)
        throw Failure(FileErrorMessage(kSharingViolation));
}

void TPosixFile::WriteAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(Fd, data, size);
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail(errno);
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

void TPosixFile::Truncate()
{
    while (::ftruncate(Fd, 0) != 0) {
        if (errno != EINTR)
            Fail(errno);
    }
}

void TPosixFile::Sync()
{
    while (::fsync(Fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == EROFS)
            return;  // pipes, terminals, special files: nothing to flush
        Fail(errno);
    }
}

void TPosixFile::Close()
{
    const int fd = std::exchange(Fd, -1);
    if (fd >= 0 && ::close(fd) != 0 && errno != EINTR)
        Fail(errno);
}
