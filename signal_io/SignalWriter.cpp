// Saving a signal without ever leaving a damaged file behind.
//
// A regular file is not truncated and rewritten: the new contents go to a
// temporary file beside it (same folder, so the final rename is atomic), are
// flushed to disk, and only then renamed over the old name. Any failure
// removes the temporary file and leaves the old file exactly as it was. The
// existing target is opened for writing first, which both reports a
// read-only file as "File access denied" before anything changes and holds
// the exclusive lock other instances respect while the save runs.
//
// Writing goes straight into the target instead when replacing it is not
// possible or not meant: a device or a pipe (/dev/full, a FIFO), a dangling
// symbolic link (the file it names is created), and a folder that refuses a
// temporary file or the rename while the target itself is writable.

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

#include "LineFormatter.h"
#include "PosixFile.h"
#include "SignalFiles.h"

namespace {

constexpr std::size_t kLineBytes = kSignalLineWidth + 2;
constexpr std::size_t kLinesPerChunk = 1 << 15;  // about 800 KB per write(2)

void WriteLines(TPosixFile& file, const TVector& values)
{
    const std::size_t chunkLines = std::min(values.size(), kLinesPerChunk);
    const auto chunk = std::make_unique_for_overwrite<char[]>(chunkLines * kLineBytes);
    for (std::size_t first = 0; first < values.size(); first += chunkLines) {
        const std::size_t count = std::min(chunkLines, values.size() - first);
        char* line = chunk.get();
        for (std::size_t i = 0; i < count; ++i, line += kLineBytes) {
            FormatSignalLine(values[first + i], line);
            line[kSignalLineWidth] = '\r';
            line[kSignalLineWidth + 1] = '\n';
        }
        file.WriteAll(chunk.get(), count * kLineBytes);
    }
}

// Truncates and writes through `file`, which the caller has opened (and,
// for a regular file, locked).
void WriteInPlace(TPosixFile& file, const TVector& values, bool isRegular)
{
    if (isRegular)
        file.Truncate();
    WriteLines(file, values);
    file.Sync();
    file.Close();
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Creates a new, empty file beside `path`; on refusal returns an unopened
// file and the errno in `error`.
TPosixFile CreateTemporaryBeside(const std::string& path, unsigned mode, int& error)
{
    static unsigned counter = 0;
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    TPosixFile file;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string candidate = folder + "." + base + ".saving-" + std::to_string(::getpid()) + "-" +
                                      std::to_string(counter++);
        error = file.TryOpen(candidate, O_WRONLY | O_CREAT | O_EXCL, mode);
        if (error != EEXIST)
            break;
    }
    return file;
}

// The folder, not the disk, stands in the way: no right to add or replace a
// name there, or a name too long for the temporary file. Writing in place
// is then what the user would otherwise have got. Anything else (a full
// disk, an I/O error) fails the save and keeps the old file.
bool FolderRefusesReplacing(int error)
{
    return error == EACCES || error == EPERM || error == ENAMETOOLONG || error == EBUSY;
}

// Removes the temporary file when the save does not reach its rename.
class TTemporaryFileGuard {
public:
    explicit TTemporaryFileGuard(std::string path) : path_(std::move(path)) {}
    TTemporaryFileGuard(const TTemporaryFileGuard&) = delete;
    TTemporaryFileGuard& operator=(const TTemporaryFileGuard&) = delete;
    ~TTemporaryFileGuard()
    {
        if (!path_.empty())
            ::unlink(path_.c_str());
    }
    void Release() { path_.clear(); }

private:
    std::string path_;
};

void SyncFolder(const std::string& folder)
{
    // Makes the rename itself durable; a folder that cannot be synced is no failure.
    TPosixFile directory;
    if (directory.TryOpen(folder, O_RDONLY | O_DIRECTORY) == 0)
        ::fsync(directory.Descriptor());
}

}  // namespace

void WriteSignalFile(const std::string& fileName, const TVector& values)
{
    struct stat existing {};
    bool exists = ::stat(fileName.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        ThrowFileError(errno, fileName);
    if (exists && S_ISDIR(existing.st_mode))
        ThrowFileError(EISDIR, fileName);
    if (exists && !S_ISREG(existing.st_mode)) {
        TPosixFile device(fileName, O_WRONLY);
        WriteInPlace(device, values, false);
        return;
    }

    struct stat link {};
    const bool danglingLink = !exists && ::lstat(fileName.c_str(), &link) == 0 && S_ISLNK(link.st_mode);

    // The old file, opened for writing but not yet changed: the access check and the lock.
    TPosixFile target;
    std::string finalPath = fileName;
    if (exists) {
        target = TPosixFile(fileName, O_WRONLY);
        target.LockExclusive();
        // Through a symbolic link the file it points to is replaced, not the link.
        char resolved[PATH_MAX];
        if (::realpath(fileName.c_str(), resolved) == nullptr)
            ThrowFileError(errno, fileName);
        finalPath = resolved;
    }

    TPosixFile temporary;
    if (!danglingLink) {
        int error = 0;
        temporary = CreateTemporaryBeside(finalPath, exists ? (existing.st_mode & 0777) : 0666, error);
        if (!temporary.IsOpen() && !FolderRefusesReplacing(error))
            ThrowFileError(error, fileName);
    }
    if (temporary.IsOpen()) {
        TTemporaryFileGuard guard(temporary.Path());
        if (exists) {
            // Best effort: as root, give the file back to its owner; as anyone
            // else this fails harmlessly. The bits are set after the owner,
            // since a change of owner clears set-user-ID.
            const bool ownerKept = ::fchown(temporary.Descriptor(), existing.st_uid, existing.st_gid) == 0;
            (void)ownerKept;
            if (::fchmod(temporary.Descriptor(), existing.st_mode & 07777) != 0)
                ThrowFileError(errno, fileName);
        }
        WriteLines(temporary, values);
        temporary.Sync();
        const std::string temporaryPath = temporary.Path();
        temporary.Close();
        if (::rename(temporaryPath.c_str(), finalPath.c_str()) == 0) {
            guard.Release();
            SyncFolder(FolderOf(finalPath));
            target.Close();
            return;
        }
        const int error = errno;
        if (!target.IsOpen() || !FolderRefusesReplacing(error))
            ThrowFileError(error, fileName);
        // The folder refuses the rename (a sticky folder, a file owned by
        // someone else) but the file itself is writable: write into it.
    }

    if (!target.IsOpen()) {
        target = TPosixFile(fileName, O_WRONLY | O_CREAT, 0666);
        target.LockExclusive();
    }
    WriteInPlace(target, values, true);
}
