// A chart line against the chart library's plain graph: what it draws and
// reports, the values it shares or copies, and values beyond the axes' limits.
#include <QTest>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

#include "chart_math/LevelGeometry.h"
#include "charts/ChartPanels.h"
#include "common/Failure.h"
#include "wavelet/WavUtils.h"

namespace {

// The plain graph, with the polyline its replot draws in reach.
class TPlainGraph : public QCPGraph {
public:
    using QCPGraph::QCPGraph;
    QVector<QPointF> PixelLine() const
    {
        QVector<QPointF> lines;
        getLines(&lines, QCPDataRange(0, dataCount()));
        return lines;
    }
};

TVector NoisySine(int count)
{
    TVector values(static_cast<std::size_t>(count));
    std::mt19937_64 random(static_cast<std::uint64_t>(count));
    std::normal_distribution<double> noise;
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = std::sin(double(i) * 3e-4) * 100 + noise(random) + (i % 5000 == 7 ? 40 : 0);
    return values;
}

// A chart as the window makes them, and the same values on a plain graph in a
// chart of the same size: at their indices, or with a placement at its
// positions, which the plain graph sorts itself.
struct TChartPair {
    QCustomPlot Chart;
    QCustomPlot PlainChart;
    TChartLine* Line;
    TPlainGraph* Plain;

    TChartPair(const TVector& values, std::int32_t level, int width, const TLevelPlacement* placement = nullptr)
    {
        for (QCustomPlot* chart : {&Chart, &PlainChart})
            chart->resize(width + 80, 200);
        Line = placement ? AddLine(&Chart, values, level, TKeyLayout(*placement, values.size()))
                         : AddLine(&Chart, values, level);
        Plain = new TPlainGraph(PlainChart.xAxis, PlainChart.yAxis);
        QVector<double> keys, scaled;
        for (std::size_t i = 0; i < values.size(); ++i) {
            keys.append(placement ? placement->Position(double(i)) : double(i));
            scaled.append(values[i] * LevelScale(level));
        }
        Plain->setData(keys, scaled, placement == nullptr);
        Plain->setAdaptiveSampling(true);
        PlainChart.rescaleAxes();
    }
    void Show(const QCPRange& keys)
    {
        for (QCustomPlot* chart : {&Chart, &PlainChart}) {
            chart->xAxis->setRange(keys);
            chart->replot();  // lays out the axes so pixels map to keys
        }
    }
};

}  // namespace

