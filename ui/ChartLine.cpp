#include "ChartLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

TChartLine::TChartLine(QCPAxis* keyAxis, QCPAxis* valueAxis, const TVector& values, double factor)
    : QCPGraph(keyAxis, valueAxis), Count(values.size())
{
    // The points are built in the container's own element type and handed over
    // already sorted: the container adopts the vector without copying it, so a
    // line of n points needs its own 16n bytes and no more.
    QVector<QCPGraphData> points(static_cast<qsizetype>(Count));
    QCPGraphData* point = points.data();
    const std::size_t blocks = (Count + kBlock - 1) / kBlock;
    BlockLow.reserve(blocks);
    BlockHigh.reserve(blocks);
    for (std::size_t first = 0; first < Count; first += kBlock) {
        const std::size_t end = std::min(Count, first + kBlock);
        double low = values[first] * factor;
        double high = low;
        for (std::size_t i = first; i < end; ++i) {
            const double value = values[i] * factor;
            point[i].key = static_cast<double>(i);
            point[i].value = value;
            low = std::min(low, value);
            high = std::max(high, value);
        }
        BlockLow.push_back(low);
        BlockHigh.push_back(high);
    }
    data()->set(points, true);
}

std::pair<double, double> TChartLine::Extremes(std::size_t first, std::size_t last) const
{
    const QCPGraphData* points = &*data()->constBegin();
    double low = points[first].value;
    double high = low;
    const auto scan = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i <= to; ++i) {
            low = std::min(low, points[i].value);
            high = std::max(high, points[i].value);
        }
    };
    const std::size_t firstBlock = first / kBlock;
    const std::size_t lastBlock = last / kBlock;
    if (firstBlock == lastBlock) {
        scan(first, last);
        return {low, high};
    }
    scan(first, (firstBlock + 1) * kBlock - 1);
    for (std::size_t b = firstBlock + 1; b < lastBlock; ++b) {
        low = std::min(low, BlockLow[b]);
        high = std::max(high, BlockHigh[b]);
    }
    scan(lastBlock * kBlock, last);
    return {low, high};
}

QCPRange TChartLine::getValueRange(bool& foundRange, QCP::SignDomain inSignDomain, const QCPRange& inKeyRange) const
{
    if (inSignDomain != QCP::sdBoth || !PointsUnchanged())
        return QCPGraph::getValueRange(foundRange, inSignDomain, inKeyRange);
    foundRange = false;
    if (Count == 0)
        return QCPRange();
    // As for any graph, the empty range means every key, and the bounds of a
    // key range count as inside it.
    std::size_t first = 0;
    std::size_t last = Count - 1;
    if (inKeyRange != QCPRange()) {
        const double lower = std::ceil(std::max(inKeyRange.lower, 0.0));
        const double upper = std::floor(std::min(inKeyRange.upper, static_cast<double>(Count - 1)));
        if (!(lower <= upper))
            return QCPRange();
        first = static_cast<std::size_t>(lower);
        last = static_cast<std::size_t>(upper);
    }
    foundRange = true;
    const auto [low, high] = Extremes(first, last);
    return QCPRange(low, high);
}

void TChartLine::getOptimizedLineData(QVector<QCPGraphData>* lineData,
                                      const QCPGraphDataContainer::const_iterator& begin,
                                      const QCPGraphDataContainer::const_iterator& end) const
{
    const QCPAxis* keyAxis = mKeyAxis.data();
    const bool plainAxis = keyAxis != nullptr && keyAxis->scaleType() == QCPAxis::stLinear &&
                           keyAxis->pixelOrientation() == 1;
    if (lineData == nullptr || !mAdaptiveSampling || !plainAxis || begin == end || !PointsUnchanged()) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }
    // Sampling pays only with at least two points per pixel; the plain graph
    // copies the points one to one below that.
    const double keyPixelSpan = std::abs(keyAxis->coordToPixel(begin->key) - keyAxis->coordToPixel((end - 1)->key));
    const auto dataCount = static_cast<double>(end - begin);
    if (2 * keyPixelSpan + 2 >= static_cast<double>(std::numeric_limits<int>::max()) || dataCount < int(2 * keyPixelSpan + 2)) {
        QCPGraph::getOptimizedLineData(lineData, begin, end);
        return;
    }

    // The same clusters as the plain graph's sampling: a pixel column's points
    // are those with keys from the column's start key up to one pixel further.
    // Keys are the point indices, so a column's last point follows from its
    // end key directly, and its extremes come from the blocks.
    const QCPGraphData* points = &*data()->constBegin();
    const auto key = [](std::size_t i) { return static_cast<double>(i); };
    const auto columnStart = [keyAxis](double k) { return keyAxis->pixelToCoord(int(keyAxis->coordToPixel(k))); };
    const auto iEnd = static_cast<std::size_t>(end - data()->constBegin());
    std::size_t i0 = static_cast<std::size_t>(begin - data()->constBegin());
    double start = columnStart(key(i0));
    const double epsilon = std::abs(start - keyAxis->pixelToCoord(keyAxis->coordToPixel(start) + 1.0));
    double lastColumnEndKey = start;
    while (i0 < iEnd) {
        // The last index below start + epsilon, but never before i0.
        const double bound = std::ceil(start + epsilon) - 1;
        std::size_t i1 = bound <= key(i0) ? i0 : std::min(iEnd - 1, static_cast<std::size_t>(bound));
        const bool last = i1 + 1 == iEnd;
        if (i1 > i0) {
            const auto [low, high] = Extremes(i0, i1);
            if (lastColumnEndKey < start - epsilon)
                lineData->append(QCPGraphData(start + epsilon * 0.2, points[i0].value));
            lineData->append(QCPGraphData(start + epsilon * 0.25, low));
            lineData->append(QCPGraphData(start + epsilon * 0.75, high));
            if (!last && key(i1 + 1) > start + epsilon * 2)
                lineData->append(QCPGraphData(start + epsilon * 0.8, points[i1].value));
        } else {
            lineData->append(points[i0]);
        }
        lastColumnEndKey = key(i1);
        i0 = i1 + 1;
        if (i0 < iEnd)
            start = columnStart(key(i0));
    }
}
