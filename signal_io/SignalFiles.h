#pragma once

// Signal text files: reading a file of decimal numbers into a vector, and
// writing a vector one number per line in a fixed 23-character scientific form.
// POSIX only. Every failure is a Failure carrying the user's message
// ("File not found", "File access denied", "I/O error 32", "Floating point
// overflow", ...); the file is closed before a failure leaves these routines.

#include <cstdint>
#include <string>

#include "Failure.h"
#include "TVector.h"

// Where reading reports its progress. Progress() is called before every number,
// so it must be cheap: an implementation keeps the latest figures and formats
// LoadingProgressText() only when it actually shows it. What the user sees last
// must be what was reported last (after a failure, the last progress text).
class TStatusSink {
public:
    virtual ~TStatusSink() = default;
    // A number starts `position` bytes into a file of `size` bytes.
    virtual void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) = 0;
    // Reading came to its normal end: the text is "Ready".
    virtual void Ready() = 0;
};

// "Loading file %s: %d of %d bytes", filled in.
std::string LoadingProgressText(const std::string& fileName, std::int64_t position, std::int64_t size);

inline constexpr const char* kReadyText = "Ready";

// Appends every number of the file to `target`, in file order, up to the end
// of the data or the first token that is not a number.
void ReadSignalFile(const std::string& fileName, TVector& target, TStatusSink& status);

// Writes `values` one per line (23 characters and CR LF each). The old file is
// replaced only once the new contents are safely on disk.
void WriteSignalFile(const std::string& fileName, const TVector& values);
