#pragma once

// Every signal file goes through here: which reader a file is read by, and
// which writer a name is saved by. The readers and writers themselves are
// the text files' (TextFiles.h), the tables' (TableFiles.h) and the audio
// files' (AudioFiles.h); this is the one place that maps a file's content,
// its name and what the load asks for to one of them.

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>

#include "common/TVector.h"
#include "signal_io/AudioFiles.h"
#include "signal_io/SignalWriter.h"
#include "signal_io/TableFiles.h"
#include "signal_io/TextFiles.h"

// What a load asks to take from a file. The default asks for nothing: every
// file reads as it always has (a signal text file, a table by its name, the
// first channel of audio).
struct TReadChoice {
    std::optional<TColumnRef> Column;      // the signal column; asking for one makes any file a table
    std::optional<TColumnRef> TimeColumn;  // the column whose times give the rate; also makes any file a table
    bool AsTable = false;                  // read a file of any name as a table
    std::optional<int> Channel;            // audio: from 1, or kMixedChannels; none is the first
};

// Where a loaded signal came from: a signal text file (neither audio nor
// table info), a table or an audio file, and what the load took from it.
struct TSignalSource {
    std::optional<TAudioInfo> Audio;
    std::optional<TTableInfo> Table;
    std::size_t Count = 0;              // numbers (text), rows (table) or samples (audio) appended
    std::optional<TTextStop> TextStop;  // signal text only: where reading stopped short of the end
};

// The rate a signal without one (a text signal) is saved at as audio.
inline constexpr int kTextSignalSampleRate = 44100;

// The rate a save writes audio at, so that a rebuilt signal plays at the
// speed it was loaded at: the loaded audio file's; a table's time column
// rate rounded to the nearest whole number (from 1 to INT_MAX, as audio
// files hold whole rates only); or kTextSignalSampleRate for a text signal,
// a table without a time column (or none loaded).
inline int SaveSampleRate(const TSignalSource& source)
{
    if (source.Audio)
        return source.Audio->SampleRate;
    if (source.Table && source.Table->Time)
        return static_cast<int>(std::clamp(std::nearbyint(source.Table->Time->Rate), 1.0, double{INT_MAX}));
    return kTextSignalSampleRate;
}

// The rate a loaded signal has from its file: the audio file's, the time
// column's, or none.
inline std::optional<double> SourceSampleRate(const TSignalSource& source)
{
    if (source.Audio)
        return source.Audio->SampleRate;
    if (source.Table && source.Table->Time)
        return source.Table->Time->Rate;
    return std::nullopt;
}

// Reads `fileName` into `target`, choosing by content, then by name and
// choice: a regular file whose first bytes carry an audio signature
// (AudioSignatureOf) is read by ReadAudioFile, unless that finds an
// ID3-tagged file to be no audio; any other file (and any pipe or device,
// whose first bytes cannot be read twice) is a table when its name ends in
// ".csv" or ".tsv" (any case) or `choice` asks for a column or AsTable, read
// by ReadTableFile; every other file is read by ReadSignalFile, with
// exactly its results, messages and progress texts. A text file can never
// start with those signatures and still hold a number before them, so no
// text signal is ever taken for audio.
//
// A choice that the file cannot meet fails with a Failure of kind Choice
// whose text says what the file has: a column of an audio file, a channel
// of a file that is not audio, a column or channel the file lacks, no
// column for a table of several. Open errors of the system are the file
// messages of ReadSignalFile. After a failure `target` is as it was before
// the call.
TSignalSource ReadSignal(const std::string& fileName, TVector& target, TStatusSink& status,
                         const TReadChoice& choice = {});

// What a file is, seen before it is loaded, for a dialog that asks what to
// take from it. The kinds follow ReadSignal's choice exactly (`asTable` as
// TReadChoice::AsTable). A pipe or device is not read, its bytes could not
// be read again for the load: its kind follows its name and `asTable`, with
// an empty table outline. Failures: the file messages of ReadSignalFile,
// and those of an audio file that cannot be opened.
enum class TSignalFileShape { Text, Table, Audio };
struct TSignalFileOutline {
    TSignalFileShape Shape = TSignalFileShape::Text;
    std::optional<TTableOutline> Table;  // for Table: at most `previewRows` rows
    std::optional<TAudioInfo> Audio;     // for Audio: format, channels and rate
};
TSignalFileOutline OutlineSignalFile(const std::string& fileName, std::size_t previewRows, bool asTable = false);

// Whether ReadSignal reads a file of this name as a table without being asked.
bool IsTableFileName(const std::string& fileName);

// How a save writes a file, chosen by the name's suffix, case-insensitively.
// Audio suffixes that the reader knows but a save cannot write (".ogg",
// ".oga", ".opus", ".rf64") fail with "Cannot save as .ogg: signals are saved
// as text, .wav or .flac": never text under an audio name.
enum class TSignalFileKind {
    Text,  // the signal text file of WriteSignalFile
    Wav,   // ".wav": WriteAudioFile's Wav
    Flac,  // ".flac": WriteAudioFile's Flac
};
TSignalFileKind SignalFileKindForName(const std::string& fileName);

// Saves by the name's suffix: WriteAudioFile at `sampleRate` for ".wav" and
// ".flac", a failure for the refused audio suffixes (SignalFileKindForName),
// and WriteSignalFile (byte for byte, the rate unused) for any other name.
void WriteSignal(const std::string& fileName, const TVector& values, int sampleRate,
                 TSaveTemporary temporary = TSaveTemporary::Unnamed);
