// The window's small parts: the display scale of a level, the chart line's
// fast extremes and sampling, how a failure's caption and text are formed, and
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
#include <random>
#include <stdexcept>
#include <vector>

#include "ChartPanels.h"
#include "Failure.h"
#include "FailureDisplay.h"
#include "ReadingLog.h"
#include "StatusBarSink.h"
#include "WavUtils.h"

namespace {

// Both samplings of a line side by side: the line's own and the plain graph's.
class TSamplingProbe : public TChartLine {
public:
    using TChartLine::TChartLine;
    QVector<QCPGraphData> Sampled(bool plain) const
    {
        const QCPRange keys = keyAxis()->range();
        const auto begin = data()->findBegin(keys.lower);
        const auto end = data()->findEnd(keys.upper);
        QVector<QCPGraphData> line;
        if (plain)
            QCPGraph::getOptimizedLineData(&line, begin, end);
        else
            getOptimizedLineData(&line, begin, end);
        return line;
    }
    QCPRange PlainValueRange(bool& found, const QCPRange& keys) const
    {
        return QCPGraph::getValueRange(found, QCP::sdBoth, keys);
    }
};

}  // namespace

class TUiPartsTest : public QObject {
    Q_OBJECT
private slots:
    void levelScaleIsNearestDouble_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<double>("scale");
        QTest::newRow("negative level unscaled") << -3 << 1.0;
        QTest::newRow("level 0 unscaled") << 0 << 1.0;
        QTest::newRow("level 1") << 1 << 0.7071067811865476;
        QTest::newRow("level 2 exact") << 2 << 0.5;
        QTest::newRow("level 3") << 3 << 0.3535533905932738;
        QTest::newRow("level 8 exact") << 8 << 0.0625;
        QTest::newRow("level 9") << 9 << 0.04419417382415922;
    }
    void levelScaleIsNearestDouble()
    {
        QFETCH(int, level);
        QFETCH(double, scale);
        // Bit-exact: the scale must be the nearest double, not within a tolerance.
        const double actual = LevelScale(level);
        QCOMPARE(std::memcmp(&scale, &actual, sizeof(double)), 0);
    }

    void levelScaleMatchesExtendedPrecisionForEveryUsableLevel()
    {
        for (int level = 1; level <= 60; ++level) {
            const long double exact = std::pow(2.0L, -level / 2.0L);
            QCOMPARE(LevelScale(level), static_cast<double>(exact));
        }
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

    void failureMessageNamesMemoryShortage()
    {
        QCOMPARE(FailureMessage(Failure(kInvalidWaveletOrder)), QString::fromUtf8(kInvalidWaveletOrder));
        QCOMPARE(FailureMessage(std::runtime_error("I/O error 5")), "I/O error 5");
        QCOMPARE(FailureMessage(std::bad_alloc()), "Out of memory");
        // What a vector really throws when asked for more than it can ever hold.
        try {
            std::vector<TVector> levels;
            levels.reserve(levels.max_size() + 1);
            QFAIL("a reservation beyond max_size succeeded");
        } catch (const std::length_error& e) {
            QCOMPARE(FailureMessage(e), "Out of memory");
        }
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

    // The line's block extremes must give exactly what reading every point gives.
    void chartLineMatchesPlainGraph_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("factor");
        QTest::addColumn<int>("width");
        QTest::newRow("few points") << 300 << 1.0 << 600;
        QTest::newRow("block edges") << 4 * int(TChartLine::kBlock) + 1 << 0.5 << 97;
        QTest::newRow("many points") << 200003 << 0.7071067811865476 << 640;
        QTest::newRow("narrow chart") << 50000 << 1.0 << 13;
    }
    void chartLineMatchesPlainGraph()
    {
        QFETCH(int, count);
        QFETCH(double, factor);
        QFETCH(int, width);
        TVector values(static_cast<std::size_t>(count));
        std::mt19937_64 random(static_cast<std::uint64_t>(count));
        std::normal_distribution<double> noise;
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = std::sin(double(i) * 3e-4) * 100 + noise(random) + (i % 5000 == 7 ? 40 : 0);
        QCustomPlot chart;
        chart.resize(width + 80, 200);
        auto* line = new TSamplingProbe(chart.xAxis, chart.yAxis, values, factor);
        line->setAdaptiveSampling(true);
        QCOMPARE(line->data()->size(), count);
        QCOMPARE(line->data()->at(count - 1)->value, values.back() * factor);

        const double n = count;
        const QList<QCPRange> views{{0, n - 1},     {0.5, n * 0.3},  {n * 0.4, n * 0.41}, {n * 0.9, n + 50},
                                    {-20, n * 0.02}, {n * 0.5, n * 0.5 + 3}, {n * 0.25 + 0.25, n * 0.75 - 0.5}};
        for (const QCPRange& view : views) {
            chart.xAxis->setRange(view);
            chart.replot();  // lays out the axes so pixels map to keys
            const QVector<QCPGraphData> plain = line->Sampled(true);
            const QVector<QCPGraphData> fast = line->Sampled(false);
            QCOMPARE(fast.size(), plain.size());
            for (qsizetype i = 0; i < plain.size(); ++i)
                QVERIFY2(fast[i].key == plain[i].key && fast[i].value == plain[i].value,
                         qPrintable(QString("point %1 of %2").arg(i).arg(plain.size())));

            bool found = false;
            bool plainFound = false;
            const QCPRange range = line->getValueRange(found, QCP::sdBoth, view);
            const QCPRange expected = line->PlainValueRange(plainFound, view);
            QCOMPARE(found, plainFound);
            QCOMPARE(range, expected);
        }
        for (const QCPRange& keys : {QCPRange(), QCPRange(n, n + 9), QCPRange(2.25, 2.75), QCPRange(-5, -1)}) {
            bool found = true;
            bool plainFound = false;
            const QCPRange range = line->getValueRange(found, QCP::sdBoth, keys);
            const QCPRange expected = line->PlainValueRange(plainFound, keys);
            QCOMPARE(found, plainFound);
            if (found)
                QCOMPARE(range, expected);
        }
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
