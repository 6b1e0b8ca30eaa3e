#include "charts/ChartPanels.h"

#include <QContextMenuEvent>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <utility>

#include "common/MemoryHeadroom.h"

#include "charts/ThresholdLines.h"

TChartPanel::TChartPanel(QWidget* parent) : QCustomPlot(parent)
{
    // Only the time axis moves; the value axis follows the points in view.
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    axisRect()->setRangeDrag(Qt::Horizontal);
    axisRect()->setRangeZoom(Qt::Horizontal);
    axisRect()->setRangeZoomFactor(kZoomStep);
    // Millions of points: skip antialiasing while the view is being dragged.
    setNoAntialiasingOnDrag(true);
    connect(this, &QCustomPlot::afterReplot, this, &TChartPanel::CheckBuffers);
}

void TChartPanel::CheckBuffers()
{
    bool drawn = true;
    for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : std::as_const(mPaintBuffers)) {
        const std::unique_ptr<QCPPainter> painter(buffer->startPainting());
        const bool painted = painter != nullptr && painter->isActive();
        if (painted)
            painter->end();
        buffer->donePainting();
        if (!painted) {
            drawn = false;
            // The next replot sizes it anew, and so makes its image again.
            buffer->setSize(QSize());
        }
    }
    SetDrawn(drawn, WidgetPainted);
}

void TChartPanel::paintEvent(QPaintEvent* event)
{
    bool painted = false;
    {
        // The window's own image may have found no memory either.
        QPainter probe(this);
        painted = probe.isActive();
    }
    QCustomPlot::paintEvent(event);
    SetDrawn(BuffersDrawn, painted);
}

void TChartPanel::SetDrawn(bool buffersDrawn, bool widgetPainted)
{
    const bool before = Drawn();
    BuffersDrawn = buffersDrawn;
    WidgetPainted = widgetPainted;
    if (Drawn() != before)
        emit DrawnChanged(this, Drawn());
}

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

void TChartPanel::resizeEvent(QResizeEvent* event)
{
    // A chart is made, placed, resized as the column fills and given its
    // lines within one handler, and a chart that moves is resized more than
    // once. Each immediate replot would draw all of its lines, and would
    // also clear the queued mark, so that the next queued request adds a
    // second replot after the handler. With one queued, the size alone is
    // taken now and the chart is drawn once, when the event loop runs.
    if (mReplotQueued) {
        setViewport(rect());
        return;
    }
    QCustomPlot::resizeEvent(event);
}

void TChartPanel::contextMenuEvent(QContextMenuEvent* event)
{
    emit ContextMenuWanted(this, event->globalPos());
    event->accept();
}

TChartTitle::TChartTitle(QCustomPlot* chart, const QString& title, const QFont& font)
    : QCPTextElement(chart, title, font), Full(title)
{
}

void TChartTitle::update(UpdatePhase phase)
{
    QCPTextElement::update(phase);
    // The layout has just given the title its rectangle.
    if (phase == upLayout)
        mText = QFontMetrics(mFont).elidedText(Full, Qt::ElideMiddle, mRect.width());
}

int TChartTitle::LineHeight() const
{
    return QFontMetrics(mFont).boundingRect(0, 0, 0, 0, Qt::TextDontClip, Full).height();
}

void TChartTitle::SetFullText(const QString& title)
{
    Full = title;
    mText = title;
}

QSize TChartTitle::minimumOuterSizeHint() const
{
    return QSize(mMargins.left() + mMargins.right(), LineHeight() + mMargins.top() + mMargins.bottom());
}

QSize TChartTitle::maximumOuterSizeHint() const
{
    return QSize(QWIDGETSIZE_MAX, LineHeight() + mMargins.top() + mMargins.bottom());
}

std::size_t ChartMemoryNeed(QSize size, double pixelRatio)
{
    // Three buffered layers (the plot, the overlay, the read-out's cursor)
    // and the window's image, 4 bytes a device pixel each.
    constexpr double kImageBytesPerPixel = 4 * 4;
    const double ratio = std::max(pixelRatio, 1.0);
    const double pixels = std::max(size.width(), 1) * ratio * std::max(size.height(), 1) * ratio;
    return static_cast<std::size_t>(kImageBytesPerPixel * pixels) + kChartPartMemory;
}

void EnsureChartMemory(std::size_t charts, QSize size, double pixelRatio)
{
    EnsureHeadroom(charts * ChartMemoryNeed(size, pixelRatio));
}

