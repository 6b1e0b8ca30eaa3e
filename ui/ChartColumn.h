#pragma once

// The widget inside the chart scroll box. It arranges its charts in one column
// the way aligned panels stack: at most one chart fills the space that the
// others leave; top-aligned charts hang from the top edge in the order of their
// top edges; bottom-aligned charts stand on the bottom edge, each new one above
// those already there. The column is as high as the larger of the visible
// height and the sum of the aligned charts' heights, so a tall view keeps an
// empty band between the two groups and a short one scrolls over them all.
// It never asks for more width than it is given.
//
// Charts are the column's children; a chart that is deleted leaves the column
// by itself. The wheel with Shift held over a chart scrolls the column.
//
// While it holds a chart the column takes the keyboard focus, from Tab or a
// click on any chart (the charts themselves take none), for the keys that
// move the charts' view; a frame around its visible part shows the focus.

#include <QScrollArea>
#include <QWidget>

#include <vector>

enum class TAlign { alClient, alTop, alBottom };

class TChartColumn : public QWidget {
    Q_OBJECT
public:
    explicit TChartColumn(QWidget* parent = nullptr);

    // Makes `chart` a child of the column with the given alignment and its own
    // height of 200, its top edge at 0; the column is laid out again.
    void Insert(QWidget* chart, TAlign align);
    // A chart that was filling keeps the height it had while filling.
    void SetAlign(QWidget* chart, TAlign align);
    void SetChartHeight(QWidget* chart, int height);
    // Moves a top-aligned chart to the given top edge: it goes first among the
    // charts whose top edges are equal to or below it.
    void SetChartTop(QWidget* chart, int top);

    TAlign AlignOf(QWidget* chart) const;
    // The chart whose visible part lies under `globalPos` on screen, or null:
    // none there, or another window or widget covers it.
    QWidget* ChartAt(const QPoint& globalPos) const;
    // The sum of the aligned charts' heights: the least height of the column.
    int ColumnHeight() const { return AlignedHeight; }

    static constexpr int kChartHeight = 200;

signals:
    void ColumnHeightChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void childEvent(QChildEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // The spot the focus is at, which the box brings into view when the focus
    // comes or goes: the part already in view, so the column stays put.
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

private:
    struct TPlacement {
        QWidget* Chart;
        TAlign Align;
        int Height;
    };
    std::vector<TPlacement> TopGroup;     // top to bottom
    std::vector<TPlacement> BottomGroup;  // bottom to top
    QWidget* Filling = nullptr;
    int AlignedHeight = 0;
    QWidget* FocusFrame;

    // The part of the column in its box's view.
    QRect VisiblePart() const;
    // The frame over the visible part of the column, above every chart.
    void PlaceFocusFrame();

    TPlacement Take(QWidget* chart);
    void Place(TPlacement placement);
    void Arrange();
};

// The scroll box around a chart column. It sizes the column itself, at once,
// whenever the box or the column's least height changes: as wide as the view
// (less the vertical scroll bar while one is needed) and as high as the larger
// of the view and the column's least height. It never scrolls horizontally.
class TChartBox : public QScrollArea {
    Q_OBJECT
public:
    explicit TChartBox(QWidget* parent = nullptr);
    TChartColumn* Column() const { return ChartColumn; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    TChartColumn* ChartColumn;
    void FitColumn();
};

// The keyboard's way to the charts' context menu. The Menu key and Shift+F10
// pressed in `window`, whichever of its widgets has the focus, emit Pressed
// and go no further: a spin edit's own text menu gives way to the charts'.
// So does the context-menu request that a window system makes of the Menu
// key itself (a keyboard QContextMenuEvent). Keys in other windows, dialogs
// and open menus included, are left alone.
class TChartMenuKeys : public QObject {
    Q_OBJECT
public:
    explicit TChartMenuKeys(QWidget* window);

signals:
    void Pressed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Window;
};
