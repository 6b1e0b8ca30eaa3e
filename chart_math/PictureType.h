#pragma once

// The kinds of picture the chart column is written as, told by the file
// name's suffix so that the name a user types is all it takes.

#include <string>

enum class TPictureType { Png, Svg, Pdf };

inline constexpr const char* kUnknownPictureType = "Unknown picture type: use .png, .svg or .pdf";

// The type named by the suffix after the last '.' of the name's last path
// component, compared without regard to ASCII case (".PNG", ".Svg").
// Throws Failure(kUnknownPictureType) for any other suffix and for a name
// without one, before anything is drawn or written.
TPictureType PictureTypeOf(const std::string& fileName);
