#pragma once

// The picture of a whole analysis, drawn without a window: the column the
// window shows, built by the same TChartSet (charts/ChartSet.h) with the
// same helpers (charts/AnalysisCharts.h), and written as a PNG, SVG or PDF
// (charts/ColumnPicture.h). `wavelet-cli plot` draws with it.

#include <QSize>
#include <QString>

#include <string>
#include <vector>

#include "chart_math/LinePoints.h"
#include "wavelet/WavUtils.h"
#include "workflow/DenoiserView.h"

// What a whole column shows once a signal is analyzed.
struct TAnalysisContent {
    QString SignalTitle;  // the window shows the file name
    TSharedVector Signal;
    TSharedVector Rebuilt;  // null while there is none
    TDecomposition Analysis;
    bool Aligned = false;
    // Level charts show each level's component instead of its coefficients.
    bool Components = false;
    // With Components: the undecimated components of the signal
    // (UndecimatedComponents, in the analysis' family, order, levels and
    // mode), without the kept parts of a synthesis, which are those of the
    // analysis' own components.
    bool Undecimated = false;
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
