// Which reader a file gets is decided by its first bytes: only a regular
// file that starts with the signature of one of the accepted audio
// containers is handed to the audio reader. Every other file goes to the
// text reader untouched. libsndfile alone would not do as the judge: it also
// recognises formats whose signatures are printable text (".snd",
// "NIST_1A", "#!AMR", ...), and it fails on some text files with an error
// of its own instead of "not recognised", so neither its success nor its
// failure tells text from audio. The signature does.
//
// Among the files that are not audio, a table is known by its name (".csv",
// ".tsv") or by the load asking for a column: the content cannot tell, since
// "1 2 3" is both a signal text file and a table of one column, and "1,5"
// both a number of a semicolon table and the end of a signal text file's
// reading. So every other name reads exactly as a signal text file always
// has.
//
// Which writer a save gets is decided by the name alone, before anything is
// written.

#include "signal_io/SignalFiles.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "common/Failure.h"
#include "signal_io/MessageQuoted.h"
#include "signal_io/PosixFile.h"

namespace {

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

namespace {

// A regular file open for reading, with its first bytes' audio signature;
// nothing open for a pipe, a device or a file that cannot be opened here.
struct TProbedFile {
    TPosixFile File;
    struct stat Status {};
    bool Regular = false;
    TAudioSignature Signature = TAudioSignature::None;
};

void Probe(const std::string& fileName, TProbedFile& probed)
{
    // Only a regular file is opened here: opening and closing a FIFO
    // would cost its writer a broken pipe before the text reader opens it.
    unsigned char head[kAudioSignatureBytes];
    ssize_t headSize = -1;
    if (::stat(fileName.c_str(), &probed.Status) == 0 && S_ISREG(probed.Status.st_mode) &&
        probed.File.TryOpen(fileName, O_RDONLY | O_NONBLOCK) == 0 &&
        ::fstat(probed.File.Descriptor(), &probed.Status) == 0 && S_ISREG(probed.Status.st_mode)) {
        probed.Regular = true;
        do {
            headSize = ::pread(probed.File.Descriptor(), head, sizeof head, 0);
        } while (headSize < 0 && errno == EINTR);
    }
    probed.Signature =
        headSize > 0 ? AudioSignatureOf(head, static_cast<std::size_t>(headSize)) : TAudioSignature::None;
}

bool ReadsAsTable(const std::string& fileName, bool asTable, const TReadChoice& choice)
{
    return asTable || choice.Column || choice.TimeColumn || IsTableFileName(fileName);
}

[[noreturn]] void FailNoChannels(const std::string& fileName)
{
    throw Failure(MessageQuoted(fileName) + " is not an audio file: it has no channels to choose from",
                  TFailureKind::Choice);
}

}  // namespace

bool IsTableFileName(const std::string& fileName)
{
    const std::string name = Lowered(fileName);
    return name.ends_with(".csv") || name.ends_with(".tsv");
}

TSignalSource ReadSignal(const std::string& fileName, TVector& target, TStatusSink& status, const TReadChoice& choice)
{
    {
        TProbedFile probed;
        Probe(fileName, probed);
        if (probed.Signature != TAudioSignature::None) {
            const std::size_t startSize = target.size();
            std::optional<TAudioInfo> audio = ReadAudioFile(probed.File, probed.Status, probed.Signature, fileName,
                                                            target, status, choice.Channel.value_or(1));
            if (audio) {
                if (choice.Column || choice.TimeColumn) {
                    target.resize(startSize);
                    throw Failure(MessageQuoted(fileName) + " is an audio file of " + std::to_string(audio->Channels) +
                                      (audio->Channels == 1 ? " channel" : " channels") + ": it has no columns",
                                  TFailureKind::Choice);
                }
                TSignalSource source;
                source.Audio = std::move(audio);
                source.Count = target.size() - startSize;
                return source;
            }
        }
    }
    if (choice.Channel)
        FailNoChannels(fileName);
    TSignalSource source;
    if (ReadsAsTable(fileName, choice.AsTable, choice)) {
        source.Table = ReadTableFile(fileName, choice.Column, choice.TimeColumn, target, status);
        source.Count = source.Table->RowsRead;
        return source;
    }
    // Not audio: the text reader opens the file itself, so that its messages
    // (also for a file that could not be opened above) are its own.
    TTextReadResult text = ReadSignalFile(fileName, target, status);
    source.Count = text.NumbersRead;
    source.TextStop = std::move(text.Stop);
    return source;
}

TSignalFileOutline OutlineSignalFile(const std::string& fileName, std::size_t previewRows, bool asTable)
{
    TSignalFileOutline outline;
    {
        TProbedFile probed;
        Probe(fileName, probed);
        if (probed.Signature != TAudioSignature::None) {
            if (std::optional<TAudioInfo> audio =
                    OutlineAudioFile(probed.File, probed.Status, probed.Signature, fileName)) {
                outline.Shape = TSignalFileShape::Audio;
                outline.Audio = std::move(audio);
                return outline;
            }
        }
        if (!ReadsAsTable(fileName, asTable, {}))
            return outline;
        outline.Shape = TSignalFileShape::Table;
        if (!probed.Regular) {
            // A pipe or a device is left unread for the load; a name that
            // cannot be opened fails as the reader would fail on it.
            struct stat info {};
            if (::stat(fileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
                TPosixFile(fileName, O_RDONLY | O_NONBLOCK);
            if (S_ISDIR(info.st_mode))
                ThrowFileError(EISDIR, fileName);
            outline.Table = TTableOutline{};
            return outline;
        }
    }
    ReadFileBytes(fileName,
                  [&](TByteSource& source, std::int64_t) { outline.Table = OutlineTableStream(source, previewRows); });
    return outline;
}

TSignalFileKind SignalFileKindForName(const std::string& fileName)
{
    const std::string name = Lowered(fileName);
    if (name.ends_with(".wav"))
        return TSignalFileKind::Wav;
    if (name.ends_with(".flac"))
        return TSignalFileKind::Flac;
    for (const char* refused : {".ogg", ".oga", ".opus", ".rf64"}) {
        if (name.ends_with(refused))
            throw Failure(std::string("Cannot save as ") + refused + ": signals are saved as text, .wav or .flac");
    }
    return TSignalFileKind::Text;
}

void WriteSignal(const std::string& fileName, const TVector& values, int sampleRate, TSaveTemporary temporary)
{
    switch (SignalFileKindForName(fileName)) {
    case TSignalFileKind::Wav:
        return WriteAudioFile(fileName, values, sampleRate, TAudioFormat::Wav, temporary);
    case TSignalFileKind::Flac:
        return WriteAudioFile(fileName, values, sampleRate, TAudioFormat::Flac, temporary);
    case TSignalFileKind::Text:
        break;
    }
    WriteSignalFile(fileName, values, temporary);
}
