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
// Memory: a call that makes charts first asks whether the memory they take
// to be made and drawn is there (EnsureChartMemory, at the parent's width),
// and fails with std::bad_alloc before it changes anything when it is not.
//
// Ownership: the charts are children of the set's parent widget and the lines
// belong to their charts, but the set frees them itself, a line always before
// its chart (whose navigator view is fitted again), and forgets the pointer at
// once. Charts still held when the set goes are deleted with it, so the set
// must go before its parent, navigator and margin link.

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

#include "chart_math/LevelGeometry.h"
#include "charts/ChartPanels.h"
#include "common/SharedVector.h"
#include "workflow/DenoiserView.h"

class QCPAbstractItem;
class QCPAbstractPlottable;
class QCustomPlot;
class QWidget;
class TChartNavigator;
class TMarginLink;

// Where a chart goes in the column, top to bottom: the signal chart, then the
// approximation, then the details with level 1 lowest.
enum class TChartPlace {
    SignalAlone,    // the signal chart, just made: with no analysis it fills the column
    SignalOnTop,    // the same chart once an analysis shows: first at the top, the usual chart height
    Residual,       // made right under the signal chart, above the approximation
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

// One rebuilt line over the signal (a version of the rebuilt signal).
struct TRebuiltLine {
    TSharedVector Values;
    // The latest version is drawn as the one rebuilt line always has been,
    // in the chart's second colour (green); the others in their slot's
    // colour (RebuiltVersionColour).
    bool Latest = true;
    std::size_t ColourSlot = 0;
    // The line the read-out reads the rebuilt value from.
    bool Selected = false;
};

// The colour of a version's line once it is no longer the latest: a fixed
// palette of 8 with neither the signal's red nor the latest's green, each
// dark enough to read on the charts' white; slots beyond repeat it.
QColor RebuiltVersionColour(std::size_t slot);
// The colour a line is drawn in (the latest's: the chart's green).
QColor RebuiltLineColour(const TRebuiltLine& line);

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
    // ShowSignal had and an analysis of `order` in `family` and `mode`, whose
    // level charts place their points as the mode does (AnalysisChartKeys).
    // A redraw in the other alignment (SetAligned) takes each line's own values.
    void ShowAnalysis(std::int32_t order, TSharedVector approximation, const std::vector<TSharedVector>& details,
                      TWaveletFamily family = TWaveletFamily::Daubechies,
                      TBoundaryMode mode = TBoundaryMode::Periodization);
    // The rebuilt line over the signal (shared, no copy), when there is a
    // signal chart: on top of the signal's line and twice as wide, so that it
    // shows over a dense signal.
    void ShowRebuilt(TSharedVector rebuilt);
    // Several rebuilt lines in place of those there are, each as ShowRebuilt
    // draws its one, in its colour: the others in their order, the latest
    // last, on top. All or none: a line that cannot be made (memory) takes
    // the ones made before it away.
    void ShowRebuiltLines(const std::vector<TRebuiltLine>& lines);
    // The rebuilt lines go, and with them the residual chart, the marks and
    // the kept parts.
    void ClearRebuilt();
    // The values of the selected rebuilt line while it is drawn; else null.
    TSharedVector SelectedRebuilt() const;
    // A chart titled "Residual" under the signal chart with the line of
    // `residual` (shared, no copy), keyed like the signal; replaces the one
    // there is. Where the residual overflows (not finite) the line has a gap,
    // and the chart says at how many samples (ResidualOverflowText).
    void ShowResidual(TSharedVector residual);
    void ClearResidual();
    TChartPanel* ResidualChart() const { return ResidualPanel; }
    // The marks of a denoising on the detail charts (`marks` level 1 first,
    // as ThresholdMarks gives them; none clears them): while the charts show
    // coefficients, dashed lines at +-t as drawn (the level's display scale
    // applied), labelled with t in the coefficients' units and kept in view
    // by the value axis (TThresholdLines); "level set to zero" inside each
    // zeroed level's chart in either view. Kept until ClearRebuilt or another
    // call; level charts made later (a change of view) take them too.
    void ShowMarks(std::vector<TLevelMark> marks);
    // What a denoising kept of each detail level's component (level 1 first,
    // as KeptDetailComponents gives them, shared; none clears them). While
    // the charts show components, each detail chart draws its kept part in
    // the line's own colour over the whole component in a pale shade: the
    // part is what the rebuilt signal is made of, so it reads first, and the
    // pale component around it shows what the threshold took. Kept until
    // ClearRebuilt or another call, as the marks are.
    void ShowKeptComponents(std::vector<TSharedVector> details);

