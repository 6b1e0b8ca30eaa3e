/*
 * Builds titled line charts and tells listeners when the user, rather than code, has moved a
 * chart's view. The event handlers let the plot act first and then compare ranges; the free
 * functions add and remove lines, refitting the axes and queueing a redraw each time.
 */
#include "ChartPanels.h"

#include <array>
#include <cmath>

TChartPanel::TChartPanel(QWidget* parent) : QCustomPlot(parent)
{
    // Only the time axis moves; the value axis follows the points in view.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    // Millions of points: skip antialiasing while the view is being dragged.
    setNoAntialiasingOnDrag(true);
}

// A range set by code outside the two handlers below passes unreported, so a listener may set this
// chart's range without being called back for it.
void TChartPanel::ReportIfMoved(const QCPRange& before)
{
    if (xAxis->range() != before)
        emit ViewMovedByUser(this);
}

void TChartPanel::wheelEvent(QWheelEvent* event)
{
    const QCPRange before = xAxis->range();
    QCustomPlot::wheelEvent(event);
    ReportIfMoved(before);
}

void TChartPanel::mouseMoveEvent(QMouseEvent* event)
{
    const QCPRange before = xAxis->range();
    QCustomPlot::mouseMoveEvent(event);
    ReportIfMoved(before);
}

void TChartPanel::mouseDoubleClickEvent(QMouseEvent* event)
{
    QCustomPlot::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit FullViewRequested(this);
}

double LevelScale(std::int32_t level)
{
    if (level <= 0)
        return 1.0;
    // 0.7071067811865476 is the double nearest to 1/sqrt(2); ldexp is exact.
    constexpr double kHalfSqrt2 = 0.70710678118654752440;
    // Integer division drops the odd half step, which the constant puts back: level 3 gives 0.7071
    // * 2^-1, about 0.3536.
    return level % 2 == 0 ? std::ldexp(1.0, -(level / 2)) : std::ldexp(kHalfSqrt2, -(level / 2));
}

TChartPanel* MakeChartPanel(QWidget* parent, const QString& title)
{
    auto* chart = new TChartPanel(parent);
    chart->resize(chart->width(), 200);
    chart->legend->setVisible(false);
    // Pushes the plot area down to row 1, freeing cell (0, 0), where ChartTitle looks for the
    // title.
    chart->plotLayout()->insertRow(0);
    auto* titleElement = new QCPTextElement(chart, title, QFont(chart->font().family(), chart->font().pointSize(), QFont::Bold));
    chart->plotLayout()->addElement(0, 0, titleElement);
    return chart;
}

QString ChartTitle(const QCustomPlot* chart)
{
    auto* title = qobject_cast<QCPTextElement*>(chart->plotLayout()->element(0, 0));
    return title != nullptr ? title->text() : QString();
}

TChartLine* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level)
{
    static const std::array<QColor, 4> palette{QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0),
                                               QColor(0, 0, 255)};
    // Once all four colours are taken, a further line is blue again.
    QColor colour = palette.back();
    for (const QColor& candidate : palette) {
        bool used = false;
        for (int i = 0; i < chart->graphCount(); ++i)
            used = used || chart->graph(i)->pen().color() == candidate;
        if (!used) {
            colour = candidate;
            break;
        }
    }

    // The constructor registers the line with the chart, so there is no addGraph call.
    auto* line = new TChartLine(chart->xAxis, chart->yAxis, values, LevelScale(level));
    line->setPen(QPen(colour, 1));
    line->setAdaptiveSampling(true);
    chart->rescaleAxes();
    chart->replot(QCustomPlot::rpQueuedReplot);
    return line;
}

void RemoveLine(QCPGraph* line)
{
    // Fetched first, since removeGraph deletes the line.
    QCustomPlot* chart = line->parentPlot();
    chart->removeGraph(line);
    chart->rescaleAxes();
    chart->replot(QCustomPlot::rpQueuedReplot);
}
