#pragma once

// A chart line over the keys 0, 1, ..., n-1 whose points are fixed when it is
// made. Besides the points it keeps the least and greatest value of every
// block of kBlock consecutive points, so the extremes of any stretch of keys
// cost a block's worth of reads plus one read per block. Two of the graph's
// routines use this and otherwise do exactly what the plain graph does:
//  - the value range of the points in a key range (axis fitting), and
//  - adaptive sampling, which reduces each pixel column's points to their
//    first, least, greatest and last values: with millions of points in view
//    a redraw reads a few points per block instead of every point.
// Should the points ever be replaced, both fall back to the plain graph.

#include <qcustomplot.h>

#include <cstddef>
#include <utility>
#include <vector>

#include "TVector.h"

class TChartLine : public QCPGraph {
    Q_OBJECT
public:
    static constexpr std::size_t kBlock = 256;

    // Plots values[i] * factor at key i, each product rounded once to double.
    // The plot owns the line, as with any graph.
    TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, const TVector& values, double factor);

    QCPRange getValueRange(bool& foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange& inKeyRange = QCPRange()) const override;

protected:
    void getOptimizedLineData(QVector<QCPGraphData>* lineData, const QCPGraphDataContainer::const_iterator& begin,
                              const QCPGraphDataContainer::const_iterator& end) const override;

private:
    std::size_t Count;
    std::vector<double> BlockLow;
    std::vector<double> BlockHigh;

    bool PointsUnchanged() const { return static_cast<std::size_t>(data()->size()) == Count; }
    // The least and greatest value of the points first..last (inclusive).
    std::pair<double, double> Extremes(std::size_t first, std::size_t last) const;
};