TChartPanel* MakeChartPanel(QWidget* parent, const QString& title)
{
    auto* chart = new TChartPanel(parent);
    chart->resize(chart->width(), kChartPanelHeight);
    chart->legend->setVisible(false);
    chart->plotLayout()->insertRow(0);
    auto* titleElement =
        new TChartTitle(chart, title, QFont(chart->font().family(), chart->font().pointSize(), QFont::Bold));
    chart->plotLayout()->addElement(0, 0, titleElement);
    return chart;
}

QString ChartTitle(const QCustomPlot* chart)
{
    auto* title = qobject_cast<TChartTitle*>(chart->plotLayout()->element(0, 0));
    return title != nullptr ? title->FullText() : QString();
}

void SetChartTitle(QCustomPlot* chart, const QString& title)
{
    auto* element = qobject_cast<TChartTitle*>(chart->plotLayout()->element(0, 0));
    if (element == nullptr || element->FullText() == title)
        return;
    element->SetFullText(title);
    chart->replot(QCustomPlot::rpQueuedReplot);
}

TValueScale ChartValueScale(const QCustomPlot* chart)
{
    bool found = false;
    double low = 0;
    double high = 0;
    const auto take = [&](double least, double greatest) {
        low = found ? std::min(low, least) : least;
        high = found ? std::max(high, greatest) : greatest;
        found = true;
    };
    for (int i = 0; i < chart->plottableCount(); ++i) {
        // The library offers no const access to its plottables; nothing is changed.
        const QCPAbstractPlottable* plottable = const_cast<QCustomPlot*>(chart)->plottable(i);
        if (const auto* line = qobject_cast<const TChartLine*>(plottable)) {
            if (line->Points().Count() == 0)
                continue;
            const auto [lineLow, lineHigh] = line->Points().Extremes(0, line->Points().Count() - 1);
            if (lineLow <= lineHigh)
                take(lineLow, lineHigh);
        } else if (const auto* marks = qobject_cast<const TThresholdLines*>(plottable)) {
            const double reach = marks->Drawn() * TThresholdLines::kRoom;
            take(-reach, reach);
        }
    }
    // A constant line is centred on the axis's current width, which the
    // library accepts up to about half its limit.
    if (!found || QCPRange::validRange(low, high) || (low == high && std::abs(low) < QCPRange::maxRange / 2))
        return TValueScale();
    return TValueScale::ForMagnitude(std::max(std::abs(low), std::abs(high)));
}

void FitChartToLines(QCustomPlot* chart)
{
    const TValueScale scale = ChartValueScale(chart);
    for (int i = 0; i < chart->plottableCount(); ++i) {
        if (auto* line = qobject_cast<TChartLine*>(chart->plottable(i)))
            line->SetValueScale(scale);
        else if (auto* marks = qobject_cast<TThresholdLines*>(chart->plottable(i)))
            marks->SetValueScale(scale);
    }
    chart->yAxis->setLabel(QString::fromStdString(scale.AxisText()));
    chart->rescaleAxes();
    chart->replot(QCustomPlot::rpQueuedReplot);
}

TChartLine* AddLine(QCustomPlot* chart, TSharedVector values, std::int32_t level)
{
    const std::size_t count = values ? values->size() : 0;
    return AddLine(chart, std::move(values), level, TKeyLayout::Indices(count));
}

TChartLine* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level)
{
    return AddLine(chart, SharedCopy(values), level);
}

TChartLine* AddLine(QCustomPlot* chart, const TVector& values, std::int32_t level, const TKeyLayout& layout)
{
    return AddLine(chart, SharedCopy(values), level, layout);
}

TChartLine* AddLine(QCustomPlot* chart, TSharedVector values, std::int32_t level, const TKeyLayout& layout)
{
    static const std::array<QColor, 4> palette{QColor(255, 0, 0), QColor(0, 128, 0), QColor(255, 255, 0),
                                               QColor(0, 0, 255)};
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

    EnsureHeadroom(kChartPartMemory);
    auto* line = new TChartLine(chart->xAxis, chart->yAxis, std::move(values), LevelScale(level), layout);
    line->setPen(QPen(colour, 1));
    line->setAdaptiveSampling(true);
    FitChartToLines(chart);
    return line;
}

void RemoveLine(QCPGraph* line)
{
    QCustomPlot* chart = line->parentPlot();
    chart->removeGraph(line);
    FitChartToLines(chart);
}
