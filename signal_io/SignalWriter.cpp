// Saving a signal without ever leaving a damaged file behind.
//
// A regular file is never truncated or written in place: the new contents
// go to a temporary file in the target's folder (so the final rename is
// atomic), are flushed to disk, and only then renamed over the target. The
// temporary is an unnamed file (O_TMPFILE), given a short name beside the
// target only for the rename, or, where the file system has no unnamed
// files, a hidden file with a name that always fits. Any failure removes
// the temporary and leaves the old file byte for byte; when no temporary
// can be made at all (a folder that refuses new files, a full disk) the save
// fails with the file message and nothing changes. A save killed before its
// rename leaves at most a named temporary whose process is gone; every save
// removes those of its target first.
//
// The existing target is opened for writing first, which both reports a
// read-only file as "File access denied" before anything changes and holds
// the exclusive lock other instances respect while the save runs. Through a
// symbolic link the file it names is replaced (or created), not the link.
//
// A device or a FIFO is written in place, as there is nothing to replace.
// It is opened without waiting: a FIFO that no program reads fails at once
// with ENXIO ("I/O error 21", the device is not ready) instead of blocking.

#include "signal_io/SignalWriter.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "signal_io/LineFormatter.h"
#include "signal_io/PosixFile.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLineBytes = kSignalLineWidth + 2;
constexpr std::size_t kLinesPerChunk = 1 << 15;  // about 800 KB per write(2)
constexpr std::string_view kSavingMark = ".saving-";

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

// The target's name as a named temporary repeats it: whole when short,
// else its first kNamedTemporaryStemBytes bytes, not cutting a UTF-8
// character. ".STEM.saving-PID-N" then stays within NAME_MAX (255).
std::string TemporaryStem(const std::string& name)
{
    if (name.size() <= kNamedTemporaryStemBytes)
        return name;
    std::size_t cut = kNamedTemporaryStemBytes;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
        --cut;
    return name.substr(0, cut);
}

std::string TemporaryName(const std::string& stem, unsigned serial)
{
    return "." + stem + std::string(kSavingMark) + std::to_string(::getpid()) + "-" + std::to_string(serial);
}

unsigned NextSerial()
{
    static unsigned serial = 0;
    return serial++;
}

// The process id in a leftover's name, or 0 when the name is not one.
pid_t LeftoverProcess(std::string_view entry, std::string_view stem)
{
    if (entry.size() <= 1 + stem.size() + kSavingMark.size() || entry[0] != '.' ||
        entry.substr(1, stem.size()) != stem || entry.substr(1 + stem.size(), kSavingMark.size()) != kSavingMark)
        return 0;
    entry.remove_prefix(1 + stem.size() + kSavingMark.size());
    pid_t pid = 0;
    const auto [afterPid, pidError] = std::from_chars(entry.data(), entry.data() + entry.size(), pid);
    if (pidError != std::errc() || pid <= 0 || afterPid == entry.data() + entry.size() || *afterPid != '-')
        return 0;
    unsigned serial = 0;
    const auto [afterSerial, serialError] = std::from_chars(afterPid + 1, entry.data() + entry.size(), serial);
    return serialError == std::errc() && afterSerial == entry.data() + entry.size() ? pid : 0;
}

// Removes the temporaries of `stem` in `folder` that saves killed before
// their rename left behind: those whose process no longer exists. A folder
// that cannot be listed or an entry that cannot be removed is no failure;
// the save itself reports what matters.
void RemoveLeftovers(const fs::path& folder, const std::string& stem)
{
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        const std::string entry = it->path().filename().string();
        const pid_t pid = LeftoverProcess(entry, stem);
        if (pid != 0 && pid != ::getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            ::unlink(it->path().c_str());
    }
}

// The new contents on their way to the target: the open temporary and, once
// it has one, its name, which is removed unless the rename took it.
class TTemporaryFile {
public:
    TTemporaryFile(const fs::path& folder, const std::string& stem, unsigned mode, TSaveTemporary kind)
        : Folder(folder), Stem(stem)
    {
        if (kind == TSaveTemporary::Unnamed) {
            const int error = FFile.TryOpen(Folder.string(), O_TMPFILE | O_WRONLY, mode);
            if (error == 0)
                return;
            // A file system or kernel without unnamed files; anything else is the folder's answer.
            if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL)
                throw FolderFailure(error);
        }
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const fs::path candidate = Folder / TemporaryName(Stem, NextSerial());
            error = FFile.TryOpen(candidate.string(), O_WRONLY | O_CREAT | O_EXCL, mode);
            if (error == 0)
                Name = candidate;
        }
        if (error != 0)
            throw FolderFailure(error);
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    ~TTemporaryFile()
    {
        if (!Name.empty())
            ::unlink(Name.c_str());
    }

    TPosixFile& File() { return FFile; }

    // Flushes and closes the contents and puts them in place of `target`.
    void Replace(const fs::path& target, const std::string& fileName)
    {
        FFile.Sync();
        if (Name.empty())
            LinkUnnamed();
        FFile.Close();
        if (::rename(Name.c_str(), target.c_str()) != 0) {
            const int error = errno;
            // A folder with the sticky bit lets only a file's owner replace it.
            struct stat folder {};
            const bool sticky = ::stat(Folder.c_str(), &folder) == 0 && (folder.st_mode & S_ISVTX) != 0;
            throw FileFailure(error, fileName,
                              (error == EACCES || error == EPERM) && sticky
                                  ? "the folder lets only the file's owner replace it"
                                  : "");
        }
        Name.clear();
    }

