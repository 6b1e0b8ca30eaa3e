#include "chart_math/PictureType.h"

#include <algorithm>
#include <cctype>

#include "common/Failure.h"

TPictureType PictureTypeOf(const std::string& fileName)
{
    const std::size_t nameStart = fileName.rfind('/') == std::string::npos ? 0 : fileName.rfind('/') + 1;
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart)
        throw Failure(kUnknownPictureType);
    std::string suffix = fileName.substr(dot + 1);
    // Byte by byte: only ASCII letters change, so UTF-8 names pass untouched.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) {
        return c < 0x80 ? static_cast<char>(std::tolower(c)) : static_cast<char>(c);
    });
    if (suffix == "png")
        return TPictureType::Png;
    if (suffix == "svg")
        return TPictureType::Svg;
    if (suffix == "pdf")
        return TPictureType::Pdf;
    throw Failure(kUnknownPictureType);
}
