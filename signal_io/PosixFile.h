#pragma once

// A file descriptor owned by one object, and the one place where an errno
// becomes the user's file message and its plain cause.
//
// Messages follow the system error numbers the file format was defined with:
// 2 "File not found", 3 "Invalid filename", 4 "Too many open files",
// 5 "File access denied", and "I/O error %d" for any other number (32 for a
// file another instance holds locked, 112 for a full disk). Those texts are
// kept as they are; what they leave open ("I/O error 112") goes with them as
// the failure's cause in plain English ("no space left on device"). The errno
// translation table, numbers and causes, lives in PosixFile.cpp.

#include <cstddef>
#include <string>
#include <sys/stat.h>

#include "common/Failure.h"

// The system error number for an errno raised while `path` was being opened
// or used. ENOENT gives 3 rather than 2 when the folder of `path` is missing.
int FileErrorNumber(int errnoValue, const std::string& path);

// The message shown for a system error number.
std::string FileErrorMessage(int errorNumber);

// Why an errno raised at `path` happened, in plain English words without a
// full stop: "no space left on device", "the file does not exist", "the
// folder does not exist" (ENOENT whose folder is missing), "the folder is
// not writable" (EACCES or EPERM for a name not there yet in a folder that
// may be entered), "the file system is read-only", ...; the system's own
// words, untranslated, for an errno the table does not know.
std::string FileErrorCause(int errnoValue, const std::string& path);

// The failure for an errno raised at `path`: the file message, kind File, and
// FileErrorCause, or `cause` when the caller knows better (a temporary file
// refused in the target's folder is the folder's doing, whatever the name).
Failure FileFailure(int errnoValue, const std::string& path, const std::string& cause = {});

// System error numbers the file code raises without an errno of its own.
inline constexpr int kSharingViolation = 32;  // another program is changing the file

// The failure of a system error number raised without an errno of its own
// (kSharingViolation), with its cause.
Failure FileNumberFailure(int errorNumber);

// Throws FileFailure(errnoValue, path).
[[noreturn]] void ThrowFileError(int errnoValue, const std::string& path);

class TPosixFile {
public:
    TPosixFile() = default;
    // open(2) with O_CLOEXEC | O_NOCTTY added; throws the file message on refusal.
    TPosixFile(const std::string& path, int flags, unsigned mode = 0);
    TPosixFile(const TPosixFile&) = delete;
    TPosixFile& operator=(const TPosixFile&) = delete;
    TPosixFile(TPosixFile&& other) noexcept;
    TPosixFile& operator=(TPosixFile&& other) noexcept;
    // Closes quietly: a failure path is already on its way to the caller.
    ~TPosixFile();

    // Like the constructor, but returns the errno instead of throwing (0 on success).
    int TryOpen(const std::string& path, int flags, unsigned mode = 0);

    bool IsOpen() const { return Fd >= 0; }
    int Descriptor() const { return Fd; }
    const std::string& Path() const { return FPath; }

    // Clears O_NONBLOCK, which an open without waiting leaves set.
    void SetBlocking();

    // fstat(2) of the open file; throws the file message.
    struct stat Status() const;
    // Throws "I/O error 32" unless the file's contents are still the version
    // `before` described: the same file, size and modification time. The
    // change time is not compared, as it also moves when only the name goes
    // (another program saving by renaming a new file over this one), and the
    // bytes being read are then still those of one version.
    void CheckSameVersion(const struct stat& before) const;

    // flock without waiting; another holder is error 32.
    void LockShared();
    void LockExclusive();

    // Reads up to `size` bytes, retrying EINTR and short reads; returns the
    // count read (less than `size` only at the end of the file).
    std::size_t ReadUpTo(char* buffer, std::size_t size);
    // One read(2), retrying EINTR: what a pipe has, waiting only while it has
    // nothing; 0 only at the end.
    std::size_t ReadSome(char* buffer, std::size_t size);
    // Writes all `size` bytes, retrying EINTR and short writes.
    void WriteAll(const char* data, std::size_t size);
    void Truncate();
    // fsync; a descriptor that cannot be synced (a pipe, a terminal) is no failure.
    void Sync();
    // Closes and reports the error of close(2), which is never retried:
    // after EINTR the descriptor is already gone.
    void Close();

private:
    [[noreturn]] void Fail(int errnoValue) const;

    int Fd = -1;
    std::string FPath;
};
