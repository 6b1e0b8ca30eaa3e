// The window's small parts: the display scale of a level, the chart line
// against the plain graph, values beyond the axes' limits, how a failure's caption and text are formed, and
// the status line fed by file reading.
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <qcustomplot.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <new>
#include <optional>
#include <random>
#include <stdexcept>
#include <utility>
#include <vector>

#include "ChartPanels.h"
#include "Failure.h"
#include "FailureDisplay.h"
#include "LevelGeometry.h"
#include "ProposedFileNames.h"
#include "ReadingLog.h"
#include "StatusBarSink.h"
#include "WavUtils.h"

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

class TUiPartsTest : public QObject {
    Q_OBJECT
private slots:
    // The stem is the name without its last extension, in the loaded
    // file's folder; the bytes need not be UTF-8.
    void saveDialogsProposeTheLoadedStem_data()
    {
        QTest::addColumn<QByteArray>("loaded");
        QTest::addColumn<QString>("format");  // none: a text signal
        QTest::addColumn<QByteArray>("rebuilt");
        QTest::addColumn<QByteArray>("coefficients");
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("text") << QByteArray("/data/ecg.txt") << QString() << QByteArray("/data/ecg-rebuilt.txt")
                              << QByteArray("/data/ecg-coefficients.csv") << QByteArray("/data/ecg.png");
        QTest::newRow("WAV") << QByteArray("/data/a.b/song.wav") << "WAV 16-bit PCM"
                             << QByteArray("/data/a.b/song-rebuilt.wav") << QByteArray("/data/a.b/song-coefficients.csv")
                             << QByteArray("/data/a.b/song.png");
        QTest::newRow("FLAC") << QByteArray("/s/x.flac") << "FLAC 24-bit PCM" << QByteArray("/s/x-rebuilt.flac")
                              << QByteArray("/s/x-coefficients.csv") << QByteArray("/s/x.png");
        QTest::newRow("Ogg: saved as WAV") << QByteArray("/s/x.ogg") << "Ogg Vorbis" << QByteArray("/s/x-rebuilt.wav")
                                           << QByteArray("/s/x-coefficients.csv") << QByteArray("/s/x.png");
        QTest::newRow("no extension, dotted folder") << QByteArray("/v1.2/run") << QString()
                                                     << QByteArray("/v1.2/run-rebuilt.txt")
                                                     << QByteArray("/v1.2/run-coefficients.csv") << QByteArray("/v1.2/run.png");
        QTest::newRow("hidden file") << QByteArray("/h/.signal") << QString() << QByteArray("/h/.signal-rebuilt.txt")
                                     << QByteArray("/h/.signal-coefficients.csv") << QByteArray("/h/.signal.png");
        QTest::newRow("not UTF-8") << QByteArray("/d\xff/s\xfe.txt") << QString() << QByteArray("/d\xff/s\xfe-rebuilt.txt")
                                   << QByteArray("/d\xff/s\xfe-coefficients.csv") << QByteArray("/d\xff/s\xfe.png");
        QTest::newRow("nothing loaded") << QByteArray() << QString() << QByteArray() << QByteArray() << QByteArray();
    }
    void saveDialogsProposeTheLoadedStem()
    {
        QFETCH(QByteArray, loaded);
        QFETCH(QString, format);
        QFETCH(QByteArray, rebuilt);
        QFETCH(QByteArray, coefficients);
        QFETCH(QByteArray, picture);
        TSignalSource source;
        if (!format.isEmpty())
            source.Audio = TAudioInfo{format.toStdString(), 1, 1, 8000};
        QCOMPARE(ProposedRebuiltName(loaded.toStdString(), source), rebuilt.toStdString());
        QCOMPARE(ProposedCoefficientName(loaded.toStdString()), coefficients.toStdString());
        QCOMPARE(ProposedPictureName(loaded.toStdString()), picture.toStdString());
    }

