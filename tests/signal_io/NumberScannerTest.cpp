// The number grammar and its conversion, token by token.

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "signal_io/NumberScanner.h"

namespace {

struct TTokenCase {
    const char* Token;
    TScanOutcome Outcome;
    double Value;  // compared bit for bit, so the sign of zero counts
};

constexpr auto N = TScanOutcome::Number;
constexpr auto X = TScanOutcome::NotANumber;
constexpr auto O = TScanOutcome::Overflow;
constexpr double kMax = std::numeric_limits<double>::max();
constexpr double kTrueMin = std::numeric_limits<double>::denorm_min();

TScannedNumber Scan(const std::string& token)
{
    return ScanSignalNumber(token.data(), token.data() + token.size());
}

void PrintTo(const TTokenCase& c, std::ostream* out)
{
    *out << '"' << c.Token << '"';
}

class TokenTest : public ::testing::TestWithParam<TTokenCase> {};

TEST_P(TokenTest, ReadsAsTheGrammarSays)
{
    const TTokenCase& c = GetParam();
    const std::string token = c.Token;
    const TScannedNumber scanned = Scan(token);
    ASSERT_EQ(scanned.Outcome, c.Outcome) << "token \"" << c.Token << "\"";
    if (c.Outcome == N) {
        EXPECT_EQ(std::memcmp(&scanned.Value, &c.Value, sizeof(double)), 0)
            << "token \"" << c.Token << "\" gave " << scanned.Value << ", expected " << c.Value;
        EXPECT_EQ(scanned.End, token.data() + token.size());
    }
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Grammar, TokenTest, ::testing::Values(
    //          token                      outcome  value
    TTokenCase{"1",                        N,       1.0},
    TTokenCase{"+1",                       N,       1.0},
    TTokenCase{"007",                      N,       7.0},
    TTokenCase{"-2.5",                     N,       -2.5},
    TTokenCase{".5",                       N,       0.5},
    TTokenCase{"+.5",                      N,       0.5},
    TTokenCase{"5.",                       N,       5.0},
    TTokenCase{"1e5",                      N,       1e5},
    TTokenCase{"1E+5",                     N,       1e5},
    TTokenCase{"1e+05",                    N,       1e5},
    TTokenCase{"2.5E-3",                   N,       0.0025},
    TTokenCase{".",                        N,       0.0},
    TTokenCase{"e5",                       N,       0.0},
    TTokenCase{".E-3",                     N,       0.0},
    TTokenCase{"+e5",                      N,       0.0},
    TTokenCase{"0e99999",                  N,       0.0},
    TTokenCase{"-0e99999999999999999999",  N,       -0.0},
    TTokenCase{"-.",                       N,       -0.0},
    TTokenCase{"-e5",                      N,       -0.0},
    TTokenCase{"-1e-400",                  N,       -0.0},
    TTokenCase{"1e-400",                   N,       0.0},
    TTokenCase{"2.5e-320",                 N,       2.5e-320},
    TTokenCase{"4.94065645841247E-0324",   N,       kTrueMin},
    TTokenCase{"2.4703282292062328e-324",  N,       kTrueMin},  // just above half the least subnormal
    TTokenCase{"2.4703282292062327e-324",  N,       0.0},       // just below it
    TTokenCase{"1.7976931348623158e308",   N,       kMax},      // rounds down to the largest double
    TTokenCase{"9007199254740993",         N,       9007199254740992.0},  // a tie goes to even
    TTokenCase{"2.2250738585072011e-308",  N,       2.2250738585072011e-308},
    TTokenCase{"1e+0000000000000000000000000000000000000000000000000000005", N, 1e5},
    TTokenCase{"1e400",                    O,       0.0},
    TTokenCase{"-1e400",                   O,       0.0},
    TTokenCase{"1.79769313486232E+0308",   O,       0.0},  // the written form of the largest double
    TTokenCase{"0.0000000000000000000000000000000000000000001e99999", O, 0.0},
    TTokenCase{"+",                        X,       0.0},
    TTokenCase{"-",                        X,       0.0},
    TTokenCase{"1e",                       X,       0.0},
    TTokenCase{"1e+",                      X,       0.0},
    TTokenCase{"-.e",                      X,       0.0},
    TTokenCase{"1.5.3",                    X,       0.0},
    TTokenCase{"1e5.5",                    X,       0.0},
    TTokenCase{"1,5",                      X,       0.0},
    TTokenCase{"$10",                      X,       0.0},
    TTokenCase{"0x10",                     X,       0.0},
    TTokenCase{"1d5",                      X,       0.0},
    TTokenCase{"inf",                      X,       0.0},
    TTokenCase{"-inf",                     X,       0.0},
    TTokenCase{"nan",                      X,       0.0},
    TTokenCase{"--1",                      X,       0.0},
    TTokenCase{"+-1",                      X,       0.0},
    TTokenCase{"-+1",                      X,       0.0},
    TTokenCase{"12abc",                    X,       0.0},
    TTokenCase{"1e400x",                   X,       0.0},  // not a number before it is too large
    TTokenCase{"\xEF\xBB\xBF" "1",         X,       0.0}));
// clang-format on

TEST(NumberScanner, TokenEndsAtSeparatorOrLimit)
{
    const std::string text = "12 34";
    const TScannedNumber first = ScanSignalNumber(text.data(), text.data() + text.size());
    ASSERT_EQ(first.Outcome, N);
    EXPECT_EQ(first.Value, 12.0);
    EXPECT_EQ(first.End, text.data() + 2);

    // A limit inside a run cuts the token there, "1e" being a whole number "1".
    const std::string run = "1e5";
    const TScannedNumber cut = ScanSignalNumber(run.data(), run.data() + 1);
    ASSERT_EQ(cut.Outcome, N);
    EXPECT_EQ(cut.Value, 1.0);
}

// Correct rounding against glibc's strtod on decimal strings of 1 to 40
// digits with exponents across the whole range, including the subnormals,
// and as often on short numbers of everyday size (the exact short route).
TEST(NumberScanner, AgreesWithStrtodOnRandomDecimals)
{
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 200000; ++i) {
        std::string token = (random() & 1) ? "-" : "";
        const bool everyday = i % 2 == 0;
        const int digits = 1 + static_cast<int>(random() % (everyday ? 20 : 40));
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point)
                token += '.';
            token += static_cast<char>('0' + random() % 10);
        }
        const int exponent = everyday ? static_cast<int>(random() % 60) - 30 : static_cast<int>(random() % 700) - 360;
        if (i % 3 != 0)
            token += (i % 5 == 0 ? (exponent >= 0 ? "E+" : "E") : "e") + std::to_string(exponent);

        errno = 0;
        const double expected = std::strtod(token.c_str(), nullptr);
        const bool overflow = errno == ERANGE && std::isinf(expected);
        const TScannedNumber scanned = Scan(token);
        if (overflow) {
            ASSERT_EQ(scanned.Outcome, O) << token;
        } else {
            ASSERT_EQ(scanned.Outcome, N) << token;
            ASSERT_EQ(std::memcmp(&scanned.Value, &expected, sizeof(double)), 0)
                << token << ": " << scanned.Value << " vs " << expected;
        }
    }
}

}  // namespace
