/*
 * Writes the energy table's texts: shares, bands, marked component names and the tooltips that
 * explain what the shares add up to. The row tooltip puts its own paragraph before the table's
 * tooltip, which in turn asks EnergyModeNote whether an extension mode needs explaining. Sums are
 * taken over the unrounded percentages and rounded only when EnergyShareText writes them. Band
 * ends go through one shared rounding to significant digits, so the choice of unit and the printed
 * digits agree.
 */
#include "workflow/EnergyShareText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>

std::string EnergyShareText(double percent)
{
    if (std::isnan(percent))
        return "-";
    // Below this limit two decimals would round to "0.00". An exact 0 is not caught here and does
    // read "0.00 %".
    if (percent > 0 && percent < 0.005)
        return "< 0.01 %";
    // to_chars ignores the locale and rounds the exact binary value correctly.
    char digits[400];
    // Fixed notation of the largest double takes 309 digits before the point, so the 400
    // characters hold any finite value with its sign and decimals.
    const auto result = std::to_chars(digits, digits + sizeof digits, percent, std::chars_format::fixed, 2);
    return std::string(digits, result.ptr) + " %";
}

double EnergyShareBarFraction(double percent)
{
    // std::clamp would hand a NaN straight back, since its comparisons all fail, so it has to be
    // caught first.
    if (std::isnan(percent))
        return 0.0;
    return std::clamp(percent / 100, 0.0, 1.0);
}

namespace {

constexpr int kBandDigits = 3;

// `value` to kBandDigits significant digits, as %g writes them but with the
// trailing zeros of a rounded value kept ("11.0", as %#g would, less a
// trailing point). to_chars ignores the locale and rounds the exact binary
// value correctly.
std::string BandEnd(double value)
{
    char text[64];
    // First try: general format drops trailing zeros, which is right only if the digits hold the
    // value exactly. 12 comes back as 12 and is returned as "12"; 11.025 gives "11", reads back as
    // 11 and goes on to the second form.
    auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, kBandDigits);
    double exact = 0;
    std::from_chars(text, result.ptr, exact);
    if (exact == value)
        return std::string(text, result.ptr);
    // Rounded: %g's choice between fixed and exponent, from the exponent of
    // the rounded value, with every digit written.
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, kBandDigits - 1);
    const std::string scientific(text, result.ptr);
    // atoi reads the signed exponent after the "e": 11.025 is "1.10e+01", so the exponent is 1.
    // Taking it from the rounded text matters at a power of ten: 99.96 is "1.00e+02", exponent 2,
    // and prints as "100".
    const int exponent = std::atoi(scientific.c_str() + scientific.find('e') + 1);
    if (exponent < -4 || exponent >= kBandDigits)
        return scientific;
    // The digits before the point number exponent + 1, and the decimals fill up the rest: for
    // exponent 1 that is 3 - 1 - 1 = 1 decimal, "11.0". The range test above keeps this count from
    // going negative.
    result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, kBandDigits - 1 - exponent);
    return std::string(text, result.ptr);
}

// The value as BandEnd rounds it.
double BandEndValue(double value)
{
    char text[64];
    // Must use the same format and precision as BandEnd, or a band could get a unit that does not
    // suit its printed upper end.
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::general, kBandDigits);
    double rounded = 0;
    std::from_chars(text, result.ptr, rounded);
    return rounded;
}

}  // namespace

std::string EnergyBandText(const TFrequencyBand& band)
{
    // The upper end decides the unit, as rounded: 999.7 Hz reads "1.00 kHz".
    static constexpr std::array<const char*, 4> kUnits{"Hz", "kHz", "MHz", "GHz"};
    std::size_t unit = 0;
    double scale = 1;
    // 999.7 rounds to 1000 and moves on to kHz, where 0.9997 rounds to 1 and the loop ends. It
    // also ends at the last unit, however large the value. The lower end shares the scale, so it
    // can read below 1.
    while (unit + 1 < kUnits.size() && std::fabs(BandEndValue(band.High / scale)) >= 1000) {
        ++unit;
        scale *= 1000;
    }
    return BandEnd(band.Low / scale) + "\u2013" + BandEnd(band.High / scale) + " " + kUnits[unit];
}

std::string EnergyComponentText(const TEnergyShare& share)
{
    return share.InflatedByPadding() ? share.Component + "*" : share.Component;
}

std::string EnergySharesToolTip(const std::vector<TEnergyShare>& shares)
{
    std::string text = "Each component's share of the signal's energy (the sum of the squares of its values).";
    // all_of is true for an empty list, so no shares at all also get the no-energy text.
    const bool noEnergy =
        std::all_of(shares.begin(), shares.end(), [](const TEnergyShare& s) { return s.Percent == 0; });
    if (noEnergy)
        return text + " The signal has no energy, so every share is 0.";
    // The note is empty in periodization, and signals without energy have already returned, so
    // everything after this branch deals with periodization only.
    if (const std::string note = EnergyModeNote(shares); !note.empty())
        return text + " " + note +
               " They describe the signal and its extension beyond either end, and such a split is not "
               "orthonormal, so the shares are not exact parts of the signal's energy; periodization gives a split "
               "that adds up to 100 %.";
    const bool inflated =
        std::any_of(shares.begin(), shares.end(), [](const TEnergyShare& s) { return s.InflatedByPadding(); });
    if (!inflated)
        return text + " The transform keeps energy and every level here splits an input of even length, so the "
                      "shares add up to 100 % (up to rounding).";
    // Only reached when some share is marked; the sum covers marked and unmarked shares alike,
    // since their total is what the text reports.
    double sum = 0;
    for (const TEnergyShare& share : shares)
        sum += share.Percent;
    const std::string padding =
        " A level whose input has an odd length first adds one sample to it (the mean of its last and "
        "first values); that sample's energy goes into the components of that level and the deeper "
        "ones, marked *.";
    // Decided on the sum as it reads: a sum that shows as 100.00 % is one
    // that rounding alone could have made.
    if (EnergyShareText(sum) == EnergyShareText(100))
        return text + padding +
               " Here the added samples hold too little energy to show: the shares add up to 100 % (up to "
               "rounding).";
    return text + padding + " Their shares are not parts of the signal's energy, and the shares here add up to " +
           EnergyShareText(sum) +
           ", not 100 %. The unmarked shares are true parts; fewer levels, or a length that stays even at "
           "every level, give a true split.";
}

std::string EnergyModeNote(const std::vector<TEnergyShare>& shares)
{
    // The test for an empty list must come first, because front() needs an element. The mode is
    // read from the first share alone, so the shares passed in must all come from one analysis
    // mode.
    if (shares.empty() || shares.front().Mode == TBoundaryMode::Periodization ||
        std::all_of(shares.begin(), shares.end(), [](const TEnergyShare& s) { return s.Percent == 0; }))
        return {};
    double sum = 0;
    for (const TEnergyShare& share : shares)
        sum += share.Percent;
    return "The shares add up to " + EnergyShareText(sum) + ": in " + ModeWord(shares.front().Mode) +
           " mode the coefficients include the extension.";
}

std::string EnergyShareToolTip(const TEnergyShare& share, const std::vector<TEnergyShare>& shares)
{
    const std::string table = EnergySharesToolTip(shares);
    if (!share.InflatedByPadding())
        return table;
    // The row's paragraph goes first, with a blank line between it and the table's text.
    return EnergyComponentText(share) +
           " holds energy of samples added by padding, from the odd-length input of level " +
           std::to_string(share.PaddedFromLevel) + " on, so its share is no part of the signal's energy.\n\n" + table;
}
