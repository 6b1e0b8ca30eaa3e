#pragma once

// A chart line over the keys 0, 1, ..., n-1 whose points are fixed when it is
// made: (i, values[i] * factor), or, laid out by a TKeyLayout, the same values
// at a level's sample positions in order of position. It stores no points of its own: it reads the
// values from a vector it shares read-only (TSharedVector), 8 bytes a point
// held once however many owners, and the graph's own point container stays
// empty. Everything that reads points goes through TLinePoints instead:
//  - the plottable's data interface (dataCount, dataMainKey, dataMainValue,
//    findBegin, ...), which answers the exact point values;
//  - the key and value ranges that axis fitting asks for, from block extremes;
//  - drawing: the points in view are reduced by the same adaptive sampling as
//    the plain graph's, so a redraw reads a few points per block instead of
//    every point, and turned into pixels by the graph's own line-style
//    routines. PixelLine() is that polyline.
// The line is drawn with its pen and line style (no fill) and takes part in
// no selection. While its points in view are sparse (MarksEachPoint: fewer
// than one per 8 pixels of the plot's width) it also marks each of them with
// a small disc in its pen's colour, so that a line of one point, or of a few
// far apart, shows where they are; a denser line is the bare polyline. The
// scatter style is the line's own: every draw, on screen or into a picture,
// sets it from the view it draws, so zooming in turns the marks on and
// zooming out turns them off.
//
// Values beyond what an axis can hold are drawn divided by a power of ten
// (SetValueScale); the data interface still answers the exact values.

#include <qcustomplot.h>

#include "chart_math/LinePoints.h"

class TChartLine : public QCPGraph {
    Q_OBJECT
public:
    // The plot owns the line, as with any graph.
    TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, TSharedVector values, double factor);
    // Laid out by `layout`, whose count must be the number of values
    // (otherwise throws Failure(kRangeCheckError), as TLinePoints does).
    TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, TSharedVector values, double factor, const TKeyLayout& layout);

    const TLinePoints& Points() const { return Line; }
    // Drawn as the ground that another line of the chart is read against (a
    // level's whole component under the part a synthesis kept of it): in a
    // pale shade of its pen's colour, a third of the colour on white. The
    // pen itself stays as set, so the chart's palette still counts it.
    void SetBackground(bool background) { Background = background; }
    bool IsBackground() const { return Background; }
    // The pen a replot draws the line (and its point marks) with.
    QPen DrawnPen() const;
    // How values map to the value axis; the identity unless set.
    void SetValueScale(const TValueScale& scale) { Scale = scale; }
    const TValueScale& ValueScale() const { return Scale; }

    // The polyline, in pixels, that a replot draws with the current axes.
    QVector<QPointF> PixelLine() const;
    // Whether the points in view are sparse at the current axes and plot
    // size, and the marks a replot draws then (none otherwise), in pixels.
    bool MarksPoints() const;
    QVector<QPointF> PixelMarks() const;
    // The style of those marks for a line drawn with `pen`.
    static QCPScatterStyle MarkStyle(const QPen& pen);

    // The data interface's index is the drawn point: keys ascend with it.
    int dataCount() const override;
    double dataMainKey(int index) const override;
    double dataSortKey(int index) const override;
    double dataMainValue(int index) const override;
    QCPRange dataValueRange(int index) const override;
    QPointF dataPixelPosition(int index) const override;
    bool sortKeyIsMainKey() const override { return true; }
    QCPDataSelection selectTestRect(const QRectF& rect, bool onlySelectable) const override;
    int findBegin(double sortKey, bool expandedRange = true) const override;
    int findEnd(double sortKey, bool expandedRange = true) const override;

    double selectTest(const QPointF& pos, bool onlySelectable, QVariant* details = nullptr) const override;
    QCPRange getKeyRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    // In value-axis coordinates, that is after the value scale.
    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter* painter) override;

private:
    TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, TLinePoints&& points);

    TLinePoints Line;
    TValueScale Scale;
    bool Background = false;
};
