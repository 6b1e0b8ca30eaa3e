#pragma once

// Audio files beside the signal text files: WAV (with WAVE_FORMAT_EXTENSIBLE
// and RF64), FLAC and Ogg (Vorbis, Opus) through libsndfile. A signal read
// from audio is the first channel's samples as doubles, an integer format
// scaled into [-1, 1) and a float format taken as stored (values beyond 1 are
// kept, never clipped). By default the first channel is the signal; a
// load may choose another channel or the mix of all. POSIX only; every failure is a Failure.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/stat.h>

#include "signal_io/PosixFile.h"
#include "signal_io/SignalWriter.h"
#include "signal_io/TextFiles.h"

// What an audio file held besides its samples.
struct TAudioInfo {
    std::string Format;     // container and encoding, e.g. "WAV 16-bit PCM", "FLAC 24-bit PCM", "Ogg Vorbis"
    int Channels = 1;       // channels in the file
    int LoadedChannel = 1;  // the channel that became the signal, counted from 1; kMixedChannels for the mix
    int SampleRate = 0;     // frames per second, as the file states it
};

// The channel choice that stands for the mean of all channels: each frame's
// samples summed in long double (64-bit mantissa) and divided by the count
// there, then rounded once to double.
inline constexpr int kMixedChannels = 0;

// The first message part of a file that claims an audio format but cannot be
// read as one (corrupt, truncated); the reason follows after ": ".
inline constexpr const char* kInvalidAudioFile = "Invalid audio file";

// Frames read per libsndfile call, and so between two progress reports:
// kAudioChunkFrames, or fewer for a file of more than two channels, so that
// the buffer never holds more than kAudioChunkSamples samples (1 MB).
inline constexpr std::int64_t kAudioChunkFrames = 1 << 16;
inline constexpr std::int64_t kAudioChunkSamples = 2 * kAudioChunkFrames;
std::int64_t AudioChunkFrames(int channels);

// The container that a file's first kAudioSignatureBytes bytes announce:
// a WAV ("RIFF"/"RIFX"/"RF64" ... "WAVE"), FLAC ("fLaC", or an ID3 tag that
// may stand before one) or Ogg ("OggS") stream, or None. A text file can
// never start with those signatures and still hold a number before them.
enum class TAudioSignature { None, Riff, Rifx, Rf64, Flac, Ogg, Id3 };
inline constexpr std::size_t kAudioSignatureBytes = 12;  // "RIFF" size "WAVE"
TAudioSignature AudioSignatureOf(const unsigned char* head, std::size_t size);

// Reads `file`, a regular file open for reading whose first bytes announce
// `signature` (not None), into `target`; `before` is its status, `fileName`
// its name for messages. The file is locked (shared), read and closed. Returns nothing, with `target` and `status`
// untouched, for an ID3-tagged file that libsndfile does not open as an accepted container: that one is for the text
// reader.
//
// The channel `channel` (from 1, or kMixedChannels) is appended to
// `target`; a channel the file lacks fails, before anything is read, with a
// Failure of kind Choice: "'x.wav' has no channel 3: it has 2 channels".
// The first channel is the default; progress comes before each
// chunk of AudioChunkFrames() frames with a byte position estimated from
// the frames read (never decreasing, the file's size as the total), and
// "Ready" at the end. A file with a signature that libsndfile cannot open, a
// WAV or RF64 shorter than its header says (short of the pad byte after an
// odd-sized data chunk at its end), a stream that ends before its stated
// length or fails to decode, or a non-finite sample fails with
// "Invalid audio file: REASON". Files streamed to a pipe load whole: a WAV
// with the size placeholders of a streaming writer (all ones, 0x7FFFFFFF,
// or sox's largest size) holds its data up to its end, which must fall
// between two frames; a FLAC whose STREAMINFO states 0 samples is decoded to the end of
// its stream. A FLAC that holds more samples than it states loads them all. Read errors of the
// system are the file messages of ReadSignalFile (a writer's lock or a change of the file
// during the load is "I/O error 32"; memory, "Out of memory"). After a
// failure `target` is as it was before the call.
std::optional<TAudioInfo> ReadAudioFile(TPosixFile& file, const struct stat& before, TAudioSignature signature,
                                        const std::string& fileName, TVector& target, TStatusSink& status,
                                        int channel = 1);

// What ReadAudioFile would find in `file` (its format, channels and rate;
// LoadedChannel 1), without reading the samples; the same failures for a
// file libsndfile cannot open, and nothing for an ID3-tagged non-audio file.
std::optional<TAudioInfo> OutlineAudioFile(TPosixFile& file, const struct stat& before, TAudioSignature signature,
                                           const std::string& fileName);

// The audio formats a save writes.
enum class TAudioFormat {
    Wav,   // WAV, mono, 32-bit IEEE float (RF64 beyond 4 GB of data)
    Flac,  // FLAC, mono, 24-bit PCM
};

// Writes `values` as a mono audio file at `sampleRate` frames per second,
// with the safety of WriteSignalFile (a regular file replaced only once the
// new one is whole; a failure leaves the old file byte for byte).
// Wav: each value rounded to the nearest float, so values beyond [-1, 1] are
// kept; a magnitude beyond the largest float fails with "Floating point
// overflow" before anything is written.
// WAV takes any rate from 1 up.
// Flac: each value rounded to the nearest multiple of 2^-23, with +1
// becoming 1 - 2^-23 (24-bit samples reach -2^23 .. 2^23 - 1): reading back
// gives every value of [-1, 1] within 2^-23 (within 2^-24 below 1 - 2^-24).
// That is rounding: -1 and +1 themselves count as inside. A value outside
// [-1, 1] (or a NaN) fails the save before anything is written with
// FlacClippingMessage(), and a rate beyond 655350 Hz, libFLAC's highest,
// with "FLAC cannot hold a rate of N Hz (at most 655350 Hz); .wav or text
// keeps it". A rate below 1 fails with "Range check error"; a system error
// while writing is the file message ("I/O error 112" for a full disk or
// /dev/full).
void WriteAudioFile(const std::string& fileName, const TVector& values, int sampleRate, TAudioFormat format,
                    TSaveTemporary temporary = TSaveTemporary::Unnamed);

// "N of M samples lie outside −1…1, which FLAC cannot hold; .wav (32-bit
// float) or text keeps them" ("1 of M samples lies" for one).
std::string FlacClippingMessage(std::size_t outside, std::size_t total);
