#pragma once

// Every signal file goes through here: which reader a file is read by, and
// which writer a name is saved by. The readers and writers themselves are
// the text files' (TextFiles.h) and the audio files' (AudioFiles.h); this is
// the one place that maps a file's content or name to one of them.

#include <cstddef>
#include <optional>
#include <string>

#include "common/TVector.h"
#include "signal_io/AudioFiles.h"
#include "signal_io/SignalWriter.h"
#include "signal_io/TextFiles.h"

// Where a loaded signal came from: a text file (no audio info) or an audio
// file, and what the load took from it.
struct TSignalSource {
    std::optional<TAudioInfo> Audio;
    std::size_t Count = 0;              // numbers (text) or samples (audio) appended
    std::optional<TTextStop> TextStop;  // text only: where reading stopped short of the end
};

// The rate a signal without one (a text signal) is saved at as audio.
inline constexpr int kTextSignalSampleRate = 44100;

// The rate a save writes audio at, so that a rebuilt signal plays at the
// speed it was loaded at: the loaded audio file's, or kTextSignalSampleRate
// for a text signal (or none loaded).
inline int SaveSampleRate(const TSignalSource& source)
{
    return source.Audio ? source.Audio->SampleRate : kTextSignalSampleRate;
}

// Reads `fileName` into `target`, choosing by content: a regular file whose
// first bytes carry an audio signature (AudioSignatureOf) is read by
// ReadAudioFile, unless that finds an ID3-tagged file to be no audio; every
// other file (and any pipe or device, whose first bytes cannot be read
// twice) is read by ReadSignalFile, with exactly its results, messages and
// progress texts. A text file can never start with those signatures and
// still hold a number before them, so no text signal is ever taken for
// audio. Open errors of the system are the file messages of
// ReadSignalFile. After a failure `target` is as it was before the call.
TSignalSource ReadSignal(const std::string& fileName, TVector& target, TStatusSink& status);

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
