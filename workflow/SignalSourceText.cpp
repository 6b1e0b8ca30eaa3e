#include "SignalSourceText.h"

std::string SignalSourceText(const TSignalSource& source)
{
    if (!source.Audio)
        return {};
    const TAudioInfo& audio = *source.Audio;
    const std::string channel = audio.Channels == 1 ? std::string("mono")
                                                    : "channel " + std::to_string(audio.LoadedChannel) + " of " +
                                                          std::to_string(audio.Channels);
    return audio.Format + ", " + channel + ", " + std::to_string(audio.SampleRate) + " Hz";
}
