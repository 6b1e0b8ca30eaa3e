#pragma once

// Axes of the chart column: whole-number ticks on index axes, and plot areas
// whose left and right edges line up across separate charts.

#include <QMargins>
#include <QObject>

#include <qcustomplot.h>

#include <vector>

// Ticks for an axis whose keys are sample or coefficient indices: ticks and
// sub-ticks only at whole numbers, 1, 2 or 5 times a power of ten apart and
// never closer than 1 (IndexTickStep, IndexSubTickCount), labelled as whole
// numbers. A view narrower than one sample shows the whole number inside it,
// or no tick when there is none. Keys are assumed below 2^53 in magnitude
// and the tick origin stays 0, so that multiples of the step are whole.
class TIndexTicker : public QCPAxisTicker {
protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
};

// Gives `axis` a TIndexTicker.
void UseIndexTicks(QCPAxis* axis);

// Ticks for an axis whose keys are sample positions of a signal with a sample
// rate: they sit at 1, 2 or 5 times a power of ten of the unit that fits the
// view (TimeUnitFor, TimeTickStep), counted from sample 0 at time 0, and
// read in that unit.
class TTimeTicker : public QCPAxisTicker {
public:
    explicit TTimeTicker(double sampleRate) : Rate(sampleRate) {}
    // The axis label for the view `keys` (sample positions) at `sampleRate`:
    // "time (ms)" and the like.
    static QString AxisLabel(const QCPRange& keys, double sampleRate);

protected:
    double getTickStep(const QCPRange& range) override;
    int getSubTickCount(double tickStep) override;
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;

private:
    double Rate;
    // The unit and step (in units) of the last view ticked.
    double UnitSeconds = 1;
    double UnitStep = 1;
};

// Gives `axis`, keyed by sample position, a TTimeTicker for `sampleRate`
// (positive) and a label that names the unit of every view it shows;
// UseIndexTicks undoes both.
void UseTimeTicks(QCPAxis* axis, double sampleRate);

// Lines up the plot areas (the first axis rectangle) of separate charts, one
// above the other in a column of equal width, although their value axes need
// labels of different widths. The chart library lines up axis rectangles only
// within one chart, so the link does it from outside: just before any member
// replots, it works out the left and right margins every member needs at its
// current ranges and axis texts (tick labels, the axis label such as
// "×1e300"), and gives every member the greatest of them as its minimum
// margins. A member whose minimum changed, other than the one replotting, is
// queued for a replot of its own.
//
// The margins a chart needs depend only on its ranges and texts, never on
// the minimums the link sets, so the queued replots find nothing more to
// change and stop. The link does not own its members; a chart that is
// destroyed leaves by itself.
class TMarginLink : public QObject {
    Q_OBJECT
public:
    explicit TMarginLink(QObject* parent = nullptr);

    // Adds `chart` (joining twice changes nothing) and lines up the column.
    void Join(QCustomPlot* chart);
    // Removes `chart`, gives it back the minimum margins it had when it
    // joined, and lines up the rest.
    void Leave(QCustomPlot* chart);

private:
    struct TMember {
        QCustomPlot* Chart;
        QObject* Identity;    // the same object, as `destroyed` reports it
        QMargins OwnMinimum;  // the chart's minimum margins before it joined
    };
    std::vector<TMember> Members;

    void Forget(QObject* chart);
    // Sets every member's left and right minimum to the column's greatest
    // need; replots (queued) the members that changed, except `replotting`.
    void LineUp(const QCustomPlot* replotting);
    // The left and right margins a member needs at its current ranges and
    // texts, at least its own minimums; prepares the ticks of its axes as a
    // replot would.
    static QMargins NeededMargins(const TMember& member);
};
