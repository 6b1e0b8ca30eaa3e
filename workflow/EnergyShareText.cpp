#include "workflow/EnergyShareText.h"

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

std::string EnergyComponentText(const TEnergyShare& share)
{
    return share.InflatedByPadding() ? share.Component + "*" : share.Component;
}

std::string EnergySharesToolTip(const std::vector<TEnergyShare>& shares)
{
    std::string text = "Each component's share of the signal's energy (the sum of the squares of its values).";
    const bool noEnergy =
        std::all_of(shares.begin(), shares.end(), [](const TEnergyShare& s) { return s.Percent == 0; });
    if (noEnergy)
        return text + " The signal has no energy, so every share is 0.";
    const bool inflated =
        std::any_of(shares.begin(), shares.end(), [](const TEnergyShare& s) { return s.InflatedByPadding(); });
    if (!inflated)
        return text + " The transform keeps energy and every level here splits an input of even length, so the "
                      "shares add up to 100 % (up to rounding).";
    double sum = 0;
    for (const TEnergyShare& share : shares)
        sum += share.Percent;
    return text +
           " A level whose input has an odd length first adds one sample to it (the mean of its last and "
           "first values); that sample's energy goes into the components of that level and the deeper "
           "ones, marked *. Their shares are not parts of the signal's energy, and the shares here add "
           "up to " +
           EnergyShareText(sum) +
           ", not 100 %. The unmarked shares are true parts; fewer levels, or a length that stays even at "
           "every level, give a true split.";
}

std::string EnergyShareToolTip(const TEnergyShare& share, const std::vector<TEnergyShare>& shares)
{
    const std::string table = EnergySharesToolTip(shares);
    if (!share.InflatedByPadding())
        return table;
    return EnergyComponentText(share) +
           " holds energy of samples added by padding, from the odd-length input of level " +
           std::to_string(share.PaddedFromLevel) + " on, so its share is no part of the signal's energy.\n\n" + table;
}
