// Which reader a file gets is decided by its first bytes: only a regular
// file that starts with the signature of one of the accepted audio
// containers is handed to the audio reader. Every other file goes to the
// text reader untouched. libsndfile alone would not do as the judge: it also
// recognises formats whose signatures are printable text (".snd",
// "NIST_1A", "#!AMR", ...), and it fails on some text files with an error
// of its own instead of "not recognised", so neither its success nor its
// failure tells text from audio. The signature does.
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
#include "signal_io/PosixFile.h"

namespace {

std::string Lowered(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

}  // namespace

TSignalSource ReadSignal(const std::string& fileName, TVector& target, TStatusSink& status)
{
    {
        // Only a regular file is opened here: opening and closing a FIFO
        // would cost its writer a broken pipe before the text reader opens it.
        TPosixFile file;
        struct stat before {};
        unsigned char head[kAudioSignatureBytes];
        ssize_t headSize = -1;
        if (::stat(fileName.c_str(), &before) == 0 && S_ISREG(before.st_mode) &&
            file.TryOpen(fileName, O_RDONLY | O_NONBLOCK) == 0 && ::fstat(file.Descriptor(), &before) == 0 &&
            S_ISREG(before.st_mode)) {
            do {
                headSize = ::pread(file.Descriptor(), head, sizeof head, 0);
            } while (headSize < 0 && errno == EINTR);
        }
        const TAudioSignature signature =
            headSize > 0 ? AudioSignatureOf(head, static_cast<std::size_t>(headSize)) : TAudioSignature::None;
        if (signature != TAudioSignature::None) {
            const std::size_t startSize = target.size();
            std::optional<TAudioInfo> audio = ReadAudioFile(file, before, signature, fileName, target, status);
            if (audio) {
                TSignalSource source;
                source.Audio = std::move(audio);
                source.Count = target.size() - startSize;
                return source;
            }
        }
    }
    // Not audio: the text reader opens the file itself, so that its messages
    // (also for a file that could not be opened above) are its own.
    TTextReadResult text = ReadSignalFile(fileName, target, status);
    TSignalSource source;
    source.Count = text.NumbersRead;
    source.TextStop = std::move(text.Stop);
    return source;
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
