#include "signal_io/NumberScanner.h"

#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsTokenEnd(const char* p, const char* last)
{
    return p == last || static_cast<unsigned char>(*p) <= 0x20;
}

// After the mantissa: nothing, or an exponent with at least one digit.
// Returns the end of the token, or nullptr when the rest is not an exponent.
const char* SkipExponent(const char* p, const char* last)
{
    if (IsTokenEnd(p, last))
        return p;
    if (*p != 'e' && *p != 'E')
        return nullptr;
    ++p;
    if (p != last && (*p == '+' || *p == '-'))
        ++p;
    if (p == last || !IsDigit(*p))
        return nullptr;
    while (p != last && IsDigit(*p))
        ++p;
    return IsTokenEnd(p, last) ? p : nullptr;
}

// std::from_chars reports only "out of range" for both ends; the decimal
// exponent of the leading non-zero digit tells which end it is. Only called
// for tokens std::from_chars has fully accepted, so the grammar holds.
bool IsTooLarge(const char* body, const char* last)
{
    std::int64_t leading = 0;  // decimal exponent of the first non-zero digit
    bool found = false;
    std::int64_t integerDigits = 0;
    const char* p = body;
    for (; p != last && IsDigit(*p); ++p) {
        if (!found && *p != '0') {
            found = true;
            leading = -1;
        }
        if (found)
            ++leading;
        ++integerDigits;
    }
    if (p != last && *p == '.') {
        ++p;
        for (std::int64_t place = -1; p != last && IsDigit(*p); ++p, --place) {
            if (!found && *p != '0') {
                found = true;
                leading = place;
            }
        }
    }
    std::int64_t exponent = 0;
    if (p != last && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool negative = p != last && *p == '-';
        if (p != last && (*p == '+' || *p == '-'))
            ++p;
        constexpr std::int64_t kSaturation = 1'000'000'000;
        for (; p != last && IsDigit(*p); ++p)
            exponent = exponent < kSaturation ? exponent * 10 + (*p - '0') : exponent;
        if (negative)
            exponent = -exponent;
    }
    return leading + exponent > 0;
}

}  // namespace

TScannedNumber ScanSignalNumber(const char* first, const char* last)
{
    const bool negative = *first == '-';
    const char* body = (*first == '+' || negative) ? first + 1 : first;
    // std::from_chars would also take "inf", "nan" and a sign after a '+'.
    if (body == last || !(IsDigit(*body) || *body == '.' || *body == 'e' || *body == 'E'))
        return {TScanOutcome::NotANumber, 0.0, nullptr};

    // std::from_chars takes a leading '-' but not a '+'.
    const char* start = negative ? first : body;
    double value = 0.0;
    const auto [end, error] = std::from_chars(start, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument) {
        // No mantissa digits: ".", ".e5", "e5" are zero when the rest is well formed.
        const char* p = body;
        if (p != last && *p == '.')
            ++p;
        const char* tokenEnd = SkipExponent(p, last);
        if (tokenEnd == nullptr)
            return {TScanOutcome::NotANumber, 0.0, nullptr};
        return {TScanOutcome::Number, negative ? -0.0 : 0.0, tokenEnd};
    }
    // "1e", "1.5.3", "0x10": std::from_chars stops early inside the token.
    if (!IsTokenEnd(end, last))
        return {TScanOutcome::NotANumber, 0.0, nullptr};
    if (error == std::errc::result_out_of_range) {
        if (IsTooLarge(body, end))
            return {TScanOutcome::Overflow, 0.0, end};
        value = negative ? -0.0 : 0.0;
    }
    return {TScanOutcome::Number, value, end};
}
