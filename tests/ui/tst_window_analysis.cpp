// The window's analysis and synthesis as a user drives them: the charts an
// analysis stacks and their values, failures, the controls' values handed to
// the engine, the details group, and Save. Expected values come from the
// engine itself where the window only has to pass them on, and from
// hand-checked figures where it scales.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <map>

#include <sys/resource.h>
#include <unistd.h>

#include "tests/ui/WindowFixture.h"
#include "ui/UserSettings.h"
#include "wavelet/WavUtils.h"
#include "workflow/Denoising.h"
#include "workflow/DetailChoiceText.h"

namespace {

// Caps the process's address space `headroom` bytes above what it maps now,
// so that a request of many gigabytes fails on every machine, whatever its
// memory and overcommit setting; the previous cap returns with the scope.
class TAddressSpaceCap {
public:
    // Lowers only the soft limit and leaves the hard one alone, because a process without
    // privileges may raise its soft limit again only as far as the hard one. That is what lets the
    // destructor undo the cap. The measure is taken at construction, so build it right before the
    // step that should run short of memory: whatever was mapped earlier does not count against the
    // headroom.
    explicit TAddressSpaceCap(rlim_t headroom)
    {
        // The first number in statm is the total size of the process's mappings, counted in pages,
        // which is the same quantity that RLIMIT_AS limits.
        std::ifstream statm("/proc/self/statm");
        rlim_t mappedPages = 0;
        statm >> mappedPages;
        getrlimit(RLIMIT_AS, &Previous);
        rlimit capped = Previous;
        // With 50000 pages of 4096 bytes mapped and a headroom of 4194304, the soft limit becomes
        // 204800000 + 4194304 = 208994304 bytes. The hard limit bounds the result, since setrlimit
        // refuses a soft limit above it.
        capped.rlim_cur = std::min(Previous.rlim_max, mappedPages * rlim_t(sysconf(_SC_PAGESIZE)) + headroom);
        // If statm could not be read, the page count is useless, so the limit is not touched at
        // all and Applied stays false.
        Applied = statm && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    // Restores even when the cap was not applied; Previous then equals the limit in force, so the
    // call changes nothing.
    ~TAddressSpaceCap() { setrlimit(RLIMIT_AS, &Previous); }
    // A copy would put the old limit back when it went out of scope, ending the cap while the
    // first object still stood for it.
    TAddressSpaceCap(const TAddressSpaceCap&) = delete;
    TAddressSpaceCap& operator=(const TAddressSpaceCap&) = delete;

    // Tests must check this before the step they want to fail: without the cap the allocation
    // might succeed, and the test would then judge something else.
    bool Applied = false;

private:
    // The soft and hard limits as they stood before the cap, kept together because setrlimit sets
    // both at once.
    rlimit Previous{};
};

}  // namespace

// Qt Test runs each private slot as a test of its own, except those ending in _data, which supply
// rows to the test of the same name. Window, Failures, SaveAnswers and the helpers that find
// controls and charts come from the fixture. A test prepares SaveAnswers before it triggers Save,
// and reads Failures afterwards to see which boxes the window would have shown.
class TWindowAnalysisTest : public TWindowFixture {
    Q_OBJECT

private slots:
    // Checks the column's layout: the signal on top, then the approximation, then the details from
    // the deepest level up to level 1. Every chart is 200 high and as wide as the viewport.
    void analyzeStacksChartsInTheirOrder()
    {
        const QString path =
            WriteFile("hundred.txt", NumbersText(100, [](int i) { return std::sin(i * 0.3) * 10; }).toUtf8());
        Load(path);
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QCOMPARE(Titles(), QStringList({path, "Approximation on level 3", "Details on level 3", "Details on level 2",
                                        "Details on level 1"}));
        const auto charts = Charts();
        // Level 3 gives one signal, one approximation and three detail charts, 5 * 200 = 1000
        // pixels. That is more than the viewport's height here, which is why the vertical scroll
        // bar has to show.
        QCOMPARE(ChartBox()->widget()->height(), 1000);
        QVERIFY(ChartBox()->verticalScrollBar()->isVisible());
        QVERIFY(!ChartBox()->horizontalScrollBar()->isVisible());
        // The viewport's width already excludes the vertical scroll bar, so charts of exactly this
        // width need no horizontal one.
        const int viewportWidth = ChartBox()->viewport()->width();
        for (std::size_t i = 0; i < charts.size(); ++i)
            QCOMPARE(charts[i]->geometry(), QRect(0, int(i) * 200, viewportWidth, 200));
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(SynthesizeButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), AnalyzeButton());

        // The wheel over a chart zooms it; with Shift it scrolls the column.
        Wheel(charts[1], -120);
        // The bar still at 0 shows that the plain wheel event stayed with the chart and was not
        // passed on to the scroll area.
        QCOMPARE(ChartBox()->verticalScrollBar()->value(), 0);
        Wheel(charts[1], -120, Qt::ShiftModifier);
        QVERIFY(ChartBox()->verticalScrollBar()->value() > 0);
    }

