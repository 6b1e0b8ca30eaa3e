#include "signal_io/PosixFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/Failure.h"

namespace {

// errno -> system error number and plain cause. Numbers with their own
// message come first; the rest keep their Windows system error numbers, as
// the messages use. The causes are the program's own words rather than
// strerror's, which follow the user's locale and name the wrong thing
// ("Permission denied" where the folder is the problem).
struct TErrnoMapping {
    int ErrnoValue;
    int ErrorNumber;
    const char* Cause;
};

constexpr TErrnoMapping kErrnoTable[] = {
    {ENOENT, 2, "the file does not exist"},  // 3 and the folder's cause when the folder is missing, see below
    {ENOTDIR, 3, "a part of the path is not a folder"},
    {ENAMETOOLONG, 3, "the name is too long"},
    {ELOOP, 3, "the path has too many symbolic links"},
    {EMFILE, 4, "the program has too many files open"},
    {ENFILE, 4, "the system has too many files open"},
    {EACCES, 5, "the file's permissions do not allow it"},  // the folder's cause where it is the folder's, see below
    {EPERM, 5, "the file's permissions do not allow it"},
    {EISDIR, 5, "it is a folder"},
    {EROFS, 5, "the file system is read-only"},
    {ETXTBSY, 5, "the file is a program that is running"},
    {EBADF, 6, "the file is not open"},
    {ENOMEM, 8, "the system is out of memory"},
    {EXDEV, 17, "the file is on another file system"},
    {ENXIO, 21, "no program has the other end open, or the device is missing"},
    {ENODEV, 21, "the device does not exist"},
    {EWOULDBLOCK, 32, "another program holds the file locked"},  // a flock conflict: sharing violation
    {EBUSY, 32, "the file or device is busy"},
    {EEXIST, 80, "the file exists"},
    {EINVAL, 87, "the file or device does not allow it"},
    {EPIPE, 109, "the reading program closed the pipe"},
    {ENOSPC, 112, "no space left on device"},  // a full disk
    {EDQUOT, 112, "the disk quota is used up"},
    {EFBIG, 223, "the file is too large"},
    {EIO, 1117, "the device reported an input/output error"},
};

// Any errno not in the table: "a device attached to the system is not functioning".
constexpr int kGeneralFailure = 31;

std::string FolderOf(const std::string& path)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    return folder.empty() ? "." : folder.string();
}

bool FolderOfPathExists(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat info {};
    return ::stat(FolderOf(path).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

const TErrnoMapping* MappingOf(int errnoValue)
{
    for (const auto& mapping : kErrnoTable) {
        if (mapping.ErrnoValue == errnoValue)
            return &mapping;
    }
    return nullptr;
}

}  // namespace

int FileErrorNumber(int errnoValue, const std::string& path)
{
    if (errnoValue == ENOENT && !FolderOfPathExists(path))
        return 3;
    const TErrnoMapping* mapping = MappingOf(errnoValue);
    return mapping != nullptr ? mapping->ErrorNumber : kGeneralFailure;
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

std::string FileErrorCause(int errnoValue, const std::string& path)
{
    if (errnoValue == ENOENT && !FolderOfPathExists(path))
        return path.empty() ? "the name is empty" : "the folder does not exist";
    if (errnoValue == EACCES || errnoValue == EPERM) {
        // The folder decides whether a name may be looked up in it at all and
        // whether a new one may be added; the file's own bits decide the rest.
        const std::string folder = FolderOf(path);
        if (::faccessat(AT_FDCWD, folder.c_str(), X_OK, AT_EACCESS) != 0)
            return "the folder may not be entered";
        if (!Exists(path))
            return "the folder is not writable";
    }
    if (const TErrnoMapping* mapping = MappingOf(errnoValue))
        return mapping->Cause;
    // strerrordesc_np: the system's English words, whatever the locale.
    const char* words = ::strerrordesc_np(errnoValue);
    std::string cause = words != nullptr ? words : "system error " + std::to_string(errnoValue);
    if (!cause.empty() && cause[0] >= 'A' && cause[0] <= 'Z' &&
        (cause.size() < 2 || !(cause[1] >= 'A' && cause[1] <= 'Z')))
        cause[0] = static_cast<char>(cause[0] - 'A' + 'a');
    return cause;
}

Failure FileFailure(int errnoValue, const std::string& path, const std::string& cause)
{
    return Failure(FileErrorMessage(FileErrorNumber(errnoValue, path)), TFailureKind::File,
                   cause.empty() ? FileErrorCause(errnoValue, path) : cause);
}

Failure FileNumberFailure(int errorNumber)
{
    const char* cause = errorNumber == kSharingViolation ? "another program changed the file while it was read" : "";
    return Failure(FileErrorMessage(errorNumber), TFailureKind::File, cause);
}

void ThrowFileError(int errnoValue, const std::string& path)
{
    throw FileFailure(errnoValue, path);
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
        throw FileNumberFailure(kSharingViolation);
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
