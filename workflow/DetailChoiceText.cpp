/*
 * Turns the choices made for thresholding and cycle spinning into display text, and reads a typed
 * threshold back into a number. Every function works from its arguments alone and keeps no state,
 * so they can be called in any order. The two threshold texts read the same vector, where NaN
 * leaves a level out and infinity marks it as zeroed. Digits are written and read with to_chars
 * and from_chars, so the locale plays no part.
 */
#include "workflow/DetailChoiceText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

std::string Shortest(double value)
{
    // A double's shortest form takes at most 24 characters, so the result code needs no check;
    // to_chars writes no terminating zero, hence the pointer range.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value);
    return std::string(text, written.ptr);
}

std::string FourDigits(double value)
{
    char text[32];
    // Four significant digits, not four decimals: 0.123456 gives "0.1235" and 12345.6 gives
    // "1.235e+04".
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 4);
    return std::string(text, written.ptr);
}

}  // namespace

std::string RuleName(TThresholdRule rule)
{
    switch (rule) {
    case TThresholdRule::Universal:
        return "Universal";
    case TThresholdRule::BayesShrink:
        return "BayesShrink";
    case TThresholdRule::Value:
        return "Value";
    case TThresholdRule::Minimax:
        return "Minimax";
    case TThresholdRule::Sure:
        return "SURE";
    case TThresholdRule::Fdr:
        return "FDR";
    case TThresholdRule::NeighCoeff:
        return "NeighCoeff";
    case TThresholdRule::BlockJs:
        return "BlockJS";
    case TThresholdRule::EmpiricalBayes:
        return "Empirical Bayes";
    case TThresholdRule::Wiener:
        return "Wiener";
    }
    return {};
}

std::optional<double> ParseThresholdValue(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    // from_chars takes a minus sign but no plus, so one plus is dropped here; "+-5" then reads as
    // -5 and fails the test for a positive value.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check turns away text that is only partly a number: "0,5" stops at the comma.
    // from_chars also accepts "inf" and "nan", which is why finiteness is tested.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
        !(value > 0))
        return std::nullopt;
    return value;
}

std::string ThresholdSummary(const std::vector<double>& thresholds)
{
    // Starting with the bounds crossed marks "no finite threshold seen": least stays above
    // greatest, both comparisons below fail and the text stays empty.
    double least = std::numeric_limits<double>::infinity();
    double greatest = -least;
    std::vector<std::string> zeroed;
    for (std::size_t k = 1; k <= thresholds.size(); ++k) {
        const double t = thresholds[k - 1];
        if (std::isnan(t))
            continue;
        if (std::isinf(t)) {
            zeroed.push_back("D" + std::to_string(k));
            continue;
        }
        least = std::min(least, t);
        greatest = std::max(greatest, t);
    }
    std::string text;
    if (least == greatest)
        text = "Threshold " + FourDigits(least);
    else if (least < greatest)
        text = "Thresholds " + FourDigits(least) + " to " + FourDigits(greatest);
    if (zeroed.empty())
        return text;
    if (!text.empty())
        text += "; ";
    for (std::size_t i = 0; i < zeroed.size(); ++i) {
        if (i > 0)
            text += i + 1 == zeroed.size() ? " and " : ", ";
        text += zeroed[i];
    }
    return text + " set to zero";
}

std::string ThresholdDetails(const std::vector<double>& thresholds)
{
    std::string text;
    // The test comes before the decrement, so the unsigned index runs 2, 1, 0 for three levels and
    // an empty vector gives no turn.
    for (std::size_t k = thresholds.size(); k-- > 0;) {
        const double t = thresholds[k];
        if (std::isnan(t))
            continue;
        if (!text.empty())
            text += '\n';
        text += 'D';
        text += std::to_string(k + 1);
        text += ": ";
        text += std::isinf(t) ? std::string("every coefficient set to 0") : "t = " + Shortest(t);
    }
    return text;
}

std::string ShiftsText(std::int32_t shifts)
{
    return shifts == kAllShifts ? std::string(kAllShiftsWord) : std::to_string(shifts);
}

std::string ShiftsSummary(const TDetailChoice& choice, std::size_t signalLength, std::size_t levels)
{
    // The number shown comes from ShiftCount because choice.Shifts may hold the kAllShifts marker
    // instead of a count.
    const std::size_t shifts = ShiftCount(choice, signalLength, levels);
    if (shifts <= 1)
        return "";
    return std::string("Averaged over ") + (choice.Shifts == kAllShifts ? "all " : "") + std::to_string(shifts) +
           " shifts";
}
