// Parts of the chart column: whole-number ticks on index axes, plot areas
// lined up across separate charts, and the column written as a picture.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "charts/AnalysisPicture.h"
#include "charts/ChartAxes.h"
#include "charts/ChartPanels.h"
#include "charts/ColumnPicture.h"
#include "wavelet/WavUtils.h"

Q_DECLARE_METATYPE(QCPRange)

namespace {

constexpr int kChartWidth = 420;

// A column of charts, each made as the window makes them, with a count of
// the replots they have run.
struct TLinkedColumn {
    QWidget Column;
    TMarginLink Link;
    std::vector<TChartPanel*> Charts;
    int Replots = 0;

    TChartPanel* Add(const TVector& values)
    {
        TChartPanel* chart = MakeChartPanel(&Column, "chart");
        chart->setGeometry(0, 200 * int(Charts.size()), kChartWidth, 200);
        AddLine(chart, values, 0);
        QObject::connect(chart, &QCustomPlot::afterReplot, [this] { ++Replots; });
        Link.Join(chart);
        Charts.push_back(chart);
        return chart;
    }
    // Runs the queued replots until none is left; false if they never stop.
    bool Settle()
    {
        for (int pass = 0; pass < 20; ++pass) {
            const int before = Replots;
            QTest::qWait(5);
            if (Replots == before)
                return true;
        }
        return false;
    }
};

// The left and right edges of the plot area of a chart of its own, of the
// same size, showing `values` in `valueRange`: what a chart needs unlinked.
std::pair<int, int> OwnEdges(const TVector& values, const QCPRange& valueRange)
{
    std::unique_ptr<TChartPanel> chart(MakeChartPanel(nullptr, "chart"));
    chart->resize(kChartWidth, 200);
    chart->show();  // a chart takes its size from the resize event a shown widget gets
    AddLine(chart.get(), values, 0);
    chart->yAxis->setRange(valueRange);
    chart->replot();
    return {chart->axisRect()->left(), chart->axisRect()->right()};
}

TVector Ramp(double low, double high)
{
    TVector values(50);
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = low + (high - low) * double(i) / double(values.size() - 1);
    return values;
}

// Checks that every chart of `column` has the left and right edges of the
// chart among them that needs the most room (`shown` are their values) and
// that no replot follows by itself; `left` is that common left edge.
void ExpectLinedUp(TLinkedColumn& column, const std::vector<TVector>& shown, int& left)
{
    left = 0;
    int right = kChartWidth;
    for (std::size_t i = 0; i < column.Charts.size(); ++i) {
        const auto [ownLeft, ownRight] = OwnEdges(shown[i], column.Charts[i]->yAxis->range());
        left = std::max(left, ownLeft);
        right = std::min(right, ownRight);
    }
    for (TChartPanel* chart : column.Charts) {
        QCOMPARE(chart->axisRect()->left(), left);
        QCOMPARE(chart->axisRect()->right(), right);
    }
    const int replots = column.Replots;
    QTest::qWait(30);
    QCOMPARE(column.Replots, replots);
}

QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

}  // namespace

class TChartPartsTest : public QObject {
    Q_OBJECT
private slots:
    // Every tick and sub-tick of an index axis is a whole number, the step
    // never 2.5 nor below 1, and the number of ticks stays readable however
    // far the view is zoomed.
    void indexTicksAreWholeNumbers_data()
    {
        QTest::addColumn<QCPRange>("range");
        QTest::addColumn<int>("fewest");
        QTest::addColumn<int>("most");
        QTest::newRow("ten samples") << QCPRange(0, 10) << 6 << 11;
        QTest::newRow("where 2.5 steps would be") << QCPRange(0, 12.5) << 6 << 11;
        QTest::newRow("view from 2.5 to 7.5") << QCPRange(2.5, 7.5) << 5 << 5;
        QTest::newRow("under two samples") << QCPRange(2.3, 3.9) << 1 << 1;
        QTest::newRow("between two samples") << QCPRange(2.3, 2.7) << 0 << 0;
        QTest::newRow("a sample wide, both ends whole") << QCPRange(4, 5) << 2 << 2;
        QTest::newRow("negative start") << QCPRange(-20.5, 6.2) << 3 << 9;
        QTest::newRow("whole signal") << QCPRange(-0.5, 4095.5) << 3 << 9;
        QTest::newRow("a million samples") << QCPRange(0, 1e6) << 3 << 9;
        QTest::newRow("far along a long signal") << QCPRange(2e9, 2e9 + 3.5) << 3 << 4;
    }
    void indexTicksAreWholeNumbers()
    {
        QFETCH(QCPRange, range);
        QFETCH(int, fewest);
        QFETCH(int, most);
        TIndexTicker ticker;
        QVector<double> ticks, subTicks;
        QVector<QString> labels;
        ticker.generate(range, QLocale::c(), 'g', 6, ticks, &subTicks, &labels);
        QVERIFY2(ticks.size() >= fewest && ticks.size() <= most, qPrintable(QString::number(ticks.size())));
        QCOMPARE(labels.size(), ticks.size());
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            QCOMPARE(ticks[i], std::floor(ticks[i]));
            QVERIFY(range.contains(ticks[i]));
            QCOMPARE(labels[i], QString::number(qint64(ticks[i])));
            if (i > 0) {
                const double step = ticks[i] - ticks[i - 1];
                const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
                QVERIFY2(mantissa == 1 || mantissa == 2 || mantissa == 5, qPrintable(QString::number(step)));
            }
        }
        for (const double sub : subTicks)
            QVERIFY2(sub == std::floor(sub), qPrintable(QString::number(sub, 'g', 17)));

