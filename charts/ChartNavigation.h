#pragma once

// Keeps the charts of one window on the same stretch of the signal. Each chart
// joins with the relation between its keys and the signal's sample positions
// (TChartKeys): while the signal chart shows samples [a, b], every chart shows
// the keys of [a, b], so a level chart shows the coefficients that describe
// those samples. Zooming or panning any chart moves all of them; a double
// click on any chart returns all of them to the full view. Each chart's value
// axis fits the points in its view.
//
// The view is kept in signal positions. In the full view each chart fits its
// own data, except that charts keyed by signal position show the signal's
// whole extent, so their time axes stay under the signal's. "Full view" is a state of its own rather
// than a range: a chart that joins then, or gets a new line, shows all its data.
// A level whose positions do not wrap (an extension mode's) has coefficients
// before the signal's first sample and past its last: the extent then takes
// them in, and every chart shows that whole extent in the full view, so the
// charts keep one time axis and the edge coefficients stay in reach.
// The navigator does not own the charts; a chart that is destroyed leaves by
// itself.
//
// The keyboard moves the same view (TChartNavigationKeys): + and - zoom as a
// notch of the wheel does, the arrows pan, Home is the double click.

#include <QObject>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <qcustomplot.h>

#include "chart_math/LevelGeometry.h"

class QWidget;
class TChartPanel;

class TChartNavigator : public QObject {
    Q_OBJECT
public:
    explicit TChartNavigator(QObject* parent = nullptr);

    // Adds `chart` to the group with the given relation of its keys (a chart
    // already in the group takes the new one) and shows on it the group's
    // current view.
    void Join(TChartPanel* chart, const TChartKeys& keys);
    // Shows the group's current view on a member whose lines have changed.
    void Refit(TChartPanel* chart);

    // Brings the signal indices [range.lower, range.upper] into view on every
    // chart, kept within the signal's extent; a range as wide as the extent
    // or wider is the full view.
    void ShowSignalRange(const QCPRange& range);
    void ShowAll();
    // Narrows the view to `factor` of its width (widens it for a factor
    // above 1) around the signal position `centre`, which stays where it is
    // on every chart; around the view's middle without one. The full view
    // is the widest.
    void Zoom(double factor, std::optional<double> centre);
    // Moves the view by `fraction` of its width, towards the signal's end for
    // a positive one, up to the signal's ends. The full view stays.
    void Pan(double fraction);

    // The signal indices in view, or nothing while the full view is shown.
    std::optional<QCPRange> SignalView() const { return View; }

private:
    struct TMember {
        TChartPanel* Chart;
        TChartKeys Keys;
    };
    std::vector<TMember> Members;
    std::optional<QCPRange> View;

    TMember* Find(const TChartPanel* chart);
    void Leave(QObject* chart);
    void UserMoved(TChartPanel* chart);
    // The extent of the signal's own charts (level 0), in signal positions;
    // of all charts when there is none; widened by the charts whose
    // positions do not wrap (Overhangs).
    std::optional<QCPRange> SignalExtent() const;
    // Whether a member's positions do not wrap: an extension mode's level.
    bool Overhangs() const;
    void Show(const TMember& member) const;
};

// The charts from the keyboard, while `target` (the chart column) has the
// focus: + (also =, without Shift on most layouts) and - zoom every chart in
// and out by a notch of the wheel, around the sample `centre` gives (the
// read-out's cursor) or the view's middle; Left and Right pan by a tenth of
// the view; Home shows the full view. Moved is emitted after each. Any other
// key, or one of these with Ctrl, Alt or Meta, goes on as if unseen (Up, Down
// and the page keys scroll the column).
class TChartNavigationKeys : public QObject {
    Q_OBJECT
public:
    using TCentre = std::function<std::optional<double>()>;
    TChartNavigationKeys(QWidget* target, TChartNavigator& navigator, TCentre centre);

    // The share of the view's width an arrow key pans by.
    static constexpr double kPanStep = 0.1;

signals:
    void Moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TChartNavigator& Navigator;
    TCentre Centre;
};
