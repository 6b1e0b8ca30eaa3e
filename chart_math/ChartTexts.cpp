/*
 * Builds the pointer's read-out in two stages: ReadoutPointAt collects raw numbers from the keys
 * and value spans, and ReadoutText turns that record alone into text. The level's scale is applied
 * only while formatting, so the record keeps coefficients in their own units. ThresholdLabels
 * names the scale through the same helper as the read-out, so both write it in one form.
 */
#include "chart_math/ChartTexts.h"

#include <charconv>
#include <cmath>

#include "chart_math/LevelCharts.h"
#include "chart_math/TimeAxis.h"

namespace {

std::string FourDigits(double value)
{
    // to_chars writes no terminator, so the string ends at the returned pointer. Trailing zeros
    // are dropped and large values take an exponent: 0.25 stays 0.25, 123456 becomes 1.235e+05.
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 4);
    return std::string(text, written.ptr);
}

}  // namespace

std::string LevelScaleText(std::int32_t level)
{
    if (level <= 0)
        return {};
    // 2^(-level/2): a whole exponent for an even level, a half for an odd one.
    const std::string exponent = "-" + std::to_string(level / 2) + (level % 2 != 0 ? ".5" : "");
    return "\u00d7 2^" + exponent;
}

std::string ChartValueText(double value)
{
    // NaN and infinities are caught first because to_chars would spell them nan and inf; an
    // infinity loses its sign here.
    if (std::isnan(value))
        return "undefined";
    if (std::isinf(value))
        return "overflow";
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::general);
    return std::string(text, written.ptr);
}

TReadoutPoint ReadoutPointAt(TReadoutChart chart, const TChartKeys& keys, std::size_t sample,
                             std::span<const double> values, std::span<const double> second, double sampleRate,
                             double viewLower, double viewUpper, std::optional<double> position)
{
    TReadoutPoint point;
    point.Chart = chart;
    point.Sample = sample;
    point.Level = keys.Placement().Level();
    point.SampleRate = sampleRate;
    // PositionAt does not wrap and the delay cancels, so this is a width in samples for either
    // keying: index keys 10 to 20 at level 3 span 80 samples.
    if (sampleRate > 0)
        point.ViewSamples = keys.PositionAt(viewUpper) - keys.PositionAt(viewLower);
    if (!values.empty()) {
        // A chart keyed like the signal holds a value per sample; a level
        // chart a coefficient per stretch.
        const double at = position && !keys.Placement().Wraps() ? *position : static_cast<double>(sample);
        // values is not empty here, so CoefficientAt returns an existing index; on the other
        // charts the sample may lie past the line's end, hence the check below.
        const std::size_t i = chart == TReadoutChart::Coefficients ? keys.CoefficientAt(at, values.size()) : sample;
        if (i < values.size())
            point.Value = values[i];
        point.Coefficient = i;
    }
    if (chart != TReadoutChart::Coefficients && sample < second.size())
        point.Second = second[sample];
    return point;
}

std::string ReadoutText(const TReadoutPoint& point)
{
    std::string text;
    if (point.SampleRate > 0) {
        const TTimeUnit unit = TimeUnitFor(point.ViewSamples / point.SampleRate);
        text =
            "time " + TimeText(static_cast<double>(point.Sample) / point.SampleRate, unit, 9) + " " + unit.Name + "\n";
    }
    // The time line ends in a newline while later lines begin with one, so the text never ends in
    // a newline, whichever values are missing.
    text += "sample " + std::to_string(point.Sample);
    const auto line = [&text](const char* name, const std::optional<double>& value) {
        if (value)
            text += std::string("\n") + name + " " + ChartValueText(*value);
    };
    switch (point.Chart) {
    case TReadoutChart::Signal:
        line("value", point.Value);
        line("rebuilt", point.Second);
        break;
    case TReadoutChart::Residual:
        line("residual", point.Value);
        break;
    case TReadoutChart::Component:
        line("component", point.Value);
        line("kept", point.Second);
        break;
    case TReadoutChart::Coefficients:
        if (point.Value) {
            // The product the chart's line draws, rounded once.
            const std::string scale = LevelScaleText(point.Level);
            text += "\ndrawn " + ChartValueText(*point.Value * LevelScale(point.Level));
            if (!scale.empty())
                text += " (" + scale + ")";
            text += "\ncoefficient " + std::to_string(point.Coefficient) + " = " + ChartValueText(*point.Value);
        }
        break;
    }
    return text;
}

TThresholdLabels ThresholdLabels(double threshold, std::int32_t level)
{
    TThresholdLabels labels{"t = " + FourDigits(threshold), "-t = " + FourDigits(-threshold)};
    const std::string scale = LevelScaleText(level);
    // Level 0 or below has no scale text, so the label then ends at the number.
    if (!scale.empty())
        labels.Upper += ", drawn " + scale;
    return labels;
}
