#pragma once

// The dashed lines at +t and -t that a denoising leaves on a detail chart,
// with their labels. They take part in the chart as a plottable of its own,
// so that every fit of the value axis (the chart's own, the navigator's for
// the points in view) keeps them in view with the coefficients: on a level
// whose coefficients all lie within +-t, the level the threshold zeroed, the
// lines are where the eye looks for what happened. They have no extent in
// time and take part in no selection.
//
// The lines are drawn where the chart draws its coefficients, at the level's
// display scale (and the chart's value scale, should its axis need one);
// each label, at its line's right end, gives t in the coefficients' own
// units (ThresholdLabels).

#include <QRectF>
#include <QString>

#include <qcustomplot.h>

#include "chart_math/LinePoints.h"

class TThresholdLines : public QCPAbstractPlottable {
    Q_OBJECT
public:
    // The value axis keeps this much beyond each line in view, so that a
    // line at the edge of the coefficients never lies on the plot's frame.
    static constexpr double kRoom = 1.125;

    // Lines at +drawn and -drawn (drawn: the threshold at the level's scale,
    // finite and not negative) labelled `upper` and `lower`. The plot owns them,
    // as any plottable.
    TThresholdLines(QCPAxis* keyAxis, QCPAxis* valueAxis, double drawn, const QString& upper, const QString& lower);

    double Drawn() const { return DrawnThreshold; }
    const QString& UpperLabel() const { return Upper; }
    const QString& LowerLabel() const { return Lower; }
    // How values map to the value axis, as for the chart's lines.
    void SetValueScale(const TValueScale& scale) { Scale = scale; }
    const TValueScale& ValueScale() const { return Scale; }

    // The two labels' boxes in pixels at the current axes and plot size, as a
    // replot draws them: right-aligned at the lines' right end, each on the
    // side of its line away from the other while that fits inside the plot
    // area, on the inner side otherwise.
    QRectF UpperLabelRect() const;
    QRectF LowerLabelRect() const;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    // +-drawn times kRoom, in value-axis coordinates, whatever the keys.
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;
    void drawLegendIcon(QCPPainter* painter, const QRectF& rect) const override;

private:
    double DrawnThreshold;
    QString Upper;
    QString Lower;
    TValueScale Scale;

    QFont LabelFont() const;
    QRectF LabelRect(const QFontMetricsF& metrics, const QString& text, double sign) const;
};