    // Counts afterReplot signals per chart. The signal chart exists before Analyze and is hooked
    // up first; the others exist only after the click and are hooked up before the event loop runs
    // again, so no drawing is missed.
    void analyzeDrawsEachChartOnce()
    {
        // Drawing millions of points is most of what Analyze adds to the
        // transform: each chart is drawn once, after the handler, at the
        // size the column gives it, however often it was resized meanwhile.
        LoadNumbers("wave.txt", NumbersText(4000, [](int i) { return std::sin(i * 0.01) + (i % 7) * 0.1; }));
        LevelEdit()->SetValue(5);
        // Lets the drawing that loading and the level change asked for finish first; otherwise it
        // would be counted as part of Analyze.
        QTest::qWait(50);
        std::map<QCustomPlot*, int> replots;
        const auto count = [this, &replots](QCustomPlot* chart) {
            connect(chart, &QCustomPlot::afterReplot, this, [chart, &replots] { ++replots[chart]; });
        };
        QCustomPlot* signalChart = Charts().front();
        count(signalChart);
        ClickAnalyze();
        const auto charts = Charts();
        // One signal, one approximation and five details.
        QCOMPARE(charts.size(), std::size_t{7});
        for (QCustomPlot* chart : charts) {
            if (chart == signalChart)
                continue;
            // replotTime() is 0 until a chart has been drawn for the first time, so this catches a
            // drawing that happened before the counter was connected.
            QCOMPARE(chart->replotTime(), 0.0);  // not drawn within the handler
            count(chart);
        }
        // Runs the event loop so that the queued drawings happen. A chart that was not drawn at
        // all reads as 0 from the map and fails the comparison just like one drawn twice.
        QTest::qWait(100);
        for (QCustomPlot* chart : charts)
            QCOMPARE(replots[chart], 1);
    }

