#include "charts/ChartLine.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The key axis as the plain graph's sampling reads it.
class TAxisPixels : public TKeyAxisPixels {
public:
    explicit TAxisPixels(const QCPAxis* axis) : Axis(axis) {}
    double ToPixel(double key) const override { return Axis->coordToPixel(key); }
    double ToKey(double pixel) const override { return Axis->pixelToCoord(pixel); }
    int Orientation() const override { return Axis->pixelOrientation(); }
    bool VariableStep() const override { return Axis->scaleType() == QCPAxis::stLogarithmic; }

private:
    const QCPAxis* Axis;
};

}  // namespace

// The graph joins its plot as soon as its base is made, and a plot keeps a
// graph whose construction failed, to delete it again with the plot. So
// everything that can fail (a layout that does not fit the values, memory for
// the block extremes) is done before the base, on the way to the constructor
// that takes the points made.
TChartLine::TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, TSharedVector values, double factor)
    : TChartLine(keyAxis, valueAxis, TLinePoints(std::move(values), factor))
{
}

TChartLine::TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, TSharedVector values, double factor,
                       const TKeyLayout& layout)
    : TChartLine(keyAxis, valueAxis, TLinePoints(std::move(values), factor, layout))
{
}

TChartLine::TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, TLinePoints&& points)
    : QCPGraph(keyAxis, valueAxis), Line(std::move(points))
{
    setSelectable(QCP::stNone);
}

int TChartLine::dataCount() const
{
    return static_cast<int>(Line.Count());
}

double TChartLine::dataMainKey(int index) const
{
    return Line.Key(static_cast<std::size_t>(index));
}

double TChartLine::dataSortKey(int index) const
{
    return dataMainKey(index);
}

double TChartLine::dataMainValue(int index) const
{
    return Line.Value(static_cast<std::size_t>(index));
}

QCPRange TChartLine::dataValueRange(int index) const
{
    const double value = dataMainValue(index);
    return QCPRange(value, value);
}

QPointF TChartLine::dataPixelPosition(int index) const
{
    return coordsToPixels(dataMainKey(index), Scale.ToPlot(dataMainValue(index)));
}

QCPDataSelection TChartLine::selectTestRect(const QRectF&, bool) const
{
    return QCPDataSelection();
}

int TChartLine::findBegin(double sortKey, bool expandedRange) const
{
    return static_cast<int>(Line.FindBegin(sortKey, expandedRange));
}

int TChartLine::findEnd(double sortKey, bool expandedRange) const
{
    return static_cast<int>(Line.FindEnd(sortKey, expandedRange));
}

double TChartLine::selectTest(const QPointF&, bool, QVariant*) const
{
    return -1;
}

QCPRange TChartLine::getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain) const
{
    // The keys ascend, so those of one sign are a stretch of drawn points.
    std::size_t begin = 0;
    std::size_t end = Line.Count();
    if (inSignDomain == QCP::sdPositive)
        begin = Line.FindEnd(0, false);
    else if (inSignDomain == QCP::sdNegative)
        end = Line.FindBegin(0, false);
    foundRange = begin < end;
    return foundRange ? QCPRange(Line.Key(begin), Line.Key(end - 1)) : QCPRange();
}

QCPRange TChartLine::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const
{
    // As for the plain graph: the empty range means every key, and the bounds
    // of a key range count as inside it.
    foundRange = false;
    std::size_t begin = 0;
    std::size_t end = Line.Count();
    if (inKeyRange != QCPRange()) {
        begin = Line.FindBegin(inKeyRange.lower, false);
        end = Line.FindEnd(inKeyRange.upper, false);
    }
    if (begin >= end)
        return QCPRange();
    if (inSignDomain == QCP::sdBoth) {
        // A stretch of values none of which is finite has no range.
        const auto [low, high] = Line.Extremes(begin, end - 1);
        foundRange = low <= high;
        return foundRange ? QCPRange(Scale.ToPlot(low), Scale.ToPlot(high)) : QCPRange();
    }
    // One sign only (logarithmic value axes): read every point.
    bool haveRange = false;
    double low = 0;
    double high = 0;
    for (std::size_t i = begin; i < end; ++i) {
        const double value = Line.Value(i);
        if (!std::isfinite(value) || (inSignDomain == QCP::sdNegative ? !(value < 0) : !(value > 0)))
            continue;
        low = haveRange ? std::min(low, value) : value;
        high = haveRange ? std::max(high, value) : value;
        haveRange = true;
    }
    foundRange = haveRange;
    return haveRange ? QCPRange(Scale.ToPlot(low), Scale.ToPlot(high)) : QCPRange();
}

