#include "ui/ChartColumn.h"

#include <QApplication>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

// A frame in the highlight colour around the widget's edge; the mouse goes
// through it to what lies below.
class TFocusFrame : public QWidget {
public:
    explicit TFocusFrame(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void resizeEvent(QResizeEvent*) override
    {
        // Only the frame itself covers the charts, so only it is redrawn.
        setMask(QRegion(rect()).subtracted(QRegion(rect().adjusted(kWidth, kWidth, -kWidth, -kWidth))));
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), palette().color(QPalette::Highlight)); }

private:
    static constexpr int kWidth = 2;
};

}  // namespace

TChartColumn::TChartColumn(QWidget* parent) : QWidget(parent), FocusFrame(new TFocusFrame(this))
{
    setAccessibleName("Charts");
}

void TChartColumn::Insert(QWidget* chart, TAlign align)
{
    chart->setParent(this);
    chart->installEventFilter(this);
    chart->setGeometry(0, 0, width(), kChartHeight);
    Place({chart, align, kChartHeight});
    chart->show();
    Arrange();
}

TChartColumn::TPlacement TChartColumn::Take(QWidget* chart)
{
    for (auto* group : {&TopGroup, &BottomGroup}) {
        const auto found =
            std::find_if(group->begin(), group->end(), [chart](const TPlacement& p) { return p.Chart == chart; });
        if (found != group->end()) {
            const TPlacement taken = *found;
            group->erase(found);
            return taken;
        }
    }
    if (Filling == chart) {
        Filling = nullptr;
        return {chart, TAlign::alClient, chart->height()};
    }
    return {chart, TAlign::alClient, kChartHeight};
}

void TChartColumn::Place(TPlacement placement)
{
    switch (placement.Align) {
    case TAlign::alClient:
        // One filling chart at a time: an earlier one is simply hidden behind.
        Filling = placement.Chart;
        break;
    case TAlign::alTop:
        // A chart that arrives at the top edge goes first among equal edges.
        TopGroup.insert(TopGroup.begin(), placement);
        break;
    case TAlign::alBottom:
        // A new bottom chart's bottom edge lies above the ones standing there.
        BottomGroup.push_back(placement);
        break;
    }
}

void TChartColumn::SetAlign(QWidget* chart, TAlign align)
{
    const bool placed = chart == Filling || AlignOf(chart) != TAlign::alClient;
    if (placed && AlignOf(chart) == align)
        return;
    TPlacement placement = Take(chart);
    placement.Align = align;
    // The chart enters its new group at its current edge: a filling chart's top
    // edge is 0, so it becomes the first top-aligned chart.
    Place(placement);
    Arrange();
}

void TChartColumn::SetChartHeight(QWidget* chart, int height)
{
    for (auto* group : {&TopGroup, &BottomGroup})
        for (TPlacement& p : *group)
            if (p.Chart == chart)
                p.Height = height;
    Arrange();
}

void TChartColumn::SetChartTop(QWidget* chart, int top)
{
    const auto found =
        std::find_if(TopGroup.begin(), TopGroup.end(), [chart](const TPlacement& p) { return p.Chart == chart; });
    if (found == TopGroup.end())
        return;
    const TPlacement moved = *found;
    TopGroup.erase(found);
    auto before = TopGroup.begin();
    while (before != TopGroup.end() && before->Chart->y() < top)
        ++before;
    TopGroup.insert(before, moved);
    Arrange();
}

TAlign TChartColumn::AlignOf(QWidget* chart) const
{
    for (const auto* group : {&TopGroup, &BottomGroup})
        for (const TPlacement& p : *group)
            if (p.Chart == chart)
                return p.Align;
    return TAlign::alClient;
}

QWidget* TChartColumn::ChartAt(const QPoint& globalPos) const
{
    // What is on top there, traced up to the column's child that holds it.
    for (QWidget* widget = QApplication::widgetAt(globalPos); widget != nullptr; widget = widget->parentWidget())
        if (widget->parentWidget() == this)
            return widget;
    return nullptr;
}

