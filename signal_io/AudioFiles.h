#pragma once

// Audio files beside the signal text files: WAV (with WAVE_FORMAT_EXTENSIBLE
// and RF64), FLAC and Ogg (Vorbis, Opus) through libsndfile. A signal read
// from audio is the first channel's samples as doubles, an integer format
// scaled into [-1, 1) and a float format taken as stored (values beyond 1 are
// kept, never clipped). POSIX only; every failure is a Failure.

#include <cstdint>
#include <optional>
#include <string>

#include "SignalFiles.h"
#include "SignalWriter.h"

// What an audio file held besides its samples.
struct TAudioInfo {
    std::string Format;      // container and encoding, e.g. "WAV 16-bit PCM", "FLAC 24-bit PCM", "Ogg Vorbis"
    int Channels = 1;        // channels in the file
    int LoadedChannel = 1;   // the channel that became the signal, counted from 1 (always the first)
    int SampleRate = 0;      // frames per second, as the file states it
};

// Where a loaded signal came from: a text file (no audio info) or an audio file.
struct TSignalSource {
    std::optional<TAudioInfo> Audio;
};

// The rate a signal without one (a text signal) is saved at as audio.
inline constexpr int kTextSignalSampleRate = 44100;

// The first message part of a file that claims an audio format but cannot be
// read as one (corrupt, truncated); the reason follows after ": ".
inline constexpr const char* kInvalidAudioFile = "Invalid audio file";

// Frames read per libsndfile call, and so between two progress reports.
inline constexpr std::int64_t kAudioChunkFrames = 1 << 16;

// Reads `fileName` into `target`, choosing by content: a regular file whose
// first bytes carry the signature of a WAV ("RIFF"/"RIFX"/"RF64" ... "WAVE"),
// FLAC ("fLaC", or an ID3 tag before it) or Ogg ("OggS") stream that
// libsndfile opens as one of those is read as audio; every other file (and
// any pipe or device, whose first bytes cannot be read twice) is read by
// ReadSignalFile, with exactly its results, messages and progress texts. A
// text file can never start with those signatures and still hold a number
// before them, so no text signal is ever taken for audio.
//
// Audio: the first channel is appended to `target`; progress comes before
// each chunk of kAudioChunkFrames frames with a byte position estimated from
// the frames read (never decreasing, the file's size as the total), and
// "Ready" at the end. A file with a signature that libsndfile cannot open, a
// WAV shorter than its RIFF header says, a stream that ends before its
// stated length or fails to decode, or a non-finite sample fails with
// "Invalid audio file: REASON". Open and read errors of the system are the
// file messages of ReadSignalFile (a writer's lock or a change of the file
// during the load is "I/O error 32"; memory, "I/O error 8"). After a
// failure `target` is as it was before the call.
TSignalSource ReadSignal(const std::string& fileName, TVector& target, TStatusSink& status);

// How a save writes a file, chosen by the name's suffix, case-insensitively.
enum class TSignalFileKind {
    Text,  // the signal text file of WriteSignalFile
    Wav,   // ".wav": WAV, mono, 32-bit IEEE float (RF64 beyond 4 GB of data)
    Flac,  // ".flac": FLAC, mono, 24-bit PCM
};
TSignalFileKind SignalFileKindForName(const std::string& fileName);

// Writes `values` as a mono audio file at `sampleRate` frames per second,
// with the safety of WriteSignalFile (a regular file replaced only once the
// new one is whole; a failure leaves the old file byte for byte).
// Wav: each value rounded to the nearest float, so values beyond [-1, 1] are
// kept; a magnitude beyond the largest float fails with "Floating point
// overflow" before anything is written.
// Flac: each value clipped to [-1, 1] and rounded to the nearest multiple of
// 2^-23, with +1 becoming 1 - 2^-23 (24-bit samples reach -2^23 .. 2^23 - 1):
// reading back gives every value of [-1, 1] within 2^-23 (within 2^-24 below
// 1 - 2^-24). Clipping is silent, as it is what a FLAC of PCM can hold.
// Kind Text is WriteSignalFile and ignores the rate. A rate outside
// 1 .. 655350 fails with "Range check error"; a system error while writing
// is the file message ("I/O error 112" for a full disk).
void WriteAudioFile(const std::string& fileName, const TVector& values, int sampleRate, TSignalFileKind kind,
                    TSaveTemporary temporary = TSaveTemporary::Unnamed);

// Saves by the name's suffix: WriteAudioFile for ".wav" and ".flac", and
// WriteSignalFile (byte for byte) for any other name.
void WriteSignal(const std::string& fileName, const TVector& values, int sampleRate);
