// The 23-character line, character for character.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "signal_io/LineFormatter.h"

namespace {

std::string Line(double value)
{
    char out[kSignalLineWidth];
    FormatSignalLine(value, out);
    return {out, kSignalLineWidth};
}

struct TLineCase {
    double Value;
    const char* Line;
};

void PrintTo(const TLineCase& c, std::ostream* out)
{
    *out << c.Line;
}

class LineTest : public ::testing::TestWithParam<TLineCase> {};

TEST_P(LineTest, MatchesTheFixedForm)
{
    EXPECT_EQ(Line(GetParam().Value), GetParam().Line) << GetParam().Value;
}

constexpr double kInf = std::numeric_limits<double>::infinity();

// clang-format off
INSTANTIATE_TEST_SUITE_P(Values, LineTest, ::testing::Values(
    //        value                                       line
    TLineCase{1.5,                                        " 1.50000000000000E+0000"},
    TLineCase{-0.25,                                      "-2.50000000000000E-0001"},
    TLineCase{0.0,                                        " 0.00000000000000E+0000"},
    TLineCase{-0.0,                                       "-0.00000000000000E+0000"},
    TLineCase{123456.789,                                 " 1.23456789000000E+0005"},
    TLineCase{1e-10,                                      " 1.00000000000000E-0010"},
    TLineCase{2.0 / 3.0,                                  " 6.66666666666667E-0001"},
    TLineCase{12.345678901234567,                         " 1.23456789012346E+0001"},
    TLineCase{2000000000000005.0,                         " 2.00000000000001E+0015"},  // 16th digit 5 rounds up
    TLineCase{9.999999999999998,                          " 1.00000000000000E+0001"},  // carry into the exponent
    TLineCase{-1e300,                                     "-1.00000000000000E+0300"},
    TLineCase{std::numeric_limits<double>::max(),         " 1.79769313486232E+0308"},
    TLineCase{std::numeric_limits<double>::denorm_min(),  " 4.94065645841247E-0324"},
    TLineCase{std::numeric_limits<double>::min(),         " 2.22507385850720E-0308"},
    TLineCase{-999999999999999.5,                         "-1.00000000000000E+0015"},
    // Exactly 2.42107249376944499985..., which is ...4500 at 18 digits: the
    // 16th digit is then 5 and the 15th goes up, unlike a direct 15-digit rounding.
    TLineCase{2.421072493769445,                          " 2.42107249376945E+0000"},
    TLineCase{kInf,                                       "                   +Inf"},
    TLineCase{-kInf,                                      "                   -Inf"},
    TLineCase{std::nan(""),                               "                    Nan"},
    TLineCase{-std::nan(""),                              "                    Nan"}));
// clang-format on

// Against glibc's printf("%.17e") (exact, rounded to nearest), followed by
// the half-up cut to 15 digits done on the printed text.
std::string ReferenceLine(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17e", std::fabs(value));
    std::string digits = std::string(1, text[0]) + std::string(text + 2, 14);
    int exponent = std::atoi(text + 20);
    if (text[16] >= '5') {
        int k = 14;
        while (k >= 0 && digits[k] == '9')
            digits[k--] = '0';
        if (k >= 0) {
            ++digits[k];
        } else {
            digits[0] = '1';
            ++exponent;
        }
    }
    char line[32];
    std::snprintf(line, sizeof line, "%c%c.%sE%c%04d", std::signbit(value) ? '-' : ' ', digits[0],
                  digits.substr(1).c_str(), exponent < 0 ? '-' : '+', std::abs(exponent));
    return line;
}

// Random bit patterns (mostly far exponents), random values of everyday
// magnitudes, and the neighbours of every power of ten, where the first
// digit's place changes.
TEST(LineFormatter, AgreesWithPrintf)
{
    std::mt19937_64 random(42);
    std::vector<double> values;
    for (int i = 0; i < 200000; ++i) {
        double value;
        const std::uint64_t bits = random();
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            values.push_back(value);
        const double mantissa = std::ldexp(static_cast<double>(random() >> 11), -53);
        values.push_back(mantissa * std::pow(10.0, static_cast<int>(random() % 80) - 30));
    }
    for (int power = -30; power <= 45; ++power) {
        const double ten = std::pow(10.0, power);
        double above = ten;
        double below = ten;
        for (int step = 0; step < 100; ++step) {
            values.push_back(above);
            values.push_back(below);
            above = std::nextafter(above, 1e300);
            below = std::nextafter(below, 0.0);
        }
    }
    for (const double value : values)
        ASSERT_EQ(Line(value), ReferenceLine(value)) << std::hexfloat << value;
}

}  // namespace
