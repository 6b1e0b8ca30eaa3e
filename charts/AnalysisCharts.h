#pragma once

// How the charts of an analysis are made, for the window and for the
// picture that `wavelet-cli plot` draws without one (charts/AnalysisPicture.h):
// the titles, the keys of each level's points, the ticks, the axis labels, the
// scales and the margins lined up across the column. Both build the column
// through one TChartSet (charts/ChartSet.h), which makes its charts with these
// helpers; the window adds what only a screen needs (the readout, the context
// menu, the place in its scroll box).

#include <QFont>
#include <QString>

#include <cstdint>

#include "chart_math/LevelGeometry.h"
#include "chart_math/LinePoints.h"
#include "charts/ChartPanels.h"

class QWidget;
class TChartNavigator;
class TMarginLink;

// The point size of the window's text, which the charts take from it.
inline constexpr int kFormFontPointSize = 8;
QFont FormFont(const QFont& base);

QString ApproximationTitle(std::int32_t levels);
QString DetailsTitle(std::int32_t level);
// The same charts while they show components: "Component of the
// approximation on level 3", "Component of the details on level 3".
QString ApproximationComponentTitle(std::int32_t levels);
QString DetailsComponentTitle(std::int32_t level);

// A chart panel titled `title`, with whole-number ticks on its time axis,
// joined to the column's margin link.
TChartPanel* MakeAnalysisChart(QWidget* parent, const QString& title, TMarginLink& margins);

// Adds the line of `values` laid out by `keys` (scaled by its level), sets
// the time axis as KeysOnAxis does, and joins the chart to the navigator with
// those keys, which shows the group's view on it.
TChartLine* AddAnalysisLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys,
                            TChartNavigator& navigator, double sampleRate = 0);

// The time axis of a chart keyed by `keys`: keys that are sample positions
// read in time with a sample rate (positive) and as "sample" without one;
// coefficient indices read as "coefficient", whatever the rate.
void KeysOnAxis(TChartPanel* chart, const TChartKeys& keys, double sampleRate);
