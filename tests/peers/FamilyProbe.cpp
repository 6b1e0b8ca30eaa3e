// Prints the engine's filter, multi-level decomposition and keep-all rebuild
// of a signal read from standard input, so that check_families.py can
// compare them with PyWavelets. Numbers travel as text both ways: the input
// is Python's repr (std::from_chars reads it exactly) and the output the
// shortest form that reads back to the same double (std::to_chars).
//
//     family_probe FAMILY ORDER LEVELS [MODE] < signal
//
// FAMILY is db, sym or coif; MODE a boundary mode as --mode names it
// (periodization when left out). Output, one line each, the tag first:
//     filter  the low-pass taps, FilterFor(family, order)
//     deepest DeepestLevel(length, family, order, mode)
//     A       the approximation of the deepest level
//     D1 .. DL the details, level 1 first
//     R       Reconstruct of the record
// Exit status 2 with a message on standard error for arguments or input it
// cannot use, 1 when the engine fails.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "wavelet/WavUtils.h"

namespace {

void PrintLine(const std::string& tag, const TVector& values)
{
    std::string line = tag;
    char buffer[32];
    for (const double v : values) {
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, v).ptr;
        line += ' ';
        line.append(buffer, end);
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        std::fputs("usage: family_probe db|sym|coif ORDER LEVELS [MODE] < signal\n", stderr);
        return 2;
    }
    const std::optional<TWaveletFamily> family = FamilyFromWord(argv[1]);
    if (!family) {
        std::fputs("family_probe: the family is db, sym or coif\n", stderr);
        return 2;
    }
    const std::optional<TBoundaryMode> mode = argc == 5 ? ModeFromWord(argv[4]) : TBoundaryMode::Periodization;
    if (!mode) {
        std::fputs("family_probe: the mode is one of periodization, symmetric, reflect, zero, constant, smooth, "
                   "periodic, antisymmetric, antireflect\n",
                   stderr);
        return 2;
    }
    const std::int32_t order = std::stoi(argv[2]);
    const std::int32_t levels = std::stoi(argv[3]);

    const std::string text(std::istreambuf_iterator<char>(std::cin), {});
    TVector signal;
    const char* p = text.data();
    const char* const end = text.data() + text.size();
    for (;;) {
        while (p != end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r'))
            ++p;
        if (p == end)
            break;
        double value = 0;
        const auto [next, error] = std::from_chars(p, end, value);
        if (error != std::errc()) {
            std::fputs("family_probe: the input is not a list of numbers\n", stderr);
            return 2;
        }
        signal.push_back(value);
        p = next;
    }

    try {
        PrintLine("filter", FilterFor(*family, order));
        std::printf("deepest %d\n", DeepestLevel(signal.size(), *family, order, *mode));
        TDecomposition record;
        Decompose(signal, *family, order, levels, record, *mode);
        PrintLine("A", record.Approximation);
        for (std::size_t k = 0; k < record.Details.size(); ++k)
            PrintLine("D" + std::to_string(k + 1), record.Details[k]);
        TVector rebuilt;
        Reconstruct(record, rebuilt);
        PrintLine("R", rebuilt);
    } catch (const Failure& failure) {
        std::fprintf(stderr, "family_probe: %s\n", failure.what());
        return 1;
    }
    return 0;
}