    // The level charts show each level's component (each of the signal's
    // length, keyed like the signal, `details` level 1 first) in place of
    // its coefficients, titled as components ("Component of the details on
    // level 3"); ShowCoefficients goes back. Given before ShowAnalysis, the
    // charts are first drawn that way; ClearAnalysis forgets them.
    void ShowComponents(TSharedVector approximation, std::vector<TSharedVector> details);
    void ShowCoefficients();
    bool ShowsComponents() const { return ComponentApproximation != nullptr; }

    // The signal's rate: axes keyed by sample position read in time
    // (KeysOnAxis); 0 for none. Applies to the charts there are and those
    // made later.
    void SetSampleRate(double sampleRate);
    double SampleRate() const { return Rate; }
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
    bool HasRebuilt() const { return !RebuiltLines.empty(); }
    // The rebuilt lines drawn, in drawing order (the latest last).
    const std::vector<TChartLine*>& RebuiltChartLines() const { return RebuiltLines; }
    // The charts that show, top to bottom: the signal, the residual, the
    // approximation, the details from the deepest level to level 1.
    std::vector<QCustomPlot*> TopToBottom() const;

private:
    QWidget* Parent;
    TChartNavigator& Navigator;
    TMarginLink& Margins;
    TChartSetHooks Hooks;
    bool LevelsAligned = false;
    std::size_t SignalLength = 0;
    std::int32_t Order = 0;
    TWaveletFamily Family = TWaveletFamily::Daubechies;
    TBoundaryMode Mode = TBoundaryMode::Periodization;
    double Rate = 0;

    // What the level charts draw: the analysis' coefficients, or the
    // components while ComponentApproximation is set.
    TSharedVector CoefficientApproximation;
    std::vector<TSharedVector> CoefficientDetails;  // level 1 first
    TSharedVector ComponentApproximation;
    std::vector<TSharedVector> ComponentDetails;  // level 1 first
    std::vector<TLevelMark> Marks;                // level 1 first
    std::vector<TSharedVector> KeptDetails;       // level 1 first
    // The marks drawn: texts and threshold lines, each on its own chart.
    std::vector<QCPAbstractItem*> MarkItems;
    std::vector<QCPAbstractPlottable*> MarkLines;

    TChartPanel* SignalPanel = nullptr;
    TChartPanel* ResidualPanel = nullptr;
    TChartLine* ResidualLine = nullptr;
    TChartPanel* ApproximationPanel = nullptr;
    std::vector<TChartPanel*> DetailPanels;  // level 1 first
    TChartLine* SignalLine = nullptr;
    std::vector<TChartLine*> RebuiltLines;
    TChartLine* SelectedLine = nullptr;  // one of RebuiltLines, or null
    TChartLine* ApproximationLine = nullptr;
    std::vector<TChartLine*> DetailLines;  // level 1 first
    std::vector<TChartLine*> KeptLines;    // level 1 first, null where none

    // Fails before anything changes unless `charts` charts as wide as the
    // parent and `height` high can be made and drawn (EnsureChartMemory).
    void EnsureMemoryFor(std::size_t charts, int height) const;
    TChartPanel* MakeChart(const QString& title, TChartPlace place);
    TChartLine* AddLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys);
    void FreeLine(TChartLine*& line);
    static void FreeChart(TChartPanel*& chart);
    TChartKeys LevelKeys(std::int32_t level, TLevelComponent component) const;
    // The keys of the level charts as they now draw (components: the
    // signal's keys).
    TChartKeys ShownLevelKeys(std::int32_t level, TLevelComponent component) const;
    // Whether the level charts there are draw components.
    bool DrawsComponents() const;
    void RedrawLevelLines();
    void FreeRebuiltLines();
    void RemoveMarks();
    void DrawMarks();
    void RemoveKeptLines();
    void DrawKeptLines();
};
