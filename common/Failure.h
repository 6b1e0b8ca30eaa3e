#pragma once

#include <stdexcept>
#include <string>

// The program's one failure type. The engine, the signal files and the
// arithmetic checks all throw it with the text the user is to see; the window
// catches it once, at the boundary of each event handler, and shows it.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Messages shared by more than one layer.
inline constexpr const char* kFloatingPointOverflow = "Floating point overflow";
inline constexpr const char* kRangeCheckError = "Range check error";
inline constexpr const char* kOutOfMemory = "Out of memory";
