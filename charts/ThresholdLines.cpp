/*
 * Draws two dashed lines mirrored about zero on a QCustomPlot chart, each with a text box at its
 * right end. A rescale of the value axis gets a range wider than the lines, while the key axis is
 * told there is nothing to fit. On a replot the lines are painted first and the labels over them.
 * Painting and the public label rectangles share one box calculation and one font, so they agree.
 */
#include "charts/ThresholdLines.h"

#include <QFontMetricsF>

#include <utility>

namespace {

// Pixels between a label and its line, and between a label and the plot
// area's right edge; inside a label, around its text.
constexpr double kLabelGap = 2;
constexpr double kLabelPadding = 2;

const QColor kLineColour(Qt::darkRed);

}  // namespace

TThresholdLines::TThresholdLines(QCPAxis* keyAxis, QCPAxis* valueAxis, double drawn, const QString& upper,
                                 const QString& lower)
    : QCPAbstractPlottable(keyAxis, valueAxis), DrawnThreshold(drawn), Upper(upper), Lower(lower)
{
    setPen(QPen(kLineColour, 1, Qt::DashLine));
    setBrush(Qt::NoBrush);
    setSelectable(QCP::stNone);
}

double TThresholdLines::selectTest(const QPointF&, bool, QVariant*) const
{
    // A negative distance tells QCustomPlot that the click missed, so this plottable never
    // competes for a selection.
    return -1;
}

QCPRange TThresholdLines::getKeyRange(bool& foundRange, QCP::SignDomain) const
{
    // With foundRange false a rescale of the key axis skips this plottable and ignores the empty
    // range.
    foundRange = false;
    return QCPRange();
}

QCPRange TThresholdLines::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange&) const
{
    foundRange = true;
    // If the threshold maps to 2 on the axis, reach is 2 * 1.125 = 2.25 and the range is -2.25 to
    // 2.25. A one-signed domain, as a logarithmic axis asks for, gets the single point on its own
    // side.
    const double reach = Scale.ToPlot(DrawnThreshold) * kRoom;
    switch (inSignDomain) {
    case QCP::sdNegative:
        return QCPRange(-reach, -reach);
    case QCP::sdPositive:
        return QCPRange(reach, reach);
    case QCP::sdBoth:
        break;
    }
    return QCPRange(-reach, reach);
}

QFont TThresholdLines::LabelFont() const
{
    return mParentPlot->font();
}

QRectF TThresholdLines::LabelRect(const QFontMetricsF& metrics, const QString& text, double sign) const
{
    const QRect area = mKeyAxis->axisRect()->rect();
    const double y = mValueAxis->coordToPixel(Scale.ToPlot(sign * DrawnThreshold));
    const double otherY = mValueAxis->coordToPixel(Scale.ToPlot(-sign * DrawnThreshold));
    const QSizeF size = metrics.size(Qt::TextSingleLine, text) + QSizeF(2 * kLabelPadding, 2 * kLabelPadding);
    // Pixel y grows downwards, so the smaller y is the upper line. Comparing pixels instead of
    // signs keeps this right on a reversed axis.
    const bool outwardIsUp = y <= otherY;
    const double above = y - kLabelGap - size.height();
    const double below = y + kLabelGap;
    double top = outwardIsUp ? above : below;
    // QRect::bottom() is top + height - 1, hence the + 1. With the area's top at 10, a line at y =
    // 20 and a box 16 high, above is 20 - 2 - 16 = 2, so the box moves to 22.
    if (top < area.top() || top + size.height() > area.bottom() + 1)
        top = outwardIsUp ? below : above;
    return QRectF(area.right() - kLabelGap - size.width(), top, size.width(), size.height());
}

QRectF TThresholdLines::UpperLabelRect() const
{
    return LabelRect(QFontMetricsF(LabelFont()), Upper, 1);
}

QRectF TThresholdLines::LowerLabelRect() const
{
    return LabelRect(QFontMetricsF(LabelFont()), Lower, -1);
}

void TThresholdLines::draw(QCPPainter* painter)
{
    if (mKeyAxis.isNull() || mValueAxis.isNull())
        return;
    const QRect area = mKeyAxis->axisRect()->rect();
    applyDefaultAntialiasingHint(painter);
    painter->setPen(mPen);
    painter->setBrush(Qt::NoBrush);
    for (const double sign : {1.0, -1.0}) {
        const double y = mValueAxis->coordToPixel(Scale.ToPlot(sign * DrawnThreshold));
        painter->drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // The labels on a pale ground, readable over a dense line.
    const QFont font = LabelFont();
    const QFontMetricsF metrics(font);
    painter->setFont(font);
    for (const auto& [text, sign] : {std::pair{Upper, 1.0}, std::pair{Lower, -1.0}}) {
        const QRectF box = LabelRect(metrics, text, sign);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(255, 255, 255, 180));
        painter->drawRect(box);
        painter->setPen(kLineColour);
        painter->drawText(box, Qt::AlignCenter, text);
    }
}

void TThresholdLines::drawLegendIcon(QCPPainter*, const QRectF&) const {}