        // And on a chart's axis.
        QCustomPlot chart;
        chart.resize(400, 200);
        UseIndexTicks(chart.xAxis);
        chart.xAxis->setRange(range);
        chart.replot();
        QCOMPARE(chart.xAxis->tickVector(), ticks);
        QCOMPARE(chart.xAxis->tickVectorLabels(), labels);
    }

    // Charts of very different values in one column: the plot areas share
    // their left and right edges, which are those of the chart that needs the
    // most room, while zooming changes the labels and charts come and go.
    void plotAreasLineUpAcrossTheColumn()
    {
        TLinkedColumn column;
        const std::vector<TVector> values{Ramp(0, 0.5), Ramp(-123456, 123456), Ramp(1e300, 4e300)};
        for (const TVector& v : values)
            column.Add(v);
        column.Column.resize(kChartWidth, 600);
        column.Column.show();
        QVERIFY(QTest::qWaitForWindowExposed(&column.Column));
        QCOMPARE(column.Charts[2]->yAxis->label(), QString::fromUtf8("\u00D71e300"));

        column.Charts[0]->replot();
        QVERIFY(column.Settle());
        int first = 0;
        ExpectLinedUp(column, values, first);
        if (QTest::currentTestFailed())
            return;

        // Zooming into the small values makes their labels the widest.
        column.Charts[0]->yAxis->setRange(0.123456, 0.123457);
        column.Charts[0]->replot();
        QVERIFY(column.Settle());
        int zoomedIn = 0;
        ExpectLinedUp(column, values, zoomedIn);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(zoomedIn > first);

        // Zooming out again gives the room back to the plots.
        column.Charts[0]->yAxis->setRange(0, 0.5);
        column.Charts[0]->replot();
        QVERIFY(column.Settle());
        int zoomedOut = 0;
        ExpectLinedUp(column, values, zoomedOut);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(zoomedOut, first);

        // A chart that is destroyed leaves; the others line up without it.
        const int departedLeft = OwnEdges(values[1], column.Charts[1]->yAxis->range()).first;
        delete column.Charts[1];
        column.Charts.erase(column.Charts.begin() + 1);
        const std::vector<TVector> rest{values[0], values[2]};
        QVERIFY(column.Settle());
        int left = 0;
        ExpectLinedUp(column, rest, left);
        if (QTest::currentTestFailed())
            return;
        // The room its labels took goes with it, where they were the widest
        // (which of the charts has the widest labels depends on the font).
        if (departedLeft > left)
            QVERIFY(left < first);
        // The large values are drawn divided by 1e300.
        column.Charts[1]->yAxis->setRange(1, 1.00001);
        column.Charts[1]->replot();
        QVERIFY(column.Settle());
        ExpectLinedUp(column, rest, left);
        if (QTest::currentTestFailed())
            return;

        // One that leaves keeps only the room it needs itself.
        column.Link.Leave(column.Charts[0]);
        column.Charts[0]->replot();
        QCOMPARE(column.Charts[0]->axisRect()->left(), OwnEdges(values[0], column.Charts[0]->yAxis->range()).first);
    }

    // A drawing holds the line the chart draws, reduced to a few points per
    // pixel column: a million samples in every point would be some 20 MB.
    void vectorPicturesHoldTheReducedLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("SVG") << "line.svg";
        QTest::newRow("PDF") << "line.pdf";
    }
    void vectorPicturesHoldTheReducedLine()
    {
        QFETCH(QString, name);
        TVector noise(1'000'000);
        for (std::size_t i = 0; i < noise.size(); ++i)
            noise[i] = std::sin(double(i) * 0.001) + double((i * 7919) % 1000) / 2000.0;
        TLinkedColumn column;
        column.Add(noise);
        column.Add(TVector{1, 2, 3});
        QTemporaryDir folder;
        const QString path = folder.filePath(name);
        WriteColumnPicture({column.Charts.begin(), column.Charts.end()}, QFile::encodeName(path).toStdString());
        QFile picture(path);
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QVERIFY2(picture.size() < 400'000, qPrintable(QString::number(picture.size())));
        QVERIFY(picture.size() > 5'000);
    }

    // Lines of one point, or of a few, mark every point, also on charts
    // never shown, which are drawn only into the picture; a dense line stays
    // the bare polyline of pen width 1.
    void sparseLinesAreMarkedInPictures()
    {
        TVector dense(1000);
        for (std::size_t i = 0; i < dense.size(); ++i)
            dense[i] = std::sin(double(i) * 0.01);
        TLinkedColumn column;
        column.Add(TVector{2.5});
        column.Add(TVector{1, -1, 3});
        column.Add(dense);
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.filePath("column.svg"));
        WriteColumnPicture({column.Charts.begin(), column.Charts.end()}, path.constData());

        const std::vector<int> marks{1, 3, 0};
        for (std::size_t c = 0; c < column.Charts.size(); ++c) {
            const auto* line = qobject_cast<const TChartLine*>(column.Charts[c]->graph(0));
            QCOMPARE(line->pen(), QPen(QColor(255, 0, 0), 1));
            QCOMPARE(line->PixelMarks().size(), qsizetype(marks[c]));
            QCOMPARE(line->scatterStyle().shape(), marks[c] > 0 ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssNone);
            if (marks[c] > 0)
                QCOMPARE(line->scatterStyle().pen().color(), line->pen().color());
        }
        // The marks of the first line sit on its one point.
        const auto* single = qobject_cast<const TChartLine*>(column.Charts[0]->graph(0));
        QCOMPARE(single->PixelMarks()[0], single->coordsToPixels(0, 2.5));
        QCOMPARE(ReadTestFile(QFile::decodeName(path)).count("<circle"), qsizetype(4));
    }

    // The picture of an analysis whose deep levels hold one coefficient each
    // (order 1, level 9 of 16 samples) marks every point of every chart.
    void sparseAnalysisPictureMarksEveryPoint()
    {
        TVector signal(16);
        for (std::size_t i = 0; i < signal.size(); ++i)
            signal[i] = double(i % 5) - 2;
        TAnalysisContent content;
        content.SignalTitle = "sixteen.txt";
        content.Signal = std::make_shared<const TVector>(signal);
        Decompose(signal, 1, 9, content.Analysis);
        std::size_t points = signal.size() + content.Analysis.Approximation.size();
        for (const TVector& details : content.Analysis.Details)
            points += details.size();
        QCOMPARE(content.Analysis.Details[8].size(), std::size_t{1});
        QTemporaryDir folder;
        const QByteArray path = QFile::encodeName(folder.filePath("analysis.svg"));
        WriteAnalysisPicture(content, QSize(kChartWidth, 200), path.constData());
        QCOMPARE(ReadTestFile(QFile::decodeName(path)).count("<circle"), qsizetype(points));
    }

    // A title longer than its chart is wide shows its beginning and its end
    // (the file name) around an ellipsis; one that fits shows whole. A resize
    // elides it again for the new width, and the chart's title stays whole.
    void longTitlesElideInTheMiddle()
    {
        QString path = "/home";
        for (int i = 0; i < 20; ++i)
            path += QString("/folder %1").arg(i);
        path += QString::fromUtf8("/сигнал.txt");
        const QString ellipsis = QString::fromUtf8("\u2026");
        QWidget holder;
        TChartPanel* chart = MakeChartPanel(&holder, path);
        TChartPanel* shortTitled = MakeChartPanel(&holder, "/home/signal.txt");
        AddLine(chart, TVector{1, 2, 3}, 0);
        holder.show();
        const auto title = [](TChartPanel* panel) {
            return qobject_cast<TChartTitle*>(panel->plotLayout()->element(0, 0));
        };
        const std::vector<std::pair<int, bool>> widthsElided{
            {kChartWidth, true}, {3000, false}, {250, true}, {kChartWidth, true}};
        for (const auto& [width, elided] : widthsElided) {
            chart->resize(width, 200);
            shortTitled->resize(width, 200);
            chart->replot();
            shortTitled->replot();
            const QString shown = title(chart)->text();
            QCOMPARE(ChartTitle(chart), path);
            const QFontMetrics metrics(title(chart)->font());
            QVERIFY2(metrics.horizontalAdvance(shown) <= title(chart)->rect().width(), qPrintable(shown));
            // The plot keeps the chart's width, however long the title.
            QVERIFY(chart->axisRect()->outerRect().right() < width);
            if (!elided) {
                QCOMPARE(shown, path);
            } else {
                QVERIFY2(shown.contains(ellipsis), qPrintable(shown));
                QVERIFY2(shown.startsWith("/home/folder"), qPrintable(shown));
                QVERIFY2(shown.endsWith(QString::fromUtf8("/сигнал.txt")), qPrintable(shown));
            }
            QCOMPARE(title(shortTitled)->text(), "/home/signal.txt");
        }
    }
};

QTEST_MAIN(TChartPartsTest)
#include "tst_chartparts.moc"
