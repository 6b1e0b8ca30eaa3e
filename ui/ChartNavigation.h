#pragma once

// Keeps the charts of one window on the same stretch of the signal. Each chart
// joins with its level k: level-k coefficients stand for 2^k samples each, so
// while the signal chart (level 0) shows indices [a, b], a chart of level k
// shows [a/2^k, b/2^k]. Zooming or panning any chart moves all of them; a
// double click on any chart returns all of them to the full view. Each chart's
// value axis fits the points in its view.
//
// The view is kept in signal indices. "Full view" is a state of its own rather
// than a range: a chart that joins then, or gets a new line, shows all its data.
// The navigator does not own the charts; a chart that is destroyed leaves by
// itself.

#include <QObject>

#include <cstdint>
#include <optional>
#include <vector>

#include <qcustomplot.h>

class TChartPanel;

class TChartNavigator : public QObject {
    Q_OBJECT
public:
    explicit TChartNavigator(QObject* parent = nullptr);

    // Adds `chart` to the group at `level` (a chart already in the group keeps
    // its level) and shows on it the group's current view.
    void Join(TChartPanel* chart, std::int32_t level);
    // Shows the group's current view on a member whose lines have changed.
    void Refit(TChartPanel* chart);

    // Brings the signal indices [range.lower, range.upper] into view on every
    // chart, kept within the signal's extent; a range as wide as the extent
    // or wider is the full view.
    void ShowSignalRange(const QCPRange& range);
    void ShowAll();

    // The signal indices in view, or nothing while the full view is shown.
    std::optional<QCPRange> SignalView() const { return View; }

private:
    struct TMember {
        TChartPanel* Chart;
        double Scale;  // 2^level: signal samples per point of this chart
    };
    std::vector<TMember> Members;
    std::optional<QCPRange> View;

    const TMember* Find(const TChartPanel* chart) const;
    void Leave(QObject* chart);
    void UserMoved(TChartPanel* chart);
    // The union of the charts' key extents, in signal indices.
    std::optional<QCPRange> SignalExtent() const;
    void Show(const TMember& member) const;
};