void TChartColumn::Arrange()
{
    // A column without charts has nothing for the keys to move. Tab reaches
    // it; a click on a chart leaves the focus where it was, so a value typed
    // into a control stays as typed until the user leaves that control.
    const bool holdsCharts = Filling != nullptr || !TopGroup.empty() || !BottomGroup.empty();
    setFocusPolicy(holdsCharts ? Qt::TabFocus : Qt::NoFocus);
    int columnHeight = 0;
    for (const auto* group : {&TopGroup, &BottomGroup})
        for (const TPlacement& p : *group)
            columnHeight += p.Height;
    if (columnHeight != AlignedHeight) {
        AlignedHeight = columnHeight;
        emit ColumnHeightChanged();  // the box may resize the column before we go on
    }

    int top = 0;
    for (const TPlacement& p : TopGroup) {
        p.Chart->setGeometry(0, top, width(), p.Height);
        top += p.Height;
    }
    int bottom = height();
    for (const TPlacement& p : BottomGroup) {
        bottom -= p.Height;
        p.Chart->setGeometry(0, bottom, width(), p.Height);
    }
    if (Filling != nullptr)
        Filling->setGeometry(0, top, width(), std::max(0, bottom - top));
    PlaceFocusFrame();
}

QRect TChartColumn::VisiblePart() const
{
    // The column scrolls inside its box: the part in view is the box's.
    return parentWidget() != nullptr ? QRect(mapFrom(parentWidget(), QPoint(0, 0)), parentWidget()->size()) & rect()
                                     : rect();
}

void TChartColumn::PlaceFocusFrame()
{
    if (!hasFocus()) {
        FocusFrame->hide();
        return;
    }
    FocusFrame->setGeometry(VisiblePart());
    FocusFrame->raise();
    FocusFrame->show();
}

QVariant TChartColumn::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return VisiblePart();
    return QWidget::inputMethodQuery(query);
}

void TChartColumn::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    PlaceFocusFrame();
}

void TChartColumn::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    PlaceFocusFrame();
}

void TChartColumn::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    PlaceFocusFrame();
}

void TChartColumn::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Arrange();
}

bool TChartColumn::eventFilter(QObject* watched, QEvent* event)
{
    // The wheel over a chart zooms the chart; with Shift held it scrolls the
    // column instead, as a plain wheel would.
    if (event->type() == QEvent::Wheel && watched->parent() == this && parentWidget() != nullptr) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers().testFlag(Qt::ShiftModifier)) {
            QWheelEvent plain(wheel->position(), wheel->globalPosition(), wheel->pixelDelta(), wheel->angleDelta(),
                              wheel->buttons(), wheel->modifiers() & ~Qt::ShiftModifier, wheel->phase(),
                              wheel->inverted(), wheel->source());
            QCoreApplication::sendEvent(parentWidget(), &plain);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TChartColumn::childEvent(QChildEvent* event)
{
    if (event->type() == QEvent::ChildRemoved) {
        // Compare the pointer only: the child may be half destroyed by now.
        QObject* gone = event->child();
        for (auto* group : {&TopGroup, &BottomGroup})
            std::erase_if(*group, [gone](const TPlacement& p) { return p.Chart == gone; });
        if (Filling == gone)
            Filling = nullptr;
        Arrange();
    }
    QWidget::childEvent(event);
}

TChartBox::TChartBox(QWidget* parent) : QScrollArea(parent), ChartColumn(new TChartColumn)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(ChartColumn);
    connect(ChartColumn, &TChartColumn::ColumnHeightChanged, this, &TChartBox::FitColumn);
}

void TChartBox::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    FitColumn();
}

void TChartBox::FitColumn()
{
    // Decide the scroll bar from the whole area inside the frame, then size the
    // column to the view that is left; a policy change lays the view out at once.
    const int needed = ChartColumn->ColumnHeight();
    const bool scrolls = needed > contentsRect().height();
    setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    const QSize view = viewport()->size();
    ChartColumn->resize(view.width(), std::max(needed, view.height()));
}

TChartMenuKeys::TChartMenuKeys(QWidget* window) : QObject(window), Window(window)
{
    // Every key of the window, before the focused widget sees it.
    QCoreApplication::instance()->installEventFilter(this);
}

bool TChartMenuKeys::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    // A popup menu is a window of its own, so keys in the open menu pass.
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != Window)
        return QObject::eventFilter(watched, event);
    bool wanted = false;
    if (type == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        wanted = key->key() == Qt::Key_Menu || (key->key() == Qt::Key_F10 && key->modifiers() == Qt::ShiftModifier);
    } else {
        wanted = static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard;
    }
    if (!wanted)
        return QObject::eventFilter(watched, event);
    emit Pressed();
    return true;
}
