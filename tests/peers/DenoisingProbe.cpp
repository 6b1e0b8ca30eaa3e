// Prints what the denoising rules make of coefficient sets read from standard
// input, so that check_denoising.py can compare every number bit for bit with
// PyWavelets and numpy. Numbers travel as text both ways: std::from_chars
// reads the shortest form Python's repr writes exactly, and std::to_chars
// writes the shortest form that reads back to the same double, so no bit is
// lost on the way (inf, nan and -0 included).
//
// Input: cases separated by white space until the end, each
//     n t countF F_1 .. F_countF countL L_1 .. L_countL
// with n the signal's length, t a threshold, F the finest details (the noise
// estimate's input) and L the coefficients of the level at hand.
// Output, eight lines per case:
//     sigma NoiseSigma(F)
//     universal UniversalThreshold(sigma, n)
//     bayes BayesShrinkThreshold(L, sigma)
//     hard L thresholded hard at t
//     soft L thresholded soft at t
//     minimax MinimaxThreshold(sigma, n)
//     sure SureThreshold(L, sigma)
//     fdr FdrThreshold(L, sigma, 0.05)
// Exit status 2 with a message on standard error for input it cannot read.

#include <charconv>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

#include "workflow/Denoising.h"

namespace {

class TTokens {
public:
    explicit TTokens(std::string text) : Text(std::move(text)) {}

    bool AtEnd()
    {
        SkipSpace();
        return Position == Text.size();
    }

    template <typename T>
    T Next()
    {
        SkipSpace();
        const char* first = Text.data() + Position;
        const char* last = Text.data() + Text.size();
        T value{};
        const auto [end, error] = std::from_chars(first, last, value);
        if (error != std::errc{} || (end != last && !IsSpace(*end)))
            throw std::runtime_error("unreadable number at offset " + std::to_string(Position));
        Position = static_cast<std::size_t>(end - Text.data());
        return value;
    }

    TVector NextVector()
    {
        TVector values(Next<std::size_t>());
        for (double& v : values)
            v = Next<double>();
        return values;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

    void SkipSpace()
    {
        while (Position < Text.size() && IsSpace(Text[Position]))
            ++Position;
    }

    std::string Text;
    std::size_t Position = 0;
};

void Print(const char* name, const TVector& values)
{
    std::string line = name;
    char buffer[32];
    for (const double v : values) {
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
        line += ' ';
        line.append(buffer, result.ptr);
    }
    line += '\n';
    std::fputs(line.c_str(), stdout);
}

}  // namespace

int main()
{
    try {
        TTokens tokens(std::string(std::istreambuf_iterator<char>(std::cin), {}));
        while (!tokens.AtEnd()) {
            const auto n = tokens.Next<std::size_t>();
            const auto t = tokens.Next<double>();
            const TVector finest = tokens.NextVector();
            const TVector level = tokens.NextVector();

            const double sigma = NoiseSigma(finest);
            Print("sigma", {sigma});
            Print("universal", {UniversalThreshold(sigma, n)});
            Print("bayes", {BayesShrinkThreshold(level, sigma)});
            TVector hard = level, soft = level;
            ApplyThreshold(hard, t, TThresholdKind::Hard);
            ApplyThreshold(soft, t, TThresholdKind::Soft);
            Print("hard", hard);
            Print("soft", soft);
            Print("minimax", {MinimaxThreshold(sigma, n)});
            Print("sure", {SureThreshold(level, sigma)});
            Print("fdr", {FdrThreshold(level, sigma, 0.05)});
        }
        return std::fflush(stdout) == 0 ? 0 : 1;
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "denoising_probe: %s\n", failure.what());
        return 2;
    }
}
