/*
 * Checks, reads and prints sample rates, and prints frequency bands in a unit chosen by their
 * upper end. Rates go through charconv, which ignores the locale and keeps the exact value, while
 * band ends are rounded by snprintf.
 */
#include "workflow/SampleRateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "common/Failure.h"

bool IsUsableSampleRate(double rate)
{
    // A NaN fails both comparisons, so it needs no test of its own.
    return rate >= kLeastSampleRate && rate <= kGreatestSampleRate;
}

std::optional<double> ParseSampleRate(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const std::string trimmed = text.substr(first, last - first + 1);
    double rate = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), rate);
    // Parsing must use up the whole text: "360 Hz" stops after 360 and is refused. "inf" and "nan"
    // do parse, and fall to the range check.
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !IsUsableSampleRate(rate))
        throw Failure("The sample rate must be a number of samples a second " + std::string(kSampleRateRange) +
                      ", not '" + trimmed + "'");
    return rate;
}

namespace {

std::string Significant(double value, int digits)
{
    // As many digits as the whole part has, so 180 never reads "1.8e+02";
    // the units keep that at three, and six is the most a band ever shows
    // (a value far beyond any band's takes an exponent rather than 300 digits).
    const double magnitude = std::fabs(value);
    // For 180, log10 is about 2.26, so whole is 3 and outweighs a `digits` of 2. Below 1 it stays
    // 0, which also avoids the logarithm of zero.
    const int whole = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", std::max(digits, std::min(whole, 6)), value);
    return text;
}

}  // namespace

std::string BandText(const TFrequencyBand& band, int digits)
{
    struct TUnit {
        double Hertz;
        const char* Name;
    };
    static constexpr TUnit kUnits[] = {{1e9, " GHz"}, {1e6, " MHz"}, {1e3, " kHz"}, {1, " Hz"}};
    // The search leaves out the last entry, so Hz is what remains when nothing matches. Both ends
    // share the unit: 500 to 1500 Hz reads as 0.5 to 1.5 kHz.
    const TUnit* unit = std::find_if(std::begin(kUnits), std::end(kUnits) - 1,
                                     [&band](const TUnit& u) { return band.High >= u.Hertz; });
    return Significant(band.Low / unit->Hertz, digits) + "\u2013" + Significant(band.High / unit->Hertz, digits) +
           unit->Name;
}

std::string SampleRateText(double rate)
{
    char text[64];
    // to_chars writes no terminator, so the string ends at result.ptr.
    const auto result = std::to_chars(text, text + sizeof text, rate);
    return std::string(text, result.ptr) + " Hz";
}
