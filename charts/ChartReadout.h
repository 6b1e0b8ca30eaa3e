#pragma once

// The read-out that follows the pointer over a window's charts: a thin
// vertical cursor at the same signal sample on every chart, and beside it, on
// the chart under the pointer only, a small label with what the charts show
// there. Leaving the charts hides both.
//
// The cursor and the label live on a layer of their own above everything a
// chart draws, with its own paint buffer: a move redraws that layer alone and
// copies the buffers to the screen, so it costs the same whether a chart holds
// ten points or ten million.
//
// The read-out does not own the charts; a chart that is destroyed leaves by
// itself.

#include <QObject>
#include <QString>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "chart_math/LevelGeometry.h"

class QCPItemStraightLine;
class QCPItemText;
class QCPLayer;
class TChartPanel;

class TChartReadout : public QObject {
    Q_OBJECT
public:
    // The label of a chart for a sample of the signal, and the signal
    // position the cursor stands at: the sample itself, or, where a level's
    // positions do not wrap (an extension mode), the whole position under
    // the pointer, which lies before sample 0 or past the last over the
    // coefficients that weigh the extension.
    using TLabelText = std::function<QString(std::size_t sample, double position)>;

    explicit TChartReadout(QObject* parent = nullptr);

    // Adds `chart` (or updates a chart already there) with the relation of
    // its keys to the signal's positions, its number of points, and what its
    // label says. The signal's length is the placement's.
    void Join(TChartPanel* chart, const TChartKeys& keys, std::size_t count, TLabelText text);

    // Puts the cursor on the sample under the pixel column `x` of `chart`
    // (a member), and the label beside it on that chart.
    void PointAt(TChartPanel* chart, double x);
    // Hides the cursor and the label on every chart.
    void Hide();

    // The sample under the cursor, while it shows.
    std::optional<std::size_t> Sample() const { return CursorSample; }
    // The label's text while it shows on `chart`, otherwise empty.
    QString LabelText(const TChartPanel* chart) const;
    // Where the cursor stands on `chart` (its key), while it shows.
    std::optional<double> CursorKey(const TChartPanel* chart) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TMember {
        TChartPanel* Chart;
        TChartKeys Keys;
        std::size_t Count;
        TLabelText Text;
        QCPLayer* Layer;
        QCPItemStraightLine* Cursor;
        QCPItemText* Label;
    };
    std::vector<TMember> Members;
    std::optional<std::size_t> CursorSample;

    TMember* Find(const QObject* chart);
    const TMember* Find(const QObject* chart) const;
    void Leave(QObject* chart);
    void Show(TMember& member, std::size_t sample, double position, bool withLabel);
};