    void failureTextAppendsFullStopAboveItsCode_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("letter") << "File not found" << "File not found.";
        QTest::newRow("digit") << "I/O error 32" << "I/O error 32.";
        QTest::newRow("question mark") << "Why?" << "Why?.";
        QTest::newRow("slash is above") << "a/" << "a/.";
        QTest::newRow("full stop") << "Done." << "Done.";
        QTest::newRow("blank") << "Done " << "Done ";
        QTest::newRow("exclamation") << "Stop!" << "Stop!";
        QTest::newRow("comma") << "a," << "a,";
        QTest::newRow("minus") << "a-" << "a-";
        QTest::newRow("cyrillic") << QString::fromUtf8("Недопустимый порядок вейвлета")
                                  << QString::fromUtf8("Недопустимый порядок вейвлета.");
        QTest::newRow("outside the basic plane") << QString::fromUtf8("x\U0001F600")
                                                 << QString::fromUtf8("x\U0001F600.");
    }
    void failureTextAppendsFullStopAboveItsCode()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(FailureText(message), shown);
    }

    void applicationTitleFromExecutable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("program") << "/usr/local/bin/wavelet-demo" << "wavelet-demo";
        QTest::newRow("upper case") << "/opt/WAVELET-DEMO" << "Wavelet-demo";
        QTest::newRow("mixed case") << "/opt/wAVELET-Demo" << "wavelet-demo";
        QTest::newRow("up to first full stop") << "/x/my.TOOL.v2.bin" << "my";
        QTest::newRow("full stop in folder only") << "/A.B/Prog" << "Prog";
        QTest::newRow("starts with a digit") << "/x/2D-View" << "2d-view";
        QTest::newRow("cyrillic") << QString::fromUtf8("/x/ВЕЙВЛЕТ.exe") << QString::fromUtf8("Вейвлет");
        QTest::newRow("cyrillic lower case") << QString::fromUtf8("/x/вейвлеТ") << QString::fromUtf8("вейвлет");
    }
    void applicationTitleFromExecutable()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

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
        QList<QCPRange> views{{0, n - 1},     {0.5, n * 0.3},  {n * 0.4, n * 0.41}, {n * 0.9, n + 50},
                              {-20, n * 0.02}, {n * 0.5, n * 0.5 + 3}, {n * 0.25 + 0.25, n * 0.75 - 0.5}};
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
        for (const QCPRange& keys : views + QList<QCPRange>{QCPRange(), QCPRange(n, n + 9), QCPRange(2.25, 2.75),
                                                            QCPRange(-5, -1)}) {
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
                QCOMPARE(chart.yAxis->range(), QCPRange(line->ValueScale().ToPlot(*low), line->ValueScale().ToPlot(*high)));
        }
        // Without the large line the chart draws its other lines as they are.
        AddLine(&chart, TVector{0.5, 2}, 0);
        RemoveLine(line);
        QCOMPARE(chart.yAxis->label(), QString());
        QCOMPARE(chart.yAxis->range(), QCPRange(0.5, 2));
    }

    void statusLineShowsWhatReadingReportedLast()
    {
        QStatusBar bar;
        const std::chrono::steady_clock::time_point frozen{};
        TStatusBarSink sink(&bar, "Ready", [frozen] { return frozen; });
        QCOMPARE(sink.Text(), "Ready");

        // A load's first progress is shown at once; later ones wait for the
        // next repaint, which a frozen clock never brings.
        sink.Progress("/data/a.txt", 0, 5);
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 0, 5)));
        sink.Progress("/data/a.txt", 2, 5);
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 0, 5)));
        // A failure leaves the last progress on show.
        sink.Flush();
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/a.txt", 2, 5)));

        // The next load starts afresh: its first progress is shown at once.
        sink.Progress("/data/b.txt", 0, 7);
        QCOMPARE(sink.Text(), QString::fromStdString(LoadingProgressText("/data/b.txt", 0, 7)));
        sink.Progress("/data/b.txt", 4, 7);
        sink.Ready();
        QCOMPARE(sink.Text(), "Ready");
        // Progress superseded by Ready is never shown later.
        sink.Flush();
        QCOMPARE(sink.Text(), "Ready");
        QCOMPARE(bar.findChild<QLabel*>()->text(), "Ready");
    }

    void statusRepaintsWhileReadingWithoutHandlingInput()
    {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new QLineEdit(&window);
        auto* bar = new QStatusBar(&window);
        layout->addWidget(edit);
        layout->addWidget(bar);
        // Every reading of the clock is 30 ms after the one before, so every
        // second reading is due for a repaint.
        std::chrono::steady_clock::time_point fakeNow{};
        TStatusBarSink sink(bar, "Ready", [&fakeNow] { return fakeNow += std::chrono::milliseconds(30); });
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();

        QTemporaryDir folder;
        const QString path = folder.filePath("numbers.txt");
        constexpr int kCount = 10 * TStatusBarSink::kCallsPerClockReading;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QByteArray text;
            for (int i = 0; i < kCount; ++i)
                text += QByteArray::number(i % 97) + ' ';
            QCOMPARE(file.write(text), text.size());
        }

        TReadingLog log(bar->findChild<QLabel*>());
        QCoreApplication::postEvent(edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a"));
        log.Reading = true;
        TVector signal;
        ReadSignalFile(path.toStdString(), signal, sink);
        log.Reading = false;
        QCOMPARE(signal.size(), std::size_t{kCount});

        QCOMPARE(log.InputWhileReading, 0);
        // Five or six progress texts were painted, each further on in the file.
        QVERIFY2(log.PaintedTexts.size() >= 5, qPrintable(log.PaintedTexts.join(" | ")));
        for (qsizetype i = 0; i < log.PaintedTexts.size(); ++i) {
            QVERIFY(log.PaintedTexts[i].startsWith("Loading file "));
            QVERIFY(i == 0 || log.PaintedTexts[i] != log.PaintedTexts[i - 1]);
        }
        // The key press was only held back: it arrives once the loop runs.
        QTRY_COMPARE(edit->text(), "a");
        QCOMPARE(sink.Text(), "Ready");
    }
};

QTEST_MAIN(TUiPartsTest)
#include "tst_uiparts.moc"