private:
    // A new file refused in the folder: whatever the target's name, it is the
    // folder that said no.
    Failure FolderFailure(int error) const
    {
        const char* cause = "";
        if (error == EACCES || error == EPERM)
            cause = ::faccessat(AT_FDCWD, Folder.c_str(), X_OK, AT_EACCESS) != 0 ? "the folder may not be entered"
                                                                                 : "the folder is not writable";
        return FileFailure(error, (Folder / Stem).string(), cause);
    }

    // An unnamed file gets a name beside the target for the rename.
    // Through /proc any user may link it; AT_EMPTY_PATH needs a privilege
    // but no /proc. Returns the errno of the link (0 on success).
    int LinkAs(const fs::path& name)
    {
        const std::string self = "/proc/self/fd/" + std::to_string(FFile.Descriptor());
        if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int error = errno;
        if (error == EEXIST)
            return error;
        return ::linkat(FFile.Descriptor(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : error;
    }

    void LinkUnnamed()
    {
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            const fs::path candidate = Folder / TemporaryName(Stem, NextSerial());
            error = LinkAs(candidate);
            if (error == 0)
                Name = candidate;
        }
        if (error != 0)
            throw FolderFailure(error);
    }

    fs::path Folder;
    std::string Stem;
    TPosixFile FFile;
    fs::path Name;
};

void SyncFolder(const fs::path& folder)
{
    // Makes the rename itself durable; a folder that cannot be synced is no failure.
    TPosixFile directory;
    if (directory.TryOpen(folder.string(), O_RDONLY | O_DIRECTORY) == 0)
        ::fsync(directory.Descriptor());
}

// The path a new file is created at: through symbolic links that name
// nothing yet, the path the last one names.
fs::path ThroughDanglingLinks(fs::path path)
{
    for (int hop = 0; hop < 40; ++hop) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(path, error)))
            break;
        const fs::path named = fs::read_symlink(path, error);
        if (error)
            break;
        path = named.is_absolute() ? named : path.parent_path() / named;
    }
    return path;
}

void WriteDevice(const std::string& fileName, const TContentsWriter& writeContents)
{
    TPosixFile device(fileName, O_WRONLY | O_NONBLOCK);
    device.SetBlocking();
    writeContents(device);
    device.Sync();
    device.Close();
}

}  // namespace

void ReplaceFileContents(const std::string& fileName, const TContentsWriter& writeContents, TSaveTemporary temporary)
{
    struct stat existing {};
    const bool exists = ::stat(fileName.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT)
        ThrowFileError(errno, fileName);
    if (exists && S_ISDIR(existing.st_mode))
        ThrowFileError(EISDIR, fileName);
    if (exists && !S_ISREG(existing.st_mode))
        return WriteDevice(fileName, writeContents);

    // The old file, opened for writing but not yet changed: the access check and the lock.
    TPosixFile target;
    fs::path finalPath;
    if (exists) {
        target = TPosixFile(fileName, O_WRONLY);
        target.LockExclusive();
        char resolved[PATH_MAX];
        if (::realpath(fileName.c_str(), resolved) == nullptr)
            ThrowFileError(errno, fileName);
        finalPath = resolved;
    } else {
        finalPath = ThroughDanglingLinks(fileName);
    }
    const fs::path folder = finalPath.has_parent_path() ? finalPath.parent_path() : fs::path(".");
    const std::string stem = TemporaryStem(finalPath.filename().string());

    RemoveLeftovers(folder, stem);
    TTemporaryFile contents(folder, stem, exists ? (existing.st_mode & 0777) : 0666, temporary);
    if (exists) {
        // Best effort: as root, give the file back to its owner; as anyone
        // else this fails harmlessly. The bits are set after the owner,
        // since a change of owner clears set-user-ID.
        const bool ownerKept = ::fchown(contents.File().Descriptor(), existing.st_uid, existing.st_gid) == 0;
        (void)ownerKept;
        if (::fchmod(contents.File().Descriptor(), existing.st_mode & 07777) != 0)
            ThrowFileError(errno, fileName);
    }
    writeContents(contents.File());
    contents.Replace(finalPath, fileName);
    SyncFolder(folder);
    target.Close();
}

void WriteSignalFile(const std::string& fileName, const TVector& values, TSaveTemporary temporary)
{
    ReplaceFileContents(
        fileName, [&values](TPosixFile& file) { WriteLines(file, values); }, temporary);
}

void WriteSignalFile(const std::string& fileName, const TVector& values)
{
    WriteSignalFile(fileName, values, TSaveTemporary::Unnamed);
}

void WriteTextFile(const std::string& fileName, const std::function<void(const TTextSink&)>& produce)
{
    ReplaceFileContents(
        fileName,
        [&produce](TPosixFile& file) {
            produce([&file](std::string_view text) { file.WriteAll(text.data(), text.size()); });
        },
        TSaveTemporary::Unnamed);
}