QVector<QPointF> TChartLine::PixelLine() const
{
    const QCPAxis* keyAxis = mKeyAxis.data();
    if (keyAxis == nullptr || mValueAxis.isNull() || mLineStyle == lsNone)
        return {};
    // The points in view and one more on each side, so the line runs on to
    // the chart's edges.
    const std::size_t begin = Line.FindBegin(keyAxis->range().lower, true);
    const std::size_t end = Line.FindEnd(keyAxis->range().upper, true);
    if (begin >= end)
        return {};
    std::vector<TLinePoint> points;
    if (mAdaptiveSampling) {
        Line.Sample(begin, end, TAxisPixels(keyAxis), points);
    } else {
        points.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            points.push_back({Line.Key(i), Line.Value(i)});
    }
    QVector<QCPGraphData> lineData;
    lineData.reserve(static_cast<qsizetype>(points.size()));
    for (const TLinePoint& point : points)
        lineData.append(QCPGraphData(point.Key, Scale.ToPlot(point.Value)));
    // Pixels ascending along the key axis, as the graph's routines expect.
    if (keyAxis->rangeReversed() != (keyAxis->orientation() == Qt::Vertical))
        std::reverse(lineData.begin(), lineData.end());
    switch (mLineStyle) {
    case lsNone:
        return {};
    case lsLine:
        return dataToLines(lineData);
    case lsStepLeft:
        return dataToStepLeftLines(lineData);
    case lsStepRight:
        return dataToStepRightLines(lineData);
    case lsStepCenter:
        return dataToStepCenterLines(lineData);
    case lsImpulse:
        return dataToImpulseLines(lineData);
    }
    return {};
}

bool TChartLine::MarksPoints() const
{
    const QCPAxis* keyAxis = mKeyAxis.data();
    if (keyAxis == nullptr || mValueAxis.isNull())
        return false;
    const QRect plot = keyAxis->axisRect()->rect();
    const int extent = keyAxis->orientation() == Qt::Horizontal ? plot.width() : plot.height();
    return MarksEachPoint(Line.CountInKeys(keyAxis->range().lower, keyAxis->range().upper), extent);
}

QVector<QPointF> TChartLine::PixelMarks() const
{
    if (!MarksPoints())
        return {};
    // Sparse, so every point in view is marked, and the one just outside on
    // each side for the part of its mark that reaches in.
    const QCPRange keys = mKeyAxis->range();
    const std::size_t end = Line.FindEnd(keys.upper, true);
    QVector<QPointF> marks;
    for (std::size_t j = Line.FindBegin(keys.lower, true); j < end; ++j)
        if (std::isfinite(Line.Value(j)))
            marks.append(coordsToPixels(Line.Key(j), Scale.ToPlot(Line.Value(j))));
    return marks;
}

QCPScatterStyle TChartLine::MarkStyle(const QPen& pen)
{
    return QCPScatterStyle(QCPScatterStyle::ssDisc, pen.color(), 5);
}

QPen TChartLine::DrawnPen() const
{
    if (!Background)
        return mPen;
    QPen pale = mPen;
    const QColor colour = mPen.color();
    const auto paler = [](int channel) { return 255 - (255 - channel) / 3; };
    pale.setColor(QColor(paler(colour.red()), paler(colour.green()), paler(colour.blue()), colour.alpha()));
    return pale;
}

void TChartLine::draw(QCPPainter* painter)
{
    const bool drawable = !mKeyAxis.isNull() && !mValueAxis.isNull() && mKeyAxis->range().size() > 0 &&
                          Line.Count() != 0 && mLineStyle != lsNone;
    const QPen pen = DrawnPen();
    const QVector<QPointF> marks = drawable ? PixelMarks() : QVector<QPointF>();
    mScatterStyle = marks.isEmpty() ? QCPScatterStyle() : MarkStyle(pen);
    if (!drawable)
        return;
    const QVector<QPointF> lines = PixelLine();
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    if (mLineStyle == lsImpulse)
        drawImpulsePlot(painter, lines);
    else
        drawLinePlot(painter, lines);
    if (!marks.isEmpty())
        drawScatterPlot(painter, marks, mScatterStyle);
}
