#pragma once

// How the charts of an analysis are made, for the window and for the
// picture that `wavelet-cli plot` draws without one: the titles, the keys of
// each level's points, the ticks, the axis labels, the scales and the margins
// lined up across the column. Both build the column through one TChartSet
// (charts/ChartSet.h); the window adds what only a screen needs (the readout,
// the context menu, the place in its scroll box).

#include <QFont>
#include <QSize>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

#include "chart_math/LevelCharts.h"
#include "chart_math/LevelGeometry.h"
#include "charts/ChartPanels.h"
#include "wavelet/WavUtils.h"
#include "workflow/DenoiserView.h"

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

// What a whole column shows once a signal is analyzed.
struct TAnalysisContent {
    QString SignalTitle;  // the window shows the file name
    TSharedVector Signal;
    TSharedVector Rebuilt;  // null while there is none
    TDecomposition Analysis;
    bool Aligned = false;
    // Level charts show each level's component instead of its coefficients.
    bool Components = false;
    // The signal's rate: sample axes read in time; 0 for none.
    double SampleRate = 0;
    // The rebuilt signal's thresholds on the detail charts (ThresholdMarks).
    std::vector<TLevelMark> Marks;
    // The choice the rebuilt signal was made with: with Components, each
    // detail chart also draws the part of its component the choice kept
    // (KeptDetailComponents), as the window does.
    TDetailChoice RebuiltWith;
};

// Writes the column the window shows for `content` in its full view, each
// chart `chartSize` pixels, top to bottom: the signal (with the rebuilt
// signal over it), the approximation, the details from the deepest level up
// to level 1 (with their marks, or their kept parts among components), made
// by a TChartSet as the window's are; as WriteColumnPicture
// writes it, and with its failures. Needs a QApplication; shows no window.
// `fileName` is bytes, as WriteColumnPicture takes it.
// The charts share the content's vectors, taken without a copy.
void WriteAnalysisPicture(TAnalysisContent content, QSize chartSize, const std::string& fileName);

// Has Qt load what drawing charts takes (the fonts and their glyphs, the
// chart library's text, each picture type's writer) by drawing a small
// chart as every picture type and throwing the pictures away. Qt's font code
// does not survive running out of memory, so a program that will draw after
// filling memory with data calls this first, while it holds little. Needs a
// QApplication.
void LoadWhatChartDrawingNeeds();
