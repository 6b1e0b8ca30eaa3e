#pragma once

#include <stdexcept>
#include <string>

// What went wrong, as the code that explains a failure tells it apart: the
// text is the user's and is never compared; the kind is what code decides on.
enum class TFailureKind {
    General,         // the text says all there is to say
    InvalidOrder,    // an order outside its family's range
    SignalTooShort,  // a level found the signal (or its approximation) shorter than the filter
    File,            // the system refused a file operation; Cause() says why in plain words
    Choice,          // what a load was asked to take (a column, a channel) is not in the file; the text lists what is
    UnevenTimes,     // a time column's steps differ (a gap, jitter, times that go back): no one rate fits its rows
};

// The program's one failure type. The engine, the signal files and the
// arithmetic checks all throw it with the text the user is to see; the window
// catches it once, at the boundary of each event handler, and shows it.
// Beside the text it carries its kind and, where the text alone leaves the
// reason open ("I/O error 112"), a plain English cause ("no space left on
// device") for the line that explains it. Copying never throws, as an
// exception's must not.
class Failure : public std::runtime_error {
public:
    explicit Failure(const std::string& message, TFailureKind kind = TFailureKind::General,
                     const std::string& cause = {})
        : std::runtime_error(message), FKind(kind), FCause(cause)
    {
    }
    explicit Failure(const char* message, TFailureKind kind = TFailureKind::General, const std::string& cause = {})
        : Failure(std::string(message), kind, cause)
    {
    }

    TFailureKind Kind() const noexcept { return FKind; }
    // The cause in plain English, lower case and without a full stop; empty
    // when the text says it all.
    const char* Cause() const noexcept { return FCause.what(); }

private:
    TFailureKind FKind;
    std::runtime_error FCause;  // a string whose copies share it, so copying cannot throw
};

// Messages shared by more than one layer.
inline constexpr const char* kFloatingPointOverflow = "Floating point overflow";
inline constexpr const char* kRangeCheckError = "Range check error";
inline constexpr const char* kOutOfMemory = "Out of memory";
