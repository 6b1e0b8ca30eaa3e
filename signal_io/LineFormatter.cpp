#include "signal_io/LineFormatter.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 TUInt128;

constexpr int kMaxPowerOfFive = 54;  // 5^54 < 2^127

constexpr auto kPowersOfFive = [] {
    struct {
        TUInt128 Values[kMaxPowerOfFive + 1];
    } table{};
    table.Values[0] = 1;
    for (int i = 1; i <= kMaxPowerOfFive; ++i)
        table.Values[i] = table.Values[i - 1] * 5;
    return table;
}();

int BitWidth(TUInt128 x)
{
    const auto high = static_cast<std::uint64_t>(x >> 64);
    if (high != 0)
        return 64 + static_cast<int>(std::bit_width(high));
    return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(x)));
}

// The exact route without printing: for |v| = f * 2^k and a first digit at
// 10^e, y = |v| * 10^(14 - e) lies in [10^14, 10^15). With q = 14 - e, y is
// the exact fraction f * 5^q * 2^(k + q) over 1, or f * 2^(k + q) over
// 5^-q, held in 128-bit integers. The 18-digit rounding followed by the
// half-up cut at the 16th digit rounds y up exactly when its fractional part
// is at least 0.4995 (a tie at the 19th digit, ...4995, rounds to even,
// which is up). Returns false, leaving the work to std::to_chars, when the
// fraction does not fit.
bool FormatDigitsExactly(double magnitude, std::uint64_t& digits15, int& exponent)
{
    const auto bits = std::bit_cast<std::uint64_t>(magnitude);
    const auto biasedExponent = static_cast<int>(bits >> 52);
    if (biasedExponent == 0)
        return false;  // subnormal: far outside the range below anyway
    const std::uint64_t f = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int k = biasedExponent - 1075;  // magnitude = f * 2^k, 2^52 <= f < 2^53
    // log10(2) ~ 78913 / 2^18: a first guess at the decimal exponent, off by
    // at most one, which the checks on `whole` below correct.
    int e = ((k + 52) * 78913) >> 18;
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int q = 14 - e;
        const int t = k + q;
        if (q > kMaxPowerOfFive || -q > kMaxPowerOfFive)
            return false;
        TUInt128 numerator = f;
        TUInt128 denominator = 1;
        if (q >= 0) {
            if (BitWidth(numerator) + BitWidth(kPowersOfFive.Values[q]) > 126)
                return false;
            numerator *= kPowersOfFive.Values[q];
        } else {
            denominator = kPowersOfFive.Values[-q];
        }
        if (t >= 0) {
            if (BitWidth(numerator) + t > 126)
                return false;
            numerator <<= t;
        } else {
            if (BitWidth(denominator) - t > 113)
                return false;
            denominator <<= -t;
        }
        TUInt128 whole;
        TUInt128 remainder;
        if (q >= 0) {  // the denominator is a power of two
            const int shift = t < 0 ? -t : 0;
            whole = numerator >> shift;
            remainder = numerator - (whole << shift);
        } else {
            whole = numerator / denominator;
            remainder = numerator % denominator;
        }
        if (whole >= 1'000'000'000'000'000ULL) {
            ++e;
            continue;
        }
        if (whole < 100'000'000'000'000ULL) {
            --e;
            continue;
        }
        digits15 = static_cast<std::uint64_t>(whole);
        if (remainder * 10000 >= denominator * 4995)
            ++digits15;
        if (digits15 == 1'000'000'000'000'000ULL) {
            digits15 = 100'000'000'000'000ULL;
            ++e;
        }
        exponent = e;
        return true;
    }
    return false;
}

// 18 significant digits from std::to_chars (exact, rounded to nearest),
// then the half-up cut to 15.
void FormatDigitsByPrinting(double magnitude, std::uint64_t& digits15, int& exponent)
{
    char text[32];  // "d.ddddddddddddddddde+XX"
    const auto converted = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::scientific, 17);
    std::uint64_t digits = static_cast<std::uint64_t>(text[0] - '0');
    for (int i = 2; i <= 15; ++i)
        digits = digits * 10 + static_cast<std::uint64_t>(text[i] - '0');
    const char* exponentText = text + 20;  // the sign after 'e'
    int value = 0;
    for (const char* p = exponentText + 1; p != converted.ptr; ++p)
        value = value * 10 + (*p - '0');
    exponent = *exponentText == '-' ? -value : value;
    if (text[16] >= '5')
        ++digits;
    if (digits == 1'000'000'000'000'000ULL) {
        digits = 100'000'000'000'000ULL;
        ++exponent;
    }
    digits15 = digits;
}

constexpr auto kDigitPairs = [] {
    struct {
        char Text[200];
    } table{};
    for (int i = 0; i < 100; ++i) {
        table.Text[2 * i] = static_cast<char>('0' + i / 10);
        table.Text[2 * i + 1] = static_cast<char>('0' + i % 10);
    }
    return table;
}();

// Writes `value` (below 100^pairs) as 2 * pairs digits with leading zeros.
void WriteDigitPairs(std::uint32_t value, char* out, int pairs)
{
    for (int i = pairs - 1; i >= 0; --i) {
        std::memcpy(out + 2 * i, kDigitPairs.Text + 2 * (value % 100), 2);
        value /= 100;
    }
}

void WriteRightAligned(const char* text, char* out)
{
    const std::size_t length = std::strlen(text);
    std::memset(out, ' ', kSignalLineWidth - length);
    std::memcpy(out + kSignalLineWidth - length, text, length);
}

}  // namespace

void FormatSignalLine(double value, char* out)
{
    if (std::isnan(value)) {
        WriteRightAligned("Nan", out);
        return;
    }
    if (std::isinf(value)) {
        WriteRightAligned(value < 0 ? "-Inf" : "+Inf", out);
        return;
    }

    const double magnitude = std::fabs(value);
    std::uint64_t digits15 = 0;
    int exponent = 0;
    if (magnitude == 0.0 || !FormatDigitsExactly(magnitude, digits15, exponent))
        FormatDigitsByPrinting(magnitude, digits15, exponent);

    char digits[16];
    WriteDigitPairs(static_cast<std::uint32_t>(digits15 / 100'000'000), digits, 4);  // "0ddddddd"
    WriteDigitPairs(static_cast<std::uint32_t>(digits15 % 100'000'000), digits + 8, 4);
    const char* significant = digits + 1;  // 15 digits
    out[0] = std::signbit(value) ? '-' : ' ';
    out[1] = significant[0];
    out[2] = '.';
    std::memcpy(out + 3, significant + 1, 14);
    out[17] = 'E';
    out[18] = exponent < 0 ? '-' : '+';
    int exponentDigits = exponent < 0 ? -exponent : exponent;
    for (int i = 22; i >= 19; --i) {
        out[i] = static_cast<char>('0' + exponentDigits % 10);
        exponentDigits /= 10;
    }
}