    // When the viewport is higher than the charts need, the spare height goes between the
    // approximation and the details: the first two charts hang from the top and the detail chart
    // sits on the bottom edge. In a viewport 800 high the charts start at 0, 200 and 600, leaving
    // a band from 400 to 600.
    void tallWindowLeavesBandAboveDetails()
    {
        LoadNumbers("eight.txt", "1 2 3 4 5 6 7 8");
        LevelEdit()->SetValue(1);
        ClickAnalyze();
        Window->resize(700, 1000);
        // The new size reaches the viewport through the event loop, so the test waits for it.
        // Above 700 there is certainly spare room, as the three charts take 600.
        QTRY_VERIFY(ChartBox()->viewport()->height() > 700);
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{3});
        const QRect view = ChartBox()->viewport()->rect();
        QCOMPARE(charts[2]->geometry(), QRect(0, view.height() - 200, view.width(), 200));
        QCOMPARE(ChartBox()->widget()->geometry(), view);
        QCOMPARE(charts[0]->geometry(), QRect(0, 0, view.width(), 200));
        QCOMPARE(charts[1]->geometry(), QRect(0, 200, view.width(), 200));
        QVERIFY(!ChartBox()->verticalScrollBar()->isVisible());
    }

    // Compares every plotted point with the engine's own decomposition multiplied by LevelScale of
    // its level. The signal has 13 samples, an odd number, so a level that does not halve evenly
    // is covered too.
    void chartsShowValuesScaledByLevel()
    {
        const TVector signal = LoadNumbers("ramp.txt", NumbersText(13, [](int i) { return i * 1.5 - 4.0; }));
        OrderEdit()->SetValue(2);
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        QVERIFY(Failures.empty());
        TDecomposition expected;
        Decompose(signal, 2, 3, expected);
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{5});
        // The x values are plain sample indices starting at 0 on every level, so the axis of a
        // chart with n values runs from 0 to n - 1 and not over the signal's length.
        const auto compare = [](QCustomPlot* chart, const TVector& values, int level) {
            const QVector<QPointF> points = Points(chart->graph(0));
            QCOMPARE(points.size(), qsizetype(values.size()));
            for (std::size_t i = 0; i < values.size(); ++i) {
                QCOMPARE(points[qsizetype(i)].x(), double(i));
                QCOMPARE(points[qsizetype(i)].y(), values[i] * LevelScale(level));
            }
            QCOMPARE(chart->graph(0)->pen().color(), QColor(Qt::red));
            QCOMPARE(chart->xAxis->range().lower, 0.0);
            QCOMPARE(chart->xAxis->range().upper, double(values.size() - 1));
        };
        // The signal goes through the same comparison as level 0, so its values are held against
        // LevelScale(0).
        compare(charts[0], signal, 0);
        compare(charts[1], expected.Approximation, 3);
        // Details[0] belongs to level 1, while the charts run from the deepest level down the
        // column: k = 3 is charts[2] against Details[2], and k = 1 is charts[4] against
        // Details[0].
        for (int k = 3; k >= 1; --k)
            compare(charts[std::size_t(5 - k)], expected.Details[std::size_t(k - 1)], k);
    }

    // Independent of the engine's code, unlike the test before it. At order 1 and level 1 the
    // scaled approximation is the mean of each pair, (1 + 2) / 2 = 1.5 and (3 + 4) / 2 = 3.5, and
    // the scaled detail is half the difference, (1 - 2) / 2 = (3 - 4) / 2 = -0.5.
    void haarChartsMatchHandValues()
    {
        LoadNumbers("four.txt", "1 2 3 4");
        OrderEdit()->SetValue(1);
        LevelEdit()->SetValue(1);
        ClickAnalyze();
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{3});
        const auto approx = Points(charts[1]->graph(0));
        const auto detail = Points(charts[2]->graph(0));
        QCOMPARE(approx.size(), 2);
        QCOMPARE(detail.size(), 2);
        // The bounds are relative, the expected value times epsilon, which leaves room for
        // rounding in the filter and the scale but for no real error.
        const double ulp = std::numeric_limits<double>::epsilon();
        QVERIFY(std::abs(approx[0].y() - 1.5) <= 1.5 * ulp && std::abs(approx[1].y() - 3.5) <= 3.5 * ulp);
        QVERIFY(std::abs(detail[0].y() + 0.5) <= 0.5 * ulp && std::abs(detail[1].y() + 0.5) <= 0.5 * ulp);
    }

    // At order 3, 100 samples allow level 5 but not level 6, so the same file gives both a failure
    // before any success and one after it. The two leave the signal chart at different sizes: it
    // fills the viewport if no analysis has succeeded yet, and keeps its 200 pixels once one has.
    void analyzeFailureKeepsSignalChartAsItWas()
    {
        const QString path = WriteFile("hundred.txt", NumbersText(100, [](int i) { return double(i % 7); }).toUtf8());
        Load(path);
        OrderEdit()->SetValue(3);
        LevelEdit()->SetValue(6);
        ClickAnalyze();
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, kShorterThanFilter);
        QVERIFY(Failures[0].AnalyzeEnabled);
        QVERIFY(!Failures[0].SynthesizeEnabled);
        QCOMPARE(Titles(), QStringList({path}));
        QCOMPARE(Charts()[0]->geometry(), ChartBox()->viewport()->rect());

        // After a success the signal chart stays at the top, 200 high.
        LevelEdit()->SetValue(5);
        ClickAnalyze();
        QCOMPARE(Titles().size(), 7);
        QCOMPARE(Titles()[6], "Details on level 1");
        // Changing the level is enough to drop the charts of level 5; the failing click that
        // follows finds only the signal chart and must leave it so.
        LevelEdit()->SetValue(6);
        QCOMPARE(Titles(), QStringList({path}));
        ClickAnalyze();
        QCOMPARE(Failures.size(), std::size_t{2});
        QCOMPARE(Titles(), QStringList({path}));
        QCOMPARE(Charts()[0]->geometry(), QRect(0, 0, ChartBox()->viewport()->width(), 200));
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
    }

    // An empty file is a valid signal of no samples: loading reports no failure and draws an empty
    // chart, and Analyze stays enabled. Only the engine turns the signal down, as shorter than its
    // filter.
    void emptyFileLoadsButCannotBeAnalyzed()
    {
        const QString path = WriteFile("empty.txt", "");
        Load(path);
        QVERIFY(Failures.empty());
        QCOMPARE(Titles(), QStringList({path}));
        QCOMPARE(Charts()[0]->graph(0)->dataCount(), 0);
        QVERIFY(AnalyzeButton()->isEnabled());
        ClickAnalyze();
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, kShorterThanFilter);
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
    }

    // The failure's own text stays the box's text; the line under it says
    // what it was about, with the numbers: here a header line that ended
    // the reading before the first number, so the load said "Ready".
    void failureBoxExplainsUnderItsText()
    {
        const QString path = WriteFile("header.txt", "time value\n0 1\n1 2\n");
        Load(path);
        QVERIFY(Failures.empty());
        QCOMPARE(StatusText(), "Ready");
        OrderEdit()->SetValue(4);
        LevelEdit()->SetValue(2);
        ClickAnalyze();
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, kShorterThanFilter);
        // The figures follow from the inputs: order 4 has 2 * 4 = 8 taps, and the file is 11 + 4 +
        // 4 = 19 bytes counting the line ends. Reading stops at byte 0 because the very first word
        // is not a number, which leaves 0 samples.
        QCOMPARE(Failures[0].Explanation,
                 "The signal has 0 samples, and level 2 was asked for: at order 4 (db4, 8 taps) it is too short for "
                 "any level; level 2 needs at least 13 samples. Reading stopped at byte 0 of 19: 'time' is not a "
                 "number. If its first line names columns, it can be read as a table.");

        // A rebuilt signal saved into a folder that is not there.
        LoadNumbers("sixteen.txt", NumbersText(16, [](int i) { return double(i % 5); }));
        OrderEdit()->SetValue(1);
        ClickAnalyze();
        ClickSynthesize();
        // The missing part is the folder, not just the file, so the file cannot be created and the
        // explanation can name the reason.
        const QString nowhere = Folder->filePath("no such folder/out.txt");
        SaveAnswers = {nowhere};
        Trigger("mniSave");
        QCOMPARE(Failures.size(), std::size_t{2});
        QCOMPARE(Failures[1].Text, "Invalid filename.");
        QCOMPARE(Failures[1].Explanation, "Writing the file '" + nowhere + "' failed: the folder does not exist.");
    }

    // Uses the choice in force at the start, which keeps no details, so the expected line is the
    // one ReconstructApproximation makes from the approximation alone.
    void synthesizeDrawsRebuiltSignalAndSaveWritesIt()
    {
        const TVector signal = LoadNumbers("ramp.txt", NumbersText(16, [](int i) { return double(i * i % 11); }));
        OrderEdit()->SetValue(2);
        LevelEdit()->SetValue(2);
        ClickAnalyze();
        // With level 2 the charts are signal, approximation, level 2, level 1, so index 3 is the
        // level 1 details. They are copied before Synthesize in order to show afterwards that it
        // left them alone.
        const auto detailBefore = Points(Charts()[3]->graph(0));
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QVERIFY(Failures.empty());
        // A rebuilt line that is already drawn cannot be asked for again until an analysis or a
        // changed choice gives something new to rebuild.
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(AnalyzeButton()->isEnabled());

        TDecomposition expected;
        Decompose(signal, 2, 2, expected);
        TVector rebuilt;
        ReconstructApproximation(expected, rebuilt);
        QCustomPlot* signalChart = Charts()[0];
        QCOMPARE(signalChart->graphCount(), 2);
        QCOMPARE(signalChart->graph(1)->pen().color(), QColor(0, 128, 0));
        const auto rebuiltPoints = Points(signalChart->graph(1));
        QCOMPARE(rebuiltPoints.size(), qsizetype(rebuilt.size()));
        for (std::size_t i = 0; i < rebuilt.size(); ++i)
            QCOMPARE(rebuiltPoints[qsizetype(i)], QPointF(double(i), rebuilt[i]));
        // The detail charts keep what the analysis found, though the details are now zero.
        QCOMPARE(Points(Charts()[3]->graph(0)), detailBefore);
        // The axes cover both lines.
        const auto [low, high] = std::minmax_element(rebuilt.begin(), rebuilt.end());
        // The signal i * i % 11 runs from 0 (i = 0) to 9 (i = 3). The 0.0 here and the 10.0 - 1 =
        // 9 below stand for those two ends, so the axis has to reach the signal as well as the
        // rebuilt line.
        QVERIFY(signalChart->yAxis->range().lower <= std::min(*low, 0.0));
        QVERIFY(signalChart->yAxis->range().upper >= std::max(*high, 10.0) - 1);

        const QString first = Folder->filePath("first.txt");
        const QString second = Folder->filePath("second.txt");
        SaveAnswers = {first, second};
        Trigger("mniSave");
        Trigger("mniSave");
        // Each value takes 25 bytes in the file, line end included, so the size gives the number
        // of values written. Saving twice shows that writing does not use up or alter the rebuilt
        // signal.
        QCOMPARE(ReadFile(first).size(), qsizetype(25 * rebuilt.size()));
        QCOMPARE(ReadFile(first), ReadFile(second));
        QVERIFY(Failures.empty());

        // Analyzing again gives the same charts as the first time.
        ClickAnalyze();
        QCOMPARE(Charts().size(), std::size_t{4});
        // The rebuilt line belongs to the analysis it came from, so a new analysis removes it and
        // only the signal's own line remains.
        QCOMPARE(Charts()[0]->graphCount(), 1);
        QCOMPARE(Points(Charts()[3]->graph(0)), detailBefore);
    }

    void saveWritesNothingBeforeSynthesisAndFailsQuietly()
    {
        const QString existing = WriteFile("existing.txt", "1 2 3");
        SaveAnswers = {existing};
        Trigger("mniSave");
        // Save without a rebuilt signal still writes its file: the old text \"1 2 3\" is replaced
        // by nothing. The file must end up empty, not untouched.
        QCOMPARE(ReadFile(existing), QByteArray());

        LoadNumbers("four.txt", "1 2 3 4 5 6 7 8");
        OrderEdit()->SetValue(1);
        ClickAnalyze();
        // Signal, approximation and three details: the level control was not touched and stands at
        // 3.
        QCOMPARE(Titles().size(), 5);
        const QStringList titles = Titles();
        SaveAnswers = {Folder->filePath("no/such/folder/out.txt")};
        Trigger("mniSave");
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, "Invalid filename.");
        // A failed Save must not cost the user the analysis, so the charts stay and Synthesize can
        // still be clicked.
        QCOMPARE(Titles(), titles);
        QVERIFY(Failures[0].SynthesizeEnabled);
        QVERIFY(SynthesizeButton()->isEnabled());

        // An answer without a file name is a dialog that was cancelled; the window must carry on
        // as if Save had not been chosen.
        SaveAnswers = {std::nullopt};
        Trigger("mniSave");
        QCOMPARE(Titles(), titles);
        QVERIFY(SynthesizeButton()->isEnabled());
    }

    // The charts and the rebuilt signal belong to the order and level they were made with. As soon
    // as either control changes, by an arrow key or by typing, they go, and the next Save has
    // nothing to write.
    void changingParametersDiscardsAnalysis()
    {
        const QString path = WriteFile("eight.txt", "1 2 3 4 5 6 7 8");
        Load(path);
        OrderEdit()->SetValue(1);
        LevelEdit()->SetValue(2);
        ClickAnalyze();
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(Charts()[0]->graphCount(), 2);

        LevelEdit()->setFocus();
        QTest::keyClick(LevelEdit(), Qt::Key_Up);
        QCOMPARE(LevelEdit()->text(), "3");
        QCOMPARE(Titles(), QStringList({path}));
        QCOMPARE(Charts()[0]->graphCount(), 1);
        // The signal chart keeps the height it had in the column and does not grow back to fill
        // the viewport, so it does not jump when the user analyzes again.
        QCOMPARE(Charts()[0]->geometry(), QRect(0, 0, ChartBox()->viewport()->width(), 200));
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(AnalyzeButton()->isEnabled());

        const QString saved = Folder->filePath("saved.txt");
        SaveAnswers = {saved};
        Trigger("mniSave");
        // An empty file proves that the rebuilt signal itself was dropped, not just its line in
        // the chart.
        QCOMPARE(ReadFile(saved), QByteArray());

        // Typing into the order control discards as well.
        ClickAnalyze();
        QCOMPARE(Titles().size(), 5);
        SetText(OrderEdit(), "2");
        QCOMPARE(Titles(), QStringList({path}));
    }

    // A mouse click takes the focus away from the order control before the button acts, and
    // leaving the control clamps 15 to its maximum of 10. The engine therefore sees 10, where the
    // accelerator in the next test hands it the typed 15.
    void mouseClickClampsBeforeAnalyzing()
    {
        const TVector signal = LoadNumbers("hundred.txt", NumbersText(100, [](int i) { return std::cos(i * 0.1); }));
        SetText(OrderEdit(), "15");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QCOMPARE(OrderEdit()->text(), "10");
        TDecomposition expected;
        Decompose(signal, 10, 3, expected);
        // The last approximation value depends on the filter's length and coefficients, so
        // comparing this one is enough to tell which order was used.
        QCOMPARE(Points(Charts()[1]->graph(0)).constLast().y(), expected.Approximation.back() * LevelScale(3));

        // An empty order control reads as 1 and stays empty.
        SetText(OrderEdit(), "");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QCOMPARE(OrderEdit()->text(), "");
        Decompose(signal, 1, 3, expected);
        QCOMPARE(Points(Charts()[1]->graph(0)).constLast().y(), expected.Approximation.back() * LevelScale(3));
    }
    // Each row names the control to type into, the text, the failure expected and the titles
    // expected below the signal's. An empty failure marks a row that must succeed; the rows that
    // fail have no titles.
    void acceleratorHandsTypedValuesToTheEngine_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("analysisTitles");
        QTest::newRow("order 15") << "OrderEdit"
                                  << "15" << kInvalidOrder << QStringList();
        QTest::newRow("order 0") << "OrderEdit"
                                 << "0" << kInvalidOrder << QStringList();
        QTest::newRow("level -1") << "LevelEdit"
                                  << "-1"
                                  << "Range check error." << QStringList();
        QTest::newRow("level 12 too deep") << "LevelEdit"
                                           << "12" << kShorterThanFilter << QStringList();
        // Two thousand million empty detail vectors, 48 GB, are more than the
        // capped address space holds.
        QTest::newRow("level beyond memory") << "LevelEdit"
                                             << "2000000000"
                                             << "Out of memory." << QStringList();
        QTest::newRow("level empty reads 1")
            << "LevelEdit"
            << "" << QString() << QStringList({"Approximation on level 1", "Details on level 1"});
        QTest::newRow("level 0") << "LevelEdit"
                                 << "0" << QString() << QStringList({"Approximation on level 0"});
    }

    // Alt+A runs Analyze without moving the focus, so the control does not clamp and the engine
    // gets what was typed, even out of range. The test checks that focus and text survive the
    // analysis, and only then leaves the control.
    void acceleratorHandsTypedValuesToTheEngine()
    {
        QFETCH(QString, control);
        QFETCH(QString, typed);
        QFETCH(QString, failure);
        QFETCH(QStringList, analysisTitles);
        const QString path = WriteFile("sixteen.txt", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16");
        Load(path);
        auto* spin = Window->findChild<TSpinEdit*>(control);
        SetText(spin, typed);
        QCOMPARE(QApplication::focusWidget(), spin);

        {
            // One GiB is ample for the rows that succeed on 16 samples, yet far below the
            // 2000000000 * 24 bytes that the deepest level asks for.
            const TAddressSpaceCap cap(rlim_t{1} << 30);
            QVERIFY(cap.Applied);
            QTest::keyClick(spin, Qt::Key_A, Qt::AltModifier);
            // The accelerator may act only once the event loop runs, so the wait has to stay
            // inside the cap's scope. Either outcome ends it: a recorded failure, or charts
            // besides the signal's.
            QTRY_VERIFY(!Failures.empty() || Titles().size() > 1);
        }
        QCOMPARE(QApplication::focusWidget(), spin);
        QCOMPARE(spin->text(), typed);
        QVERIFY(AnalyzeButton()->isEnabled());
        if (!failure.isEmpty()) {
            QCOMPARE(Failures.size(), std::size_t{1});
            QCOMPARE(Failures[0].Text, failure);
            QVERIFY(!SynthesizeButton()->isEnabled());
            QCOMPARE(Titles(), QStringList({path}));
        } else {
            QVERIFY(Failures.empty());
            QCOMPARE(Titles(), QStringList({path}) + analysisTitles);
            QVERIFY(SynthesizeButton()->isEnabled());
        }
        // Leaving the control afterwards clamps only an integer out of range.
        QTest::keyClick(spin, Qt::Key_Tab);
        // Text that is no integer, such as the empty one, has nothing to clamp and must stay as
        // typed. An integer is brought to the nearest bound: 15 in the order control becomes 10,
        // and 12 in the level control becomes 9.
        const std::optional<std::int32_t> value = TSpinEdit::ParseInteger(typed);
        if (!value)
            QCOMPARE(spin->text(), typed);
        else
            QCOMPARE(spin->text(), QString::number(std::clamp(*value, spin->MinValue, spin->MaxValue)));
    }

    // Components that find no memory: the box says so, the level charts go
    // on drawing the coefficients and the menu says that they do; the choice
    // kept for the next run stays. Ticked again with the memory back, the
    // components show.
    void componentsWithoutMemoryLeaveTheMenuUnticked()
    {
        LoadNumbers("long.txt", NumbersText(200000, [](int i) { return std::sin(i * 0.01) + (i % 7) * 0.1; }));
        LevelEdit()->SetValue(5);
        ClickAnalyze();
        auto* components = Window->findChild<QAction*>("mniLevelComponents");
        // At level 5 the approximation has far fewer values than the signal, so this count tells
        // coefficients from components, which have one value per sample.
        const int coefficients = static_cast<int>(Charts()[1]->graph(0)->dataCount());
        {
            // Six components of 1.6 MB each.
            const TAddressSpaceCap cap(rlim_t{4} << 20);
            // The six components need about 9.6 MB together, more than the 4 MiB of headroom. The
            // cap ends with this block, so the checks that follow run with memory available again.
            QVERIFY(cap.Applied);
            components->trigger();
        }
        QCOMPARE(FailureTexts(), QStringList{"Out of memory."});
        QVERIFY(!components->isChecked());
        QCOMPARE(Charts()[1]->graph(0)->dataCount(), coefficients);
        // The setting records what the user asked for, not what could be shown, so it is true
        // while the menu item is unticked.
        QVERIFY(QSettings(kSettingsOrganization, kSettingsApplication).value(kLevelComponentsKey).toBool());

        components->trigger();
        QVERIFY(components->isChecked());
        // 200000 points, the signal's own length, show that the chart now draws a component and no
        // longer the coefficients.
        QCOMPARE(Charts()[1]->graph(0)->dataCount(), 200000);
        QCOMPARE(Failures.size(), std::size_t{1});
    }

    // A failure box that cannot be made (no memory for it): the failure's
    // text goes to the status bar (and standard error), and the window goes on.
    void aFailureWhoseBoxFailsIsToldInTheStatusBar()
    {
        TUserDialogs dialogs = AnsweredDialogs();
        // Takes the place of the fixture's recorder, so in this test Failures stays empty whatever
        // happens and only the status bar can show that the failure was told.
        dialogs.ShowFailure = [](QWidget*, const QString&, const QString&, const QString&) { throw std::bad_alloc(); };
        Window = std::make_unique<TfmMain>(dialogs);
        Window->show();
        // Loading a file that does not exist is the simplest way to a failure; its text must come
        // through although the box throws.
        Window->LoadFile(FileName(Folder->filePath("missing.txt")));
        QCOMPARE(StatusText(), "File not found.");
        LoadNumbers("wave.txt", NumbersText(64, [](int i) { return std::sin(i * 0.1); }));
        ClickAnalyze();
        // Signal, approximation and three details: the exception did not leave the window unable
        // to load and analyze.
        QCOMPARE(Titles().size(), qsizetype(5));
    }

    // A chart that gets no memory for its image says so in the status bar,
    // in place of "Ready", until it is drawn again.
    void chartsWithoutMemoryToDrawOnSaySo()
    {
        LoadNumbers("wave.txt", NumbersText(4000, [](int i) { return std::sin(i * 0.01); }));
        ClickAnalyze();
        QTest::qWait(20);
        QCOMPARE(StatusText(), "Ready");
        QCustomPlot* chart = Charts()[1];
        const QSize size = chart->size();
        {
            // A 16000 x 4000 image is 256 MB.
            const TAddressSpaceCap cap(rlim_t{64} << 20);
            QVERIFY(cap.Applied);
            chart->resize(16000, 4000);
            // An immediate refresh draws and repaints before the call returns. A queued one could
            // run after the cap had ended and would then find its memory.
            chart->replot(QCustomPlot::rpImmediateRefresh);
        }
        QCOMPARE(StatusText(), "Out of memory: some charts could not be drawn");
        chart->resize(size);
        // The message goes only when the chart has really been drawn, so it gets its old size back
        // and is drawn once more with the limit lifted.
        chart->replot(QCustomPlot::rpImmediateRefresh);
        QCOMPARE(StatusText(), "Ready");
    }

    // The level control holds 12, beyond its maximum of 9, which it would clamp on losing the
    // focus, and a changed level discards the analysis. Opening the menu must therefore not count
    // as leaving the control.
    void menuLeavesTypedLevelAndResultsAlone()
    {
        LoadNumbers("wave.txt", NumbersText(5000, [](int i) { return std::sin(i * 0.01) * 10 + std::sin(i * 0.7); }));
        SetText(OrderEdit(), "1");
        QTest::keyClick(OrderEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QTest::keyClicks(LevelEdit(), "12");  // over the text that Tab selected
        QCOMPARE(LevelEdit()->text(), "12");
        QTest::keyClick(LevelEdit(), Qt::Key_A, Qt::AltModifier);
        // Signal, approximation and twelve details. At order 1 the 5000 samples are long enough
        // for level 12, so the engine accepts what the control itself would not keep.
        QTRY_COMPARE(Titles().size(), 14);
        QTest::keyClick(LevelEdit(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(Charts()[0]->graphCount(), 2);
        const QStringList titles = Titles();

        // File, Save... from the keyboard: the menu bar takes the keys and
        // hands them back to the level control, which keeps its text, and the
        // rebuilt signal is what gets written.
        auto* fileMenu = Window->findChild<QMenu*>("mnuFile");
        const QString saved = Folder->filePath("rebuilt.txt");
        SaveAnswers = {saved};
        QTest::keyClick(LevelEdit(), Qt::Key_F, Qt::AltModifier);
        QCOMPARE(QApplication::activePopupWidget(), fileMenu);
        QCOMPARE(LevelEdit()->text(), "12");
        QCOMPARE(Titles(), titles);
        QTest::keyClick(fileMenu, Qt::Key_Down);
        QTest::keyClick(fileMenu, Qt::Key_Return);
        // 25 bytes for each of the 5000 values. Had the menu made the control clamp, the rebuilt
        // signal would be gone and the file empty.
        QCOMPARE(ReadFile(saved).size(), qsizetype(25 * 5000));
        QTRY_COMPARE(QApplication::focusWidget(), LevelEdit());
        QCOMPARE(LevelEdit()->text(), "12");
        QCOMPARE(Titles(), titles);
        QCOMPARE(Charts()[0]->graphCount(), 2);
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(Failures.empty());

        // A click on Analyze moves the focus first, and so analyzes at level 9.
        ClickAnalyze();
        QCOMPARE(LevelEdit()->text(), "9");
        // Signal, approximation and nine details, after the click clamped 12 to 9.
        QCOMPARE(Titles().size(), 11);
        QVERIFY(Failures.empty());
    }

    // Level 0 means no decomposition step: the approximation is the signal itself, there are no
    // detail charts, and rebuilding gives the signal back. Alt+A is used so that the typed 0
    // reaches the engine without the control being left.
    void levelZeroShowsSignalAsApproximationAndSynthesizesIt()
    {
        const TVector signal = LoadNumbers("five.txt", "1 2 3 4 5");
        SetText(LevelEdit(), "0");
        QTest::keyClick(LevelEdit(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(Titles().size(), 2);
        QCOMPARE(Points(Charts()[1]->graph(0)), Points(Charts()[0]->graph(0)));
        QTest::keyClick(LevelEdit(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(Charts()[0]->graphCount(), 2);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QCOMPARE(Points(Charts()[0]->graph(1)), Points(Charts()[0]->graph(0)));
        QVERIFY(!SynthesizeButton()->isEnabled());
    }

    // Walks through the group's choices on a single analysis and checks each rebuilt line against
    // RebuildSignal given the same choice. Every step changes the controls and the matching fields
    // of choice together; if the two drift apart, the comparison fails.
    void detailsGroupRebuildsWhatTheUserKeeps()
    {
        const TVector signal =
            LoadNumbers("noisy.txt", NumbersText(300, [](int i) {
                            return std::sin(i * 0.05) + 0.2 * std::sin(i * 2.9 + 0.3) * std::cos(i * 0.77);
                        }));
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        QVERIFY(group->geometry().top() > AnalyzeButton()->geometry().bottom());
        auto* threshold = group->findChild<QComboBox*>("ThresholdKind");
        auto* rule = group->findChild<QComboBox*>("ThresholdRule");
        auto* value = group->findChild<QLineEdit*>("ThresholdValue");
        auto* shifts = group->findChild<QSpinBox*>("Shifts");
        auto* used = group->findChild<QLabel*>("ThresholdsUsed");
        QVERIFY(group->findChild<QRadioButton*>("KeepNone")->isChecked());
        // With no details kept there is nothing to threshold, so the threshold box is off until
        // another option is chosen.
        QVERIFY(!threshold->isEnabled());
        // The wheel changes a box only while the user works in it; otherwise
        // it scrolls the controls.
        const auto wheelOver = [](QWidget* box) {
            // One notch upwards, sent straight to the box, so that only the focus decides whether
            // the value changes.
            QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        };
        wheelOver(shifts);
        QCOMPARE(shifts->value(), 1);
        shifts->setFocus();
        wheelOver(shifts);
        QCOMPARE(shifts->value(), 2);
        // Back to a single shift, since the first rebuilds below are meant to average over none.
        shifts->setValue(1);
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(Charts()[0]->graphCount(), 2);

        // Each choice: the versions made stay, the analysis stays, Synthesize
        // comes back and adds one rebuilt as the workflow's own rebuild
        // does, drawn last.
        TRebuilt expected;
        // The number of lines before the click is also the index of the line it adds. Call this
        // only after changing a choice: Synthesize is disabled once it has rebuilt, and the first
        // check would fail. It leaves its result in expected, which the Save check below uses.
        const auto synthesizeAs = [&](const TDetailChoice& choice) {
            QCOMPARE(Charts().size(), std::size_t{5});
            const int lines = Charts()[0]->graphCount();
            QVERIFY(SynthesizeButton()->isEnabled());
            QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
            QVERIFY(Failures.empty());
            QCOMPARE(Charts()[0]->graphCount(), lines + 1);
            expected = RebuildSignal(signal, 4, 3, choice);
            const QVector<QPointF> drawn = Points(Charts()[0]->graph(lines));
            QCOMPARE(drawn.size(), qsizetype(expected.Signal.size()));
            for (std::size_t i = 0; i < expected.Signal.size(); ++i)
                QCOMPARE(drawn[qsizetype(i)].y(), expected.Signal[i]);
            // The shifts averaged over, if more than one, under the thresholds.
            std::string summary = ThresholdSummary(expected.Thresholds);
            // The summary and the shifts line are joined by a line break only if there is a
            // summary, so a rebuild that averages over shifts without thresholds does not begin
            // with an empty line.
            const std::string shifts = ShiftsSummary(choice, signal.size(), 3);
            if (!shifts.empty())
                summary += (summary.empty() ? "" : "\n") + shifts;
            QCOMPARE(used->text(), QString::fromStdString(summary));
            QCOMPARE(used->toolTip(), QString::fromStdString(ThresholdDetails(expected.Thresholds)));
        };
        TDetailChoice choice;
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        choice.Kept = TKeptDetails::All;
        synthesizeAs(choice);
        QVERIFY(used->text().isEmpty());

        // The boxes' positions match the enumerators: kind 1 is Hard and 2 is Soft, rule 1 is
        // BayesShrink and 2 is Value.
        threshold->setCurrentIndex(2);
        rule->setCurrentIndex(1);
        shifts->setValue(4);
        choice.Threshold = TThresholdKind::Soft;
        choice.Rule = TThresholdRule::BayesShrink;
        choice.Shifts = 4;
        synthesizeAs(choice);
        QVERIFY(!used->text().isEmpty());

        // Levels: only the analyzed ones can be checked; level 1 dropped,
        // the others hard-thresholded at a typed value, and Save writes that.
        ClickOption(group->findChild<QRadioButton*>("KeepLevels"));
        QVERIFY(group->findChild<QCheckBox*>("KeepLevel3")->isEnabled());
        QVERIFY(!group->findChild<QCheckBox*>("KeepLevel4")->isEnabled());
        group->findChild<QCheckBox*>("KeepLevel1")->setChecked(false);
        threshold->setCurrentIndex(1);
        rule->setCurrentIndex(2);
        shifts->setValue(1);
        value->setFocus();
        QTest::keyClicks(value, "0.05");
        choice.Kept = TKeptDetails::Levels;
        // Entry 0 is level 1, the one dropped. There are nine entries, one for each level the
        // control allows; those for levels 4 to 9 stay true although this analysis has only three
        // levels.
        choice.KeptLevels = {false, true, true, true, true, true, true, true, true};
        choice.Threshold = TThresholdKind::Hard;
        choice.Rule = TThresholdRule::Value;
        choice.Value = 0.05;
        choice.Shifts = 1;
        synthesizeAs(choice);
        QCOMPARE(used->text(), "Threshold 0.05");
        Save(Folder->filePath("kept.txt"));
        WriteSignalFile(Folder->filePath("expected.txt").toStdString(), expected.Signal);
        // Both files come from a signal writer, so comparing bytes covers the values and their
        // format, and shows that Save takes the newest of the rebuilt versions.
        QCOMPARE(ReadFile(Folder->filePath("kept.txt")), ReadFile(Folder->filePath("expected.txt")));

        // A value that is no positive number: Synthesize says so and rebuilds nothing.
        value->selectAll();
        QTest::keyClicks(value, "-2");
        const int lines = Charts()[0]->graphCount();
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, "The threshold value must be a positive number.");
        QCOMPARE(Failures[0].Explanation, QString());  // the text says it all
        // A value turned down costs nothing: the earlier rebuilt lines and the five charts of the
        // analysis stay.
        QCOMPARE(Charts()[0]->graphCount(), lines);
        QCOMPARE(Charts().size(), std::size_t{5});
    }

    // A q that is no rate: Synthesize names the q, not the threshold value.
    void badFdrQStopsSynthesizeWithItsReason()
    {
        LoadNumbers("wave.txt", NumbersText(64, [](int i) { return std::sin(i * 0.3); }));
        ClickAnalyze();
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(static_cast<int>(TThresholdKind::Soft));
        group->findChild<QComboBox*>("ThresholdRule")->setCurrentIndex(static_cast<int>(TThresholdRule::Fdr));
        auto* q = group->findChild<QLineEdit*>("FdrQ");
        q->selectAll();
        // 1.5 is a positive number, so the check made on a threshold value would let it pass; only
        // the range from 0 to 1 rules it out.
        QTest::keyClicks(q, "1.5");
        ClickSynthesize();
        QCOMPARE(FailureTexts(), QStringList({"The FDR q must be a number between 0 and 1."}));
        // Only the signal's own line: the click stopped before anything was rebuilt.
        QCOMPARE(Charts()[0]->graphCount(), 1);
    }

    // Guards the field's width against being cut so narrow that a usual value is partly hidden. It
    // must be made visible and enabled first, by keeping the details and choosing the rule that
    // takes a typed value, so that the layout has given it its real width.
    void thresholdValueFieldShowsATypicalValueWhole()
    {
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        auto* value = group->findChild<QLineEdit*>("ThresholdValue");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        group->findChild<QComboBox*>("ThresholdRule")->setCurrentIndex(2);
        QVERIFY(value->isVisible() && value->isEnabled());
        // What the text may take: the contents less the frame and the line
        // editor's own margin of 2 on either side.
        const int frame = value->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, value);
        // A contents width of 60 with a frame of 1 would leave 60 - 2 - 4 = 54 pixels for the
        // text.
        const int room = value->contentsRect().width() - 2 * frame - 2 * 2;
        for (const QString typical : {"-0.05", "0.005327"})
            QVERIFY2(value->fontMetrics().horizontalAdvance(typical) <= room,
                     qPrintable(typical + " in " + QString::number(room)));
    }
};

QTEST_MAIN(TWindowAnalysisTest)
#include "tst_window_analysis.moc"
