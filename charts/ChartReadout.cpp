#include "charts/ChartReadout.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>

#include "charts/ChartPanels.h"
#include "common/MemoryHeadroom.h"

namespace {

const char* const kCursorLayer = "cursor";

// Pixels between the cursor and its label, and between the label and the
// plot area's edges.
constexpr int kLabelGap = 6;

// The sample that a signal position stands for: the nearest one, with
// positions past either end taken as the end.
std::size_t SampleAt(double position, double signalLength)
{
    if (!(signalLength >= 1) || !(position > 0))
        return 0;
    return static_cast<std::size_t>(std::min(std::round(position), signalLength - 1));
}

}  // namespace

TChartReadout::TChartReadout(QObject* parent) : QObject(parent) {}

TChartReadout::TMember* TChartReadout::Find(const QObject* chart)
{
    const auto found =
        std::find_if(Members.begin(), Members.end(), [chart](const TMember& m) { return m.Chart == chart; });
    return found != Members.end() ? &*found : nullptr;
}

const TChartReadout::TMember* TChartReadout::Find(const QObject* chart) const
{
    return const_cast<TChartReadout*>(this)->Find(chart);
}

void TChartReadout::Join(TChartPanel* chart, const TChartKeys& keys, std::size_t count, TLabelText text)
{
    if (TMember* member = Find(chart)) {
        member->Keys = keys;
        member->Count = count;
        member->Text = std::move(text);
        member->Cursor->setVisible(false);
        member->Label->setVisible(false);
        return;
    }
    EnsureHeadroom(kChartPartMemory);
    // Above every layer the chart draws on, buffered on its own.
    QCPLayer* top = chart->layer(chart->layerCount() - 1);
    chart->addLayer(kCursorLayer, top, QCustomPlot::limAbove);
    QCPLayer* layer = chart->layer(kCursorLayer);
    layer->setMode(QCPLayer::lmBuffered);

    auto* cursor = new QCPItemStraightLine(chart);
    cursor->setLayer(layer);
    cursor->setSelectable(false);
    cursor->setPen(QPen(QColor(70, 70, 70), 0, Qt::SolidLine));
    cursor->point1->setTypeX(QCPItemPosition::ptPlotCoords);
    cursor->point1->setTypeY(QCPItemPosition::ptAxisRectRatio);
    cursor->point2->setTypeX(QCPItemPosition::ptPlotCoords);
    cursor->point2->setTypeY(QCPItemPosition::ptAxisRectRatio);
    cursor->setVisible(false);

    auto* label = new QCPItemText(chart);
    label->setLayer(layer);
    label->setSelectable(false);
    label->setClipToAxisRect(true);
    label->position->setType(QCPItemPosition::ptAbsolute);
    label->setTextAlignment(Qt::AlignLeft);
    label->setPadding(QMargins(3, 1, 3, 1));
    label->setPen(QPen(QColor(160, 160, 160)));
    label->setBrush(QBrush(QColor(255, 255, 255, 230)));
    QFont font = chart->font();
    font.setPointSizeF(std::max(6.0, font.pointSizeF() - 0.5));
    label->setFont(font);
    label->setVisible(false);

    Members.push_back({chart, keys, count, std::move(text), layer, cursor, label});
    chart->setMouseTracking(true);
    chart->installEventFilter(this);
    // Compare the pointer only: the chart is half destroyed by then.
    connect(chart, &QObject::destroyed, this, &TChartReadout::Leave);
}

void TChartReadout::Leave(QObject* chart)
{
    std::erase_if(Members, [chart](const TMember& m) { return static_cast<QObject*>(m.Chart) == chart; });
    if (Members.empty())
        CursorSample.reset();
}

