#pragma once

// Saving with a chosen kind of temporary file: WriteSignalFile takes
// Unnamed; tests take Named as well, which is what a file system without
// unnamed files gets.

#include <functional>
#include <string>

#include "signal_io/PosixFile.h"
#include "signal_io/TextFiles.h"

enum class TSaveTemporary {
    // O_TMPFILE in the target's folder: no name until the contents are
    // whole, so a save that is killed leaves nothing. Falls back to Named
    // where the file system has no unnamed files.
    Unnamed,
    // A hidden file beside the target, ".NAME.saving-PID-N" with NAME cut
    // to kNamedTemporaryStemBytes so that it always fits a file name.
    Named,
};

// The longest part of the target's name that a named temporary repeats.
inline constexpr std::size_t kNamedTemporaryStemBytes = 200;

void WriteSignalFile(const std::string& fileName, const TVector& values, TSaveTemporary temporary);

// Writes a file as WriteSignalFile does (a regular file replaced whole, a
// device or FIFO written in place), with the contents that `writeContents`
// writes to the file it is given.
using TContentsWriter = std::function<void(TPosixFile&)>;
void ReplaceFileContents(const std::string& fileName, const TContentsWriter& writeContents, TSaveTemporary temporary);
