#include "workflow/SampleRateText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "common/Failure.h"

std::optional<double> ParseSampleRate(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text.find_last_not_of(" \t");
    const std::string trimmed = text.substr(first, last - first + 1);
    double rate = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), rate);
    if (error != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(rate) || !(rate > 0))
        throw Failure("The sample rate must be a positive number of samples a second (Hz), not '" + trimmed + "'");
    return rate;
}

namespace {

std::string Significant(double value, int digits)
{
    // As many digits as the whole part has, so 180 never reads "1.8e+02".
    const double magnitude = std::fabs(value);
    const int whole = magnitude >= 1 ? static_cast<int>(std::floor(std::log10(magnitude))) + 1 : 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", std::max(digits, whole), value);
    return text;
}

}  // namespace

std::string BandText(const TFrequencyBand& band, int digits)
{
    const bool kilo = band.High >= 1000;
    const double unit = kilo ? 1000 : 1;
    return Significant(band.Low / unit, digits) + "\u2013" + Significant(band.High / unit, digits) +
           (kilo ? " kHz" : " Hz");
}

std::string SampleRateText(double rate)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, rate);
    return std::string(text, result.ptr) + " Hz";
}
