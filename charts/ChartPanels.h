#pragma once

// Line charts of vectors: one titled panel per chart, one line per vector.
// What a line shows never changes after it is made: it either shares a vector
// that nobody writes (TSharedVector) or keeps its own copy of the values.

#include <QString>

#include <qcustomplot.h>

#include <cstddef>
#include <cstdint>

#include "chart_math/LevelCharts.h"
#include "charts/ChartLine.h"
#include "common/TVector.h"

class QWidget;

// A chart panel whose time axis the user moves: the wheel zooms it around the
// pointer, dragging with the left button pans it, and a double click asks for
// the full view. The panel only reports these gestures; keeping several panels
// on the same stretch of the signal is the navigator's job.
//
// It also tells whether it is drawn. Out of memory, a replot gets no image to
// draw into and a paint no painter, and the chart library then leaves the
// chart blank without a word; the panel notices (Drawn) and says so
// (DrawnChanged). A buffer that got no image is made again at the next
// replot.
class TChartPanel : public QCustomPlot {
    Q_OBJECT
public:
    // The width of the view after a notch of the wheel towards the user,
    // as a fraction of the width before.
    static constexpr double kZoomStep = 0.85;

    explicit TChartPanel(QWidget* parent = nullptr);

    // Whether the last replot drew every layer and the last paint showed it.
    bool Drawn() const { return BuffersDrawn && WidgetPainted; }

signals:
    void DrawnChanged(TChartPanel* chart, bool drawn);

    // The X range changed through a wheel zoom or a drag pan.
    void ViewMovedByUser(TChartPanel* chart);
    void FullViewRequested(TChartPanel* chart);
    // The user asked for the chart's context menu with the mouse (the keys
    // that ask for it are the window's: TChartMenuKeys).
    void ContextMenuWanted(TChartPanel* chart, const QPoint& globalPos);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A resize replots at once, as the library does, unless a replot is
    // already queued: that one lays the chart out at its new size anyway.
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool BuffersDrawn = true;
    bool WidgetPainted = true;

    void ReportIfMoved(const QCPRange& before);
    // After a replot: whether each paint buffer had an image to draw into.
    void CheckBuffers();
    void SetDrawn(bool buffersDrawn, bool widgetPainted);
};

// A chart's one-line title that never asks for more width than the chart
// has. The whole title shows while it fits; a longer one (a deep path) is
// elided in the middle with the title font's metrics, so that both its
// beginning and its end (the file name) stay readable. Each layout of the
// chart elides it anew for the width it then has, so a resize, or a picture
// of another width, shows as much of it as fits.
class TChartTitle : public QCPTextElement {
    Q_OBJECT
public:
    TChartTitle(QCustomPlot* chart, const QString& title, const QFont& font);
    // The whole title; text() is what the chart's last layout shows of it.
    const QString& FullText() const { return Full; }
    // Another whole title, shown from the chart's next layout.
    void SetFullText(const QString& title);

protected:
    void update(UpdatePhase phase) override;
    // As high as the whole title and as narrow as the margins.
    QSize minimumOuterSizeHint() const override;
    QSize maximumOuterSizeHint() const override;

private:
    QString Full;
    int LineHeight() const;
};

// A flat chart panel with a one-line title, no legend, axes that follow the
// data and a fixed height of 200 pixels until its container says otherwise.
TChartPanel* MakeChartPanel(QWidget* parent, const QString& title);
inline constexpr int kChartPanelHeight = 200;

// Memory before the chart library is asked for it. The library and Qt do not
// survive every failed allocation of their own (a graph or an item that
// failed halfway stays in its chart, and deleting the chart then crashes), so
// the charts fail with std::bad_alloc before they start, while nothing has
// changed yet:
// - a chart of `size` pixels (`pixelRatio` device pixels a pixel side),
//   made and drawn, takes at most ChartMemoryNeed: an image for each
//   buffered layer and one for the window, its parts, and the points a
//   replot draws (a few per pixel column);
// - a line or an item takes a few small allocations, well within
//   kChartPartMemory.
inline constexpr std::size_t kChartPartMemory = std::size_t{1} << 20;
std::size_t ChartMemoryNeed(QSize size, double pixelRatio = 1);
// Fails unless `charts` charts of `size` have the memory (ChartMemoryNeed).
void EnsureChartMemory(std::size_t charts, QSize size, double pixelRatio = 1);

// The title of a panel made by MakeChartPanel, whole, however much of it
// shows (TChartTitle).
QString ChartTitle(const QCustomPlot* chart);
// Gives such a panel another title (queues a replot when it changes).
void SetChartTitle(QCustomPlot* chart, const QString& title);

// Appends a line to `chart` with the points (i, values[i] * LevelScale(level)),
// in the first palette colour (red, green, yellow, blue) that no other line of
// the chart uses, and fits the axes to all lines of the chart. The line shares
// `values` read-only: it keeps them alive and never copies them.
TChartLine* AddLine(QCustomPlot* chart, TSharedVector values, std::int32_t level);
// The same with a copy of `values` (8 bytes a point), so that later changes to
// `values` do not show.
TChartLine* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level);
// The same two, with the points laid out by `layout` (for a level's values at
// their sample positions: TKeyLayout(placement, values.size())). Throws
// Failure(kRangeCheckError), adding nothing, unless layout.Count() is the
// number of values.
TChartLine* AddLine(QCustomPlot* chart, TSharedVector values, std::int32_t level, const TKeyLayout& layout);
TChartLine* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level, const TKeyLayout& layout);

// How `chart` draws its values: unscaled while the chart library can hold the
// extent of all its lines' finite values and of its threshold lines
// (TThresholdLines, with their room) on an axis (every chart of ordinary
// values), and otherwise divided by the power of ten of the largest magnitude
// (TValueScale).
TValueScale ChartValueScale(const QCustomPlot* chart);

// Gives every line of `chart` (threshold lines too) the chart's value scale,
// names it on the value axis and fits the axes to them: what adding or
// removing a line does, for a chart whose other plottables changed.
void FitChartToLines(QCustomPlot* chart);

// Removes a line from its chart and fits the axes to what remains.
void RemoveLine(QCPGraph* line);