class TChartLineTest : public QObject {
    Q_OBJECT
private slots:
    // What the line draws and reports must be exactly what the plain graph
    // draws and reports for the same points: the points themselves, the
    // polyline in pixels for every view, the value ranges and the fitted axes.
    // Placed lines (an order above 0) show a level's coefficients of a signal
    // of `length` samples at their aligned positions, one view straddling
    // the seam where the positions wrap.
    void chartLineDrawsAsThePlainGraph_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("order");
        QTest::newRow("few points") << 300 << 0 << 600 << 0;
        QTest::newRow("block edges") << 4 * int(TLinePoints::kBlock) + 1 << 2 << 97 << 0;
        QTest::newRow("many points") << 200003 << 1 << 640 << 0;
        QTest::newRow("narrow chart") << 50000 << 0 << 13 << 0;
        QTest::newRow("placed, many points") << 200003 << 1 << 640 << 10;
        QTest::newRow("placed, narrow chart") << 100000 << 3 << 13 << 4;
        QTest::newRow("placed, uneven halves") << 999 << 5 << 97 << 7;
        QTest::newRow("placed, one coefficient") << 7 << 9 << 600 << 1;
    }
    void chartLineDrawsAsThePlainGraph()
    {
        QFETCH(int, length);
        QFETCH(int, level);
        QFETCH(int, width);
        QFETCH(int, order);
        std::optional<TLevelPlacement> placement;
        int count = length;
        if (order > 0) {
            placement = TLevelPlacement::Aligned(order, level, TLevelComponent::Details, std::size_t(length));
            count = (length + (1 << level) - 1) >> level;
        }
        const TVector values = NoisySine(count);
        TChartPair pair(values, level, width, placement ? &*placement : nullptr);

        QCOMPARE(pair.Line->dataCount(), pair.Plain->dataCount());
        for (int i = 0; i < count; ++i)
            QVERIFY2(pair.Line->dataMainKey(i) == pair.Plain->data()->at(i)->key &&
                         pair.Line->dataMainValue(i) == pair.Plain->data()->at(i)->value,
                     qPrintable(QString("point %1").arg(i)));
        QCOMPARE(pair.Chart.xAxis->range(), pair.PlainChart.xAxis->range());
        QCOMPARE(pair.Chart.yAxis->range(), pair.PlainChart.yAxis->range());
        QCOMPARE(pair.Chart.yAxis->label(), QString());

        const double n = length;
        QList<QCPRange> views{{0, n - 1},
                              {0.5, n * 0.3},
                              {n * 0.4, n * 0.41},
                              {n * 0.9, n + 50},
                              {-20, n * 0.02},
                              {n * 0.5, n * 0.5 + 3},
                              {n * 0.25 + 0.25, n * 0.75 - 0.5}};
        if (placement) {
            const double seam = placement->Position(0);
            views.append(QCPRange(seam - n * 0.03, seam + n * 0.03));
        }
        for (const QCPRange& view : views) {
            pair.Show(view);
            const QVector<QPointF> plain = pair.Plain->PixelLine();
            const QVector<QPointF> line = pair.Line->PixelLine();
            QCOMPARE(line.size(), plain.size());
            for (qsizetype i = 0; i < plain.size(); ++i)
                QVERIFY2(line[i] == plain[i], qPrintable(QString("pixel point %1 of %2").arg(i).arg(plain.size())));
        }
        for (const QCPRange& keys :
             views + QList<QCPRange>{QCPRange(), QCPRange(n, n + 9), QCPRange(2.25, 2.75), QCPRange(-5, -1)}) {
            for (const QCP::SignDomain sign : {QCP::sdBoth, QCP::sdNegative, QCP::sdPositive}) {
                bool found = false;
                bool plainFound = false;
                const QCPRange expected = pair.Plain->getValueRange(plainFound, sign, keys);
                const QCPRange range = pair.Line->getValueRange(found, sign, keys);
                QCOMPARE(found, plainFound);
                if (found)
                    QCOMPARE(range, expected);
            }
        }
        for (const QCP::SignDomain sign : {QCP::sdBoth, QCP::sdNegative, QCP::sdPositive}) {
            bool found = false;
            bool plainFound = false;
            const QCPRange range = pair.Line->getKeyRange(found, sign);
            const QCPRange expected = pair.Plain->getKeyRange(plainFound, sign);
            QCOMPARE(found, plainFound);
            if (found)
                QCOMPARE(range, expected);
        }
    }

    void chartLineSharesOrCopiesItsValues()
    {
        QCustomPlot chart;
        const TSharedVector shared = std::make_shared<const TVector>(TVector{1, 2, 3});
        const TChartLine* sharing = AddLine(&chart, shared, 0);
        QCOMPARE(sharing->Points().SharedValues().get(), shared.get());

        TVector values{4, 5, 6};
        const TChartLine* copying = AddLine(&chart, values, 2);
        values.assign(3, 0.0);
        QCOMPARE(copying->dataMainValue(0), 2.0);
        QCOMPARE(copying->dataMainValue(2), 3.0);

        // A layout made for other values is refused before the chart takes a line.
        bool refused = false;
        try {
            AddLine(&chart, shared, 0, TKeyLayout::Indices(4));
        } catch (const Failure&) {
            refused = true;
        }
        QVERIFY(refused);
        QCOMPARE(chart.graphCount(), 2);
    }

    // Values beyond what an axis of the chart library holds (about +-1e250,
    // no narrower than about 1e-280) are drawn divided by a power of ten that
    // the value axis names; the points keep their exact values. Everything
    // else is drawn as it is, with no axis text.
    void valuesBeyondTheAxisLimitsAreScaled_data()
    {
        QTest::addColumn<TVector>("values");
        QTest::addColumn<QString>("axisText");
        const auto sine = [](double amplitude) {
            TVector values(64);
            for (std::size_t i = 0; i < values.size(); ++i)
                values[i] = std::sin(double(i) * 0.2) * amplitude;
            return values;
        };
        const QString times = QString::fromUtf8("\u00D7");
        QTest::newRow("ordinary") << sine(1.5) << QString();
        QTest::newRow("large, within the limits") << sine(1e240) << QString();
        QTest::newRow("constant, tiny") << TVector(64, 1e-300) << QString();
        QTest::newRow("large sine") << sine(1e251) << times + "1e250";
        QTest::newRow("constant, large") << TVector(64, 1e300) << times + "1e300";
        QTest::newRow("largest doubles") << TVector{-1.7976931348623157e308, 1.7976931348623157e308} << times + "1e308";
        QTest::newRow("tiny sine") << sine(1e-300) << times + "1e-301";
        QTest::newRow("subnormal") << TVector{0, 5e-324, -1e-320} << times + "1e-320";
    }
    void valuesBeyondTheAxisLimitsAreScaled()
    {
        QFETCH(TVector, values);
        QFETCH(QString, axisText);
        QCustomPlot chart;
        TChartLine* line = AddLine(&chart, values, 0);
        chart.replot();
        QCOMPARE(chart.yAxis->label(), axisText);
        for (int i = 0; i < line->dataCount(); ++i)
            QCOMPARE(line->dataMainValue(i), values[std::size_t(i)]);
        // Every point is drawn inside the axis rectangle (the library maps the
        // range's ends to the pixel rows just outside it): the axis holds them.
        const QRectF inside = QRectF(chart.axisRect()->rect()).adjusted(-1, -1, 1, 1);
        const QVector<QPointF> pixels = line->PixelLine();
        QCOMPARE(pixels.size(), qsizetype(values.size()));
        for (const QPointF& pixel : pixels)
            QVERIFY2(inside.contains(pixel), qPrintable(QString("(%1, %2)").arg(pixel.x()).arg(pixel.y())));
        if (axisText.isEmpty()) {
            // As the plain graph fits its axes to the same points.
            QCustomPlot plainChart;
            auto* plain = new QCPGraph(plainChart.xAxis, plainChart.yAxis);
            for (std::size_t i = 0; i < values.size(); ++i)
                plain->addData(double(i), values[i]);
            plainChart.rescaleAxes();
            QCOMPARE(chart.yAxis->range(), plainChart.yAxis->range());
        } else {
            // The scaled extent, which the axis spans unless it is one value.
            const auto [low, high] = std::minmax_element(values.begin(), values.end());
            if (*low != *high)
                QCOMPARE(chart.yAxis->range(),
                         QCPRange(line->ValueScale().ToPlot(*low), line->ValueScale().ToPlot(*high)));
        }
        // Without the large line the chart draws its other lines as they are.
        AddLine(&chart, TVector{0.5, 2}, 0);
        RemoveLine(line);
        QCOMPARE(chart.yAxis->label(), QString());
        QCOMPARE(chart.yAxis->range(), QCPRange(0.5, 2));
    }
};

QTEST_MAIN(TChartLineTest)
#include "tst_chartline.moc"