bool TChartReadout::eventFilter(QObject* watched, QEvent* event)
{
    // A chart being destroyed under the pointer is sent a Leave once its
    // chart part is gone (it is only a QWidget by then): nothing of it to hide.
    if (qobject_cast<TChartPanel*>(watched) == nullptr)
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::MouseMove) {
        if (TMember* member = Find(watched))
            PointAt(member->Chart, static_cast<QMouseEvent*>(event)->position().x());
    } else if ((event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonDblClick) && CursorSample &&
               Find(watched) != nullptr) {
        // A zoom or the full view moves the samples under a pointer that
        // stays where it is: once the chart has handled the event, the cursor
        // and the label go to the sample now under it, as a move would take
        // them. The wheel with Shift scrolls the column instead, and the
        // pointer's next move says where it is.
        const bool scrolls =
            event->type() == QEvent::Wheel && (static_cast<QWheelEvent*>(event)->modifiers() & Qt::ShiftModifier);
        if (!scrolls) {
            auto* chart = static_cast<TChartPanel*>(watched);
            const double x = static_cast<QSinglePointEvent*>(event)->position().x();
            QTimer::singleShot(0, chart, [this, chart, x] {
                if (CursorSample && Find(chart) != nullptr)
                    PointAt(chart, x);
            });
        }
    } else if (event->type() == QEvent::Leave && Find(watched) != nullptr) {
        Hide();
    }
    return QObject::eventFilter(watched, event);
}

void TChartReadout::PointAt(TChartPanel* chart, double x)
{
    const TMember* pointed = Find(chart);
    if (pointed == nullptr)
        return;
    const TChartKeys& keys = pointed->Keys;
    const double signalLength = keys.Placement().SignalLength();
    double position = keys.PositionAt(chart->xAxis->pixelToCoord(x));
    // A level chart's keys run on past the signal's end where its last
    // coefficients describe the first samples again.
    if (keys.Placement().Level() > 0 && keys.Placement().Wraps() && signalLength > 0 && std::isfinite(position)) {
        position = std::fmod(position, signalLength);
        if (position < 0)
            position += signalLength;
    }
    const std::size_t sample = SampleAt(position, signalLength);
    CursorSample = sample;
    // Where levels do not wrap, their edge coefficients lie outside the
    // signal: the cursor follows the pointer there, on every chart alike.
    const bool overhangs =
        std::any_of(Members.begin(), Members.end(), [](const TMember& m) { return !m.Keys.Placement().Wraps(); });
    const double at = overhangs && std::isfinite(position) ? std::round(position) : static_cast<double>(sample);
    for (TMember& member : Members)
        Show(member, sample, at, member.Chart == chart);
}

void TChartReadout::Show(TMember& member, std::size_t sample, double position, bool withLabel)
{
    const double key = position != static_cast<double>(sample)
                           ? member.Keys.KeyAt(position)
                           : member.Keys.CursorKey(static_cast<double>(sample), member.Count);
    member.Cursor->point1->setCoords(key, 0);
    member.Cursor->point2->setCoords(key, 1);
    member.Cursor->setVisible(true);
    member.Label->setVisible(withLabel);
    if (withLabel) {
        const QString text = member.Text ? member.Text(sample, position) : QString();
        member.Label->setText(text);
        // Beside the cursor, on whichever side keeps it inside the plot area.
        const QRect area = member.Chart->axisRect()->rect();
        const QMargins padding = member.Label->padding();
        const QSize size = QFontMetrics(member.Label->font()).boundingRect(QRect(), Qt::AlignLeft, text).size() +
                           QSize(padding.left() + padding.right() + 2, padding.top() + padding.bottom() + 2);
        const double cursorX = member.Chart->xAxis->coordToPixel(key);
        double left = cursorX + kLabelGap;
        if (left + size.width() > area.right() - 1)
            left = cursorX - kLabelGap - size.width();
        left = std::clamp(left, static_cast<double>(area.left() + 1),
                          std::max<double>(area.left() + 1, area.right() - 1 - size.width()));
        member.Label->setPositionAlignment(Qt::AlignLeft | Qt::AlignTop);
        member.Label->position->setCoords(left, area.top() + kLabelGap / 2);
    }
    member.Layer->replot();
}

void TChartReadout::Hide()
{
    CursorSample.reset();
    for (TMember& member : Members) {
        if (!member.Cursor->visible() && !member.Label->visible())
            continue;
        member.Cursor->setVisible(false);
        member.Label->setVisible(false);
        member.Layer->replot();
    }
}

QString TChartReadout::LabelText(const TChartPanel* chart) const
{
    const TMember* member = Find(chart);
    return member != nullptr && member->Label->visible() ? member->Label->text() : QString();
}

std::optional<double> TChartReadout::CursorKey(const TChartPanel* chart) const
{
    const TMember* member = Find(chart);
    if (member == nullptr || !member->Cursor->visible())
        return std::nullopt;
    return member->Cursor->point1->key();
}
