#include "ui/ProposedFileNames.h"

#include <string_view>

#include "command/CommandLine.h"

namespace {

// The one rule for a name beside the input is the command line's; its
// "-rebuilt.txt" is taken off again to leave the stem.
std::string Stem(const std::string& loaded)
{
    constexpr std::string_view kRebuiltEnding = "-rebuilt.txt";
    const std::string rebuilt = RebuiltFileName(loaded);
    return rebuilt.substr(0, rebuilt.size() - kRebuiltEnding.size());
}

}  // namespace

std::string ProposedRebuiltName(const std::string& loaded, const TSignalSource& source)
{
    if (loaded.empty())
        return "";
    const char* suffix = !source.Audio ? ".txt" : source.Audio->Format.starts_with("FLAC") ? ".flac" : ".wav";
    return Stem(loaded) + "-rebuilt" + suffix;
}

std::string ProposedCoefficientName(const std::string& loaded)
{
    return loaded.empty() ? "" : Stem(loaded) + "-coefficients.csv";
}

std::string ProposedPictureName(const std::string& loaded)
{
    return loaded.empty() ? "" : Stem(loaded) + ".png";
}
