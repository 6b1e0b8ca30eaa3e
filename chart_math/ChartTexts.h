#pragma once

// What the charts write about the values they draw: the label of the
// read-out that follows the pointer (and which of a chart's values it
// reads), and the labels of a detail chart's threshold lines. A level chart draws its coefficients at the level's
// display scale (LevelScale), so its value axis and its lines read in scaled
// units while a coefficient and a threshold are numbers in the coefficients'
// own units: every text that gives both says which is which, and names the
// scale. Texts are UTF-8; numbers are written without locale.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "chart_math/LevelGeometry.h"

// The display scale of `level` as the charts name it: "× 2^-1.5" for level 3,
// "× 2^-1" for level 2 (2^(-level/2), its exponent in the shortest decimal
// form); "" for level 0 or less, which is drawn as it is.
std::string LevelScaleText(std::int32_t level);

// A value as the charts write it: the shortest decimal that reads back to
// the same double, in the %g style ("0.25", "100000", "1e-05",
// "-1.7976931348623157e+308"); "overflow" for an infinity (a difference
// beyond the double range, such as the residual of samples near the largest
// doubles), "undefined" for NaN.
std::string ChartValueText(double value);

// What the chart under the pointer is, for its read-out.
enum class TReadoutChart {
    Signal,        // the signal, with the rebuilt signal over it
    Residual,      // the signal less the rebuilt signal
    Component,     // a level's component, with the part a synthesis kept of it
    Coefficients,  // a level's coefficients, drawn at the level's scale
};

// What the read-out reads at one sample of one chart.
struct TReadoutPoint {
    TReadoutChart Chart = TReadoutChart::Signal;
    std::size_t Sample = 0;
    // With a rate (positive), a line with the sample's time, in the unit that
    // fits a view ViewSamples wide (TimeUnitFor).
    double SampleRate = 0;
    double ViewSamples = 0;
    // The chart's value there: the signal's, the residual's, the component's,
    // or the coefficient's, unscaled; none where the chart holds no value.
    std::optional<double> Value;
    // The second line's value there: the rebuilt signal's on the signal
    // chart, the kept part's on a component chart; none while it is not drawn.
    std::optional<double> Second;
    // On a coefficient chart: the coefficient's index and the chart's level.
    std::size_t Coefficient = 0;
    std::int32_t Level = 0;
};

// What the read-out reads at `sample` (a signal index) of a chart of the
// kind `chart`, keyed by `keys`, whose first line holds `values` and whose
// second holds `second` (empty while it is not drawn), with the keys from
// `viewLower` to `viewUpper` in view. A chart keyed like the signal reads
// both lines at the sample itself; a coefficient chart reads its first line
// at the coefficient that describes the sample (TChartKeys::CoefficientAt),
// and never a second. An index past a line's end gives no value. A positive
// `sampleRate` comes with the view's width in samples, which the unit of the
// time line follows. A coefficient chart whose positions do not wrap (an
// extension mode's level) reads the coefficient nearest `position` where one
// is given, the position under the cursor, which may lie outside the signal
// where the edge coefficients sit; the sample stays the nearest one.
TReadoutPoint ReadoutPointAt(TReadoutChart chart, const TChartKeys& keys, std::size_t sample,
                             std::span<const double> values, std::span<const double> second, double sampleRate,
                             double viewLower, double viewUpper, std::optional<double> position = std::nullopt);

// The read-out's label, one item a line:
//   with a rate         "time 1.5 ms" (TimeText to 9 digits)
//   always              "sample 540"
//   Signal              "value 0.25", then "rebuilt 0.2"
//   Residual            "residual 0.05" ("residual overflow" beyond the doubles)
//   Component           "component 0.25", then "kept 0.2"
//   Coefficients        "drawn -0.00181 (× 2^-1.5)": the coefficient as drawn,
//                       at the chart's scale, which the value axis reads; then
//                       "coefficient 213 = -0.00512", unscaled
// Numbers as ChartValueText writes them; a line whose value is missing is
// left out.
std::string ReadoutText(const TReadoutPoint& point);

// The labels of a detail chart's dashed lines at +t and -t, where the chart
// draws them at `level`'s scale: t in the coefficients' units to 4
// significant digits, as the thresholds read beside the Details controls,
// and the scale of the drawing: "t = 0.2016, drawn × 2^-1.5" and
// "-t = -0.2016".
struct TThresholdLabels {
    std::string Upper;
    std::string Lower;
};
TThresholdLabels ThresholdLabels(double threshold, std::int32_t level);
