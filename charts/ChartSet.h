#pragma once

// The charts of one analysis as a column, for the window and for the picture
// that `wavelet-cli plot` draws without one: the signal chart and its line,
// the rebuilt line over it, the approximation chart and the detail charts
// (deepest level to level 1) with their lines in the alignment chosen. The
// set makes, redraws and frees them; whoever shows them is told through two
// hooks, so that a screen can place each chart and follow its lines (the
// window: its chart column, context menu and read-out) while a picture only
// sizes them.
//
// Ownership: the charts are children of the set's parent widget and the lines
// belong to their charts, but the set frees them itself, a line always before
// its chart (whose navigator view is fitted again), and forgets the pointer at
// once. Charts still held when the set goes are deleted with it, so the set
// must go before its parent, navigator and margin link.

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "chart_math/LevelGeometry.h"
#include "chart_math/LinePoints.h"
#include "charts/ChartPanels.h"

class QCustomPlot;
class QWidget;
class TChartNavigator;
class TMarginLink;

// Where a chart goes in the column, top to bottom: the signal chart, then the
// approximation, then the details with level 1 lowest.
enum class TChartPlace {
    SignalAlone,    // the signal chart, just made: with no analysis it fills the column
    SignalOnTop,    // the same chart once an analysis shows: first at the top, the usual chart height
    Approximation,  // made under the signal chart
    Details,        // made under the approximation, each new level above the ones made before
};

struct TChartSetHooks {
    // `chart` was just made for `place` (every place but SignalOnTop), or
    // the signal chart moves to SignalOnTop; called before any line is drawn.
    std::function<void(TChartPanel* chart, TChartPlace place)> Placed;
    // A line was just drawn on `chart` with `keys` (it is the chart's first
    // line, except for the rebuilt line over the signal).
    std::function<void(TChartPanel* chart, const TChartKeys& keys)> LineAdded;
};

class TChartSet {
public:
    // The charts are made in `parent` (MakeAnalysisChart), joined to
    // `margins` and, with each line, to `navigator`. A hook left empty is
    // not called. The level charts are drawn unaligned until SetAligned.
    TChartSet(QWidget* parent, TChartNavigator& navigator, TMarginLink& margins, TChartSetHooks hooks);
    ~TChartSet();
    TChartSet(const TChartSet&) = delete;
    TChartSet& operator=(const TChartSet&) = delete;

    // The signal chart titled `title` with the line of `signal` (shared, no
    // copy; null draws an empty line), by sample index.
    void ShowSignal(const QString& title, TSharedVector signal);
    // The signal chart moves to the top; the approximation chart and one
    // chart per detail level (`details` level 1 first) follow, each with the
    // line of its vector (shared, no copy), for a signal of the length
    // ShowSignal had and an analysis of `order`. A redraw in the other
    // alignment (SetAligned) takes each line's own values.
    void ShowAnalysis(std::int32_t order, TSharedVector approximation, const std::vector<TSharedVector>& details);
    // The rebuilt line over the signal (shared, no copy), when there is a
    // signal chart.
    void ShowRebuilt(TSharedVector rebuilt);
    void ClearRebuilt();
    // The level charts and the rebuilt line go; the signal chart stays where
    // it is.
    void ClearAnalysis();
    // The signal chart goes (with the rebuilt line, should it still be there).
    void ClearSignal();

    // Whether the level charts draw their points at the sample positions
    // their filters centre on (AnalysisChartKeys). A change redraws the level
    // lines there are with their own values; the signal chart stays.
    void SetAligned(bool aligned);
    bool Aligned() const { return LevelsAligned; }

    TChartPanel* SignalChart() const { return SignalPanel; }
    bool HasRebuilt() const { return RebuiltLine != nullptr; }
    // The charts that show, top to bottom: the signal, the approximation, the
    // details from the deepest level to level 1.
    std::vector<QCustomPlot*> TopToBottom() const;

private:
    QWidget* Parent;
    TChartNavigator& Navigator;
    TMarginLink& Margins;
    TChartSetHooks Hooks;
    bool LevelsAligned = false;
    std::size_t SignalLength = 0;
    std::int32_t Order = 0;

    TChartPanel* SignalPanel = nullptr;
    TChartPanel* ApproximationPanel = nullptr;
    std::vector<TChartPanel*> DetailPanels;  // level 1 first
    TChartLine* SignalLine = nullptr;
    TChartLine* RebuiltLine = nullptr;
    TChartLine* ApproximationLine = nullptr;
    std::vector<TChartLine*> DetailLines;  // level 1 first

    TChartPanel* MakeChart(const QString& title, TChartPlace place);
    TChartLine* AddLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys);
    void FreeLine(TChartLine*& line);
    static void FreeChart(TChartPanel*& chart);
    TChartKeys LevelKeys(std::int32_t level, TLevelComponent component) const;
    void RedrawLevelLines();
};
