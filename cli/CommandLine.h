#pragma once

// The command line of wavelet-cli, parsed into a request. Parsing checks the
// words and the numbers' forms; what the engine rejects (an order outside
// 1 to 10, a level the signal is too short for) is the work's failure.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Denoising.h"

enum class TCliCommand { Decompose, Synthesize, Energy, Help, Version };

struct TCliRequest {
    TCliCommand Command = TCliCommand::Help;
    std::int32_t Order = 3;
    std::int32_t Level = 3;
    bool Aligned = false;
    TDetailChoice Choice;
    std::string Input;
    std::optional<std::string> Output;
};

// A command line that cannot be used; the message says why.
class TUsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses argv[1 ..]; throws TUsageError.
TCliRequest ParseCommandLine(const std::vector<std::string>& arguments);

// The text of --help.
std::string UsageText();
