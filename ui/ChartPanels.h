#pragma once

// Line charts of vectors: one titled panel per chart, one line per vector.
// A line keeps its own copy of the values (scaled), so later changes to the
// vector it came from do not show.

#include <QString>

#include <cstdint>

#include "TVector.h"

class QCustomPlot;
class QCPGraph;
class QWidget;

// The display scale of a level: 1 for level 0 or less, otherwise 2^(-level/2)
// rounded once to the nearest double. Even levels give exact powers of two; odd
// levels scale the nearest double to 1/sqrt(2) by a power of two, which is exact
// while the result is a normal number, so it is the nearest double as well.
double LevelScale(std::int32_t level);

// A flat chart panel with a one-line title, no legend, axes that follow the
// data and a fixed height of 200 pixels until its container says otherwise.
QCustomPlot* MakeChartPanel(QWidget* parent, const QString& title);

// The title shown by a panel made by MakeChartPanel.
QString ChartTitle(const QCustomPlot* chart);

// Appends a line to `chart` with the points (i, values[i] * LevelScale(level)),
// in the first palette colour (red, green, yellow, blue) that no other line of
// the chart uses, and fits the axes to all lines of the chart.
QCPGraph* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level);

// Removes a line from its chart and fits the axes to what remains.
void RemoveLine(QCPGraph* line);
