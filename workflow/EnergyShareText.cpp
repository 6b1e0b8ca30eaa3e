#include "EnergyShareText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

std::string EnergyShareText(double percent)
{
    if (std::isnan(percent))
        return "-";
    if (percent > 0 && percent < 0.005)
        return "< 0.01 %";
    // to_chars ignores the locale and rounds the exact binary value correctly.
    char digits[400];
    const auto result = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 2);
    return std::string(digits, result.ptr) + " %";
}

double EnergyShareBarFraction(double percent)
{
    if (std::isnan(percent))
        return 0.0;
    return std::clamp(percent / 100, 0.0, 1.0);
}
