// The main window driven as a user drives it: menus, buttons, keys and focus
// changes, with the file dialogs and the failure box behind the window's
// dialog seam. Expected values come from the engine itself where the window
// only has to pass them on, and from hand-checked figures where it scales.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QProcess>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#include <sys/resource.h>
#include <unistd.h>

#include "charts/ChartPanels.h"
#include "workflow/Denoising.h"
#include "workflow/DetailChoiceText.h"
#include "workflow/EnergyShareText.h"
#include "workflow/LevelEnergy.h"
#include "chart_math/LevelGeometry.h"
#include "tests/ui/ReadingLog.h"
#include "tests/ui/WindowTesting.h"
#include "signal_io/SignalFiles.h"
#include "ui/SpinEdit.h"
#include "wavelet/WavUtils.h"
#include "ui/unMain.h"

namespace {

// Russian for "The signal length cannot be less than the filter length." Tests compare the whole
// text, so a reworded engine message fails them. fromUtf8 is needed because the literal holds
// UTF-8 bytes outside ASCII.
const QString kShorterThanFilter = QString::fromUtf8("Длина сигнала не может быть меньше длины фильтра.");
// Russian for "Invalid wavelet order." It is expected when an order outside the engine's range
// reaches it unclamped, as 0 and 15 do through Alt+A.
const QString kInvalidOrder = QString::fromUtf8("Недопустимый порядок вейвлета.");

// One report through the ShowFailure callback. The two button states are copied at the moment the
// box would appear, so a test can check what state the window was in behind the box, which may
// differ from the state after the menu item or click has finished.
struct TShownFailure {
    QString Caption;
    QString Text;
    bool AnalyzeEnabled;
    bool SynthesizeEnabled;
};

// Copies the line's points as (key, value) pairs in data order, so whole lines can be compared
// with one QCOMPARE. An empty line gives an empty vector.
QVector<QPointF> Points(const QCPGraph* line)
{
    // Through the plottable's data interface: a chart line keeps its points
    // outside the graph's own container.
    QVector<QPointF> points;
    // dataCount, dataMainKey and dataMainValue are virtual in QCustomPlot, so a graph class that
    // stores its points elsewhere still answers with the points it draws.
    for (int i = 0; i < line->dataCount(); ++i)
        points.append(QPointF(line->dataMainKey(i), line->dataMainValue(i)));
    return points;
}

// Caps the process's address space `headroom` bytes above what it maps now,
// so that a request of many gigabytes fails on every machine, whatever its
// memory and overcommit setting; the previous cap returns with the scope.
class TAddressSpaceCap {
public:
    explicit TAddressSpaceCap(rlim_t headroom)
    {
        // The first field of /proc/self/statm is the size of the process's whole address space in
        // pages. This ties the class to Linux; where the file cannot be read the stream fails, and
        // Applied stays false.
        std::ifstream statm("/proc/self/statm");
        rlim_t mappedPages = 0;
        statm >> mappedPages;
        // Taken before anything is changed, because the destructor puts exactly this back. The new
        // limit starts as a copy, so the hard limit stays as it was: an unprivileged process could
        // not raise a lowered hard limit again.
        getrlimit(RLIMIT_AS, &Previous);
        rlimit capped = Previous;
        // With 51200 pages of 4096 bytes mapped (200 MiB) and 1 GiB of headroom the soft limit
        // becomes 1224 MiB. It is held at the hard limit at most, since setrlimit refuses a soft
        // limit above the hard one.
        capped.rlim_cur = std::min(Previous.rlim_max, mappedPages * rlim_t(sysconf(_SC_PAGESIZE)) + headroom);
        // The stream is tested first: had the page count not been read, setrlimit would not be
        // called, and no cap would be set from a wrong figure.
        Applied = statm && setrlimit(RLIMIT_AS, &capped) == 0;
    }
    // Runs on every way out of the scope, including the early return of a failed QVERIFY. If no
    // cap was applied, it only sets the limit already in force.
    ~TAddressSpaceCap() { setrlimit(RLIMIT_AS, &Previous); }
    // A copy would restore the old limit when it went out of scope, lifting the cap while the
    // first object's scope still counts on it.
    TAddressSpaceCap(const TAddressSpaceCap&) = delete;
    TAddressSpaceCap& operator=(const TAddressSpaceCap&) = delete;

    // A test must check this after construction, because the constructor reports nothing else.
    // Without the cap a huge request might succeed and the expected "Out of memory." would not
    // come.
    bool Applied = false;

private:
    // The limits as they were before the cap, soft and hard together.
    rlimit Previous{};
};


}  // namespace

// Qt Test runs each private slot that takes no arguments and returns void as a test, with init
// before it and cleanup after it, so every test has its own folder and window. File dialogs are
// answered from queues: a test first queues a name, then triggers the menu item, then looks at the
// charts, the status text and the recorded failures. Slots ending in _data supply the rows for the
// test of the same name.
class TMainWindowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> Folder;
    // Held by pointer because some tests destroy the window early or put another in its place to
    // see what settings it keeps.
    std::unique_ptr<TfmMain> Window;
    // One entry is used up by each open dialog, in order, so it must be queued before the action
    // that asks. std::nullopt stands for a dialog the user cancelled.
    TDialogAnswers OpenAnswers;
    TDialogAnswers SaveAnswers;
    // Kept apart from SaveAnswers because saving a signal and exporting a picture go through
    // different callbacks of the window.
    TDialogAnswers PictureAnswers;
    // The names the save dialogs were asked with, in order.
    std::vector<std::string> Proposed;
    // Failures in the order they were reported. It grows through a test, so later checks expect a
    // count of 2 or a cleared list; checking that it is empty proves that no box would have
    // appeared.
    std::vector<TShownFailure> Failures;

    // The widgets are looked up by object name at each call and not stored, so these helpers still
    // work after a test has replaced Window. Renaming an object in the window makes the lookup
    // return null.
    QPushButton* AnalyzeButton() const { return Window->findChild<QPushButton*>("Analyze"); }
    QPushButton* SynthesizeButton() const { return Window->findChild<QPushButton*>("Synthesize"); }
    TSpinEdit* OrderEdit() const { return Window->findChild<TSpinEdit*>("OrderEdit"); }
    TSpinEdit* LevelEdit() const { return Window->findChild<TSpinEdit*>("LevelEdit"); }
    QScrollArea* ChartBox() const { return Window->findChild<QScrollArea*>("ChartBox"); }
    QString StatusText() const { return Window->findChild<QLabel*>("StatusText")->text(); }
    // The connected handler runs before trigger() returns, dialogs included, which is why tests
    // check results on the next line without waiting. A disabled action ignores the call.
    void Trigger(const char* menuItem) const { Window->findChild<QAction*>(menuItem)->trigger(); }

    // The charts from top to bottom, as laid out.
    std::vector<QCustomPlot*> Charts() const { return LaidOutCharts(*Window); }
    // Tests also use the length of this list as the number of charts: 1 after a load and level + 2
    // after an analysis, for the signal, one approximation and one chart of details per level.
    QStringList Titles() const
    {
        QStringList titles;
        for (QCustomPlot* chart : Charts())
            titles << ChartTitle(chart);
        return titles;
    }

    QString WriteFile(const QString& name, const QByteArray& bytes) const { return WriteTestFile(*Folder, name, bytes); }
    static QByteArray ReadFile(const QString& path) { return ReadTestFile(path); }

    // The answer must be in the queue first, because the window asks for the name while the action
    // is being triggered.
    void Load(const QString& path)
    {
        OpenAnswers.push_back(path);
        Trigger("mniLoad");
    }
    // Loads the numbers through the window and then reads the same file again with the engine's
    // own reader. The returned signal thus holds the values as parsed from the text, and the
    // expected results computed from it do not depend on the window.
    TVector LoadNumbers(const QString& name, const QString& text)
    {
        const QString path = WriteFile(name, text.toUtf8());
        Load(path);
        TVector signal;
        TQuietStatus quiet;
        ReadSignalFile(path.toStdString(), signal, quiet);
        return signal;
    }
    // Types as a user does, in contrast to SetValue. The focus stays in the control, so the
    // clamping that happens on leaving it has not happened yet. Backspace clears the old text
    // separately, because an empty `text` sends no keys at all and must still leave the control
    // empty.
    void SetText(TSpinEdit* spin, const QString& text)
    {
        spin->setFocus();
        spin->selectAll();
        QTest::keyClick(spin, Qt::Key_Backspace);
        QTest::keyClicks(spin, text);
    }
    // A real click moves the focus to the button before the analysis, so a spin control that had
    // the focus clamps its text first. Alt+A does not do this; tests choose between the two on
    // purpose.
    void ClickAnalyze() { QTest::mouseClick(AnalyzeButton(), Qt::LeftButton); }

    // A point inside a chart's plotting area, `fraction` of the way across.
    static QPoint InPlot(QCustomPlot* chart, double fraction)
    {
        chart->replot();  // lays the chart out at its current size
        const QRect plot = chart->axisRect()->rect();
        // With a plot 400 pixels wide starting at x = 50, a fraction of 0.25 gives x = 150. The
        // fraction should stay below 1, as 1 lands one pixel past the plot's right edge.
        return QPoint(plot.left() + int(plot.width() * fraction), plot.center().y());
    }
    // The delta is in eighths of a degree, so 120 is one notch of a common wheel; positive values
    // zoom in and negative ones zoom out. The fraction sets where the pointer is, and so which
    // part of the signal the zoom is centred on.
    static void Wheel(QCustomPlot* chart, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                      double fraction = 0.5)
    {
        const QPointF at = InPlot(chart, fraction);
        // Only the angle delta is filled in, as a plain mouse wheel does; the pixel delta stays
        // empty.
        QWheelEvent wheel(at, chart->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
    }
    // Presses, moves once and releases. From 0.6 to 0.4 the pointer goes left by a fifth of the
    // plot's width, which brings later samples into view.
    static void Drag(QCustomPlot* chart, double fromFraction, double toFraction)
    {
        const QPoint from = InPlot(chart, fromFraction);
        const QPoint to = InPlot(chart, toFraction);
        QTest::mousePress(chart, Qt::LeftButton, Qt::NoModifier, from);
        // The move names no button as its cause but lists the left one as held down. That held
        // state is what makes it a drag and not the hover that MoveMouse sends.
        QMouseEvent move(QEvent::MouseMove, to, chart->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
        QTest::mouseRelease(chart, Qt::LeftButton, Qt::NoModifier, to);
    }
    // The value range of a chart's points whose keys lie in its X range.
    static QCPRange ValuesInView(QCustomPlot* chart)
    {
        const QCPRange keys = chart->xAxis->range();
        // Stays empty until the first point in view is found, so the range starts from a real
        // value. Starting from a default range would wrongly include zero.
        std::optional<QCPRange> values;
        for (int g = 0; g < chart->graphCount(); ++g)
            for (const QPointF& p : Points(chart->graph(g)))
                if (keys.contains(p.x()))
                    values ? values->expand(p.y()) : void(values = QCPRange(p.y(), p.y()));
        // With no point in view the result is the default range from 0 to 0.
        return values.value_or(QCPRange());
    }
    // Every chart shows the signal stretch of the first (the signal chart):
    // the coefficients that describe it, placed by the filters' delay at 2^k
    // signal samples per point for a chart of level k (the second chart is the
    // approximation), with its value axis fitted to the points in view.
    static void VerifyChartsShowSameStretch(const std::vector<QCustomPlot*>& charts, const std::vector<int>& levels,
                                            std::int32_t order = 3)
    {
        // The first chart is the reference for all others, so `levels` needs an entry for each
        // chart, with 0 for the signal. A failed QCOMPARE in here leaves only this helper; the
        // calling test is marked as failed but goes on.
        const QCPRange signalView = charts[0]->xAxis->range();
        for (std::size_t i = 0; i < charts.size(); ++i) {
            const auto component = i == 1 ? TLevelComponent::Approximation : TLevelComponent::Details;
            // The signal length is fixed at 1024, so this helper suits only signals of that many
            // samples, analyzed at the order passed in.
            const auto placement = TLevelPlacement::Aligned(order, levels[i], component, 1024);
            QCOMPARE(charts[i]->xAxis->range().lower, placement.IndexAt(signalView.lower));
            QCOMPARE(charts[i]->xAxis->range().upper, placement.IndexAt(signalView.upper));
            // Ranges are compared exactly, without the tolerance QCOMPARE gives to plain doubles,
            // so the window must fit the axis to the very same minimum and maximum.
            QCOMPARE(charts[i]->yAxis->range(), ValuesInView(charts[i]));
        }
    }
private slots:
    // Runs before every test and before every row of a data-driven one. A failed check here makes
    // Qt Test skip the test itself.
    void init()
    {
        Folder = std::make_unique<QTemporaryDir>();
        QVERIFY(Folder->isValid());
        OpenAnswers.clear();
        SaveAnswers.clear();
        PictureAnswers.clear();
        Failures.clear();
        TUserDialogs dialogs;
        Proposed.clear();
        // The callbacks hold `this` and read the queues only when the window asks, so a test can
        // add answers long after the window was built.
        dialogs.AskOpenFileName = [this](QWidget*) { return NextFileName(OpenAnswers); };
        // Records the proposed name before answering; the picture dialog does the same into the
        // same list, so exports can check what name was offered.
        dialogs.AskSaveFileName = [this](QWidget*, const std::string& proposed) {
            Proposed.push_back(proposed);
            return NextFileName(SaveAnswers);
        };
        dialogs.AskPictureFileName = [this](QWidget*, const std::string& proposed) {
            Proposed.push_back(proposed);
            return NextFileName(PictureAnswers);
        };
        dialogs.ShowFailure = [this](QWidget*, const QString& caption, const QString& text) {
            // Reads the buttons through Window, so this callback relies on Window being set
            // already; it could not serve a failure reported from inside the window's constructor.
            Failures.push_back({caption, text, AnalyzeButton()->isEnabled(), SynthesizeButton()->isEnabled()});
        };
        // The tests' own settings folder (XDG_CONFIG_HOME), emptied for each.
        QSettings("wavelet-demo", "wavelet-demo").clear();
        // Built only after the settings were emptied, because a new window takes its size and the
        // alignment choice from them. The other order would carry one test's choices into the
        // next.
        Window = std::make_unique<TfmMain>(dialogs);
        Window->show();
        // Focus and keyboard shortcuts work only in an active window, so tests that press Tab or
        // Alt+A would be unreliable without this wait.
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
    }
    void cleanup()
    {
        // The window goes before the folder holding the files it was working with. Tests that have
        // already destroyed the window are fine, since resetting an empty pointer does nothing.
        Window.reset();
        Folder.reset();
    }

    void startsReadyWithControlsAtThree()
    {
        QCOMPARE(Window->windowTitle(), "Wavelet Demo");
        QCOMPARE(StatusText(), "Ready");
        QCOMPARE(OrderEdit()->text(), "3");
        QCOMPARE(LevelEdit()->text(), "3");
        // With no signal loaded there is nothing to analyze; Synthesize needs an analysis as well,
        // so it stays disabled even after a load.
        QVERIFY(!AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(Charts().empty());
        QCOMPARE(QApplication::focusWidget(), OrderEdit());
        // The ampersands make Alt+A and Alt+S the shortcuts, which later tests press to run a
        // command without moving the focus.
        QCOMPARE(AnalyzeButton()->text(), "&Analyze");
        QCOMPARE(SynthesizeButton()->text(), "&Synthesize");
        QStringList menu;
        for (QAction* action : Window->findChild<QMenu*>("mnuFile")->actions())
            menu << action->text();
        QCOMPARE(menu, QStringList({"Load...", "Save...", "E&xit"}));
    }

    void layoutKeepsItsPlacesWhenResized()
    {
        auto* controlBox = Window->findChild<QScrollArea*>("ControlBox");
        auto* statusBar = Window->findChild<QStatusBar*>("StatusBar");
        // Pixel figures for the window as first opened. They hold only with empty settings, since
        // a remembered size would replace this one.
        QCOMPARE(Window->centralWidget()->size(), QSize(688, 415));
        QCOMPARE(statusBar->height(), 19);
        QVERIFY(statusBar->isSizeGripEnabled());
        QCOMPARE(OrderEdit()->geometry(), QRect(120, 4, 37, 22));
        QCOMPARE(LevelEdit()->geometry(), QRect(120, 32, 37, 22));
        QCOMPARE(AnalyzeButton()->geometry(), QRect(12, 64, 73, 25));
        QCOMPARE(SynthesizeButton()->geometry(), QRect(84, 64, 73, 25));
        // One size larger and one smaller than the first. The controls keep their 172 pixels at
        // the right edge and the charts take the rest: 900 - 172 = 728 and 400 - 172 = 228.
        for (QSize size : {QSize(900, 700), QSize(400, 300)}) {
            Window->resize(size);
            // The window system may apply a resize later, so the size is waited for before the
            // layout is measured.
            QTRY_COMPARE(Window->size(), size);
            QCOMPARE(controlBox->width(), 172);
            // QRect::right() is left + width - 1, so a box flush with the edge of a 900 pixel wide
            // area ends at 899. The same holds for bottom() below.
            QCOMPARE(controlBox->geometry().right(), Window->centralWidget()->width() - 1);
            QCOMPARE(statusBar->height(), 19);
            QCOMPARE(statusBar->geometry().bottom(), Window->height() - 1);
            QCOMPARE(ChartBox()->width(), Window->width() - 172);
        }
    }

    void tabOrderRunsThroughTheControls()
    {
        // A signal has to be loaded first: Tab passes over disabled buttons, and Analyze is
        // disabled until there is one.
        LoadNumbers("four.txt", "1 2 3 4");
        QVERIFY(AnalyzeButton()->isEnabled());
        OrderEdit()->setFocus();
        QTest::keyClick(OrderEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QTest::keyClick(LevelEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), AnalyzeButton());
    }

    void loadShowsSignalFillingTheChartArea()
    {
        // The text mixes spaces with a Windows line end, and has no line end after the last
        // number; five values must come out.
        const TVector signal = LoadNumbers("signal.txt", "1 2 3\r\n4 5");
        QCOMPARE(StatusText(), "Ready");
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{1});
        QCOMPARE(ChartTitle(charts[0]), Folder->filePath("signal.txt"));
        // A signal on its own takes the whole visible area. Once an analysis has built a column,
        // the signal chart is 200 pixels high instead.
        QCOMPARE(charts[0]->geometry(), ChartBox()->viewport()->rect());
        QVERIFY(!charts[0]->legend->visible());
        QCOMPARE(charts[0]->graphCount(), 1);
        QCOMPARE(charts[0]->graph(0)->pen().color(), QColor(Qt::red));
        QCOMPARE(Points(charts[0]->graph(0)),
                 QVector<QPointF>({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
        // Both axes fit the data without margins: the keys are the sample indices 0 to 4 and the
        // values run from 1 to 5.
        QCOMPARE(charts[0]->xAxis->range(), QCPRange(0, 4));
        QCOMPARE(charts[0]->yAxis->range(), QCPRange(1, 5));
        QCOMPARE(signal.size(), std::size_t{5});

        // Still filling after the window grows.
        Window->resize(800, 600);
        QTRY_COMPARE(charts[0]->geometry(), ChartBox()->viewport()->rect());
    }

    void loadCancelledOrFailedLeavesAnEmptyWindow()
    {
        LoadNumbers("first.txt", "1 2 3 4");
        // 1e400 is beyond the largest double, about 1.8e308, so reading fails at the third number,
        // after two good ones.
        Load(WriteFile("overflow.txt", "1 2 1e400"));
        QCOMPARE(Failures.size(), std::size_t{1});
        // The caption is this test program's own name.
        QCOMPARE(Failures[0].Caption, "tst_mainwindow");
        QCOMPARE(Failures[0].Text, "Floating point overflow.");
        // The earlier signal was already dropped when the box appeared, so a failed load does not
        // bring back the previous one.
        QVERIFY(!Failures[0].AnalyzeEnabled);
        QVERIFY(Charts().empty());
        // The file has 9 bytes, and the number that fails starts after the first 4, "1 2 ". The
        // status keeps this last progress text rather than going back to "Ready".
        const QString lastProgress =
            QString::fromStdString(LoadingProgressText(Folder->filePath("overflow.txt").toStdString(), 4, 9));
        QCOMPARE(StatusText(), lastProgress);

        Load(Folder->filePath("missing.txt"));
        QCOMPARE(Failures.size(), std::size_t{2});
        QCOMPARE(Failures[1].Text, "File not found.");
        // A missing file fails before any progress is shown, so the text from the earlier failure
        // is still there.
        QCOMPARE(StatusText(), lastProgress);

        LoadNumbers("again.txt", "1 2 3 4");
        QCOMPARE(Charts().size(), std::size_t{1});
        // Cancelling the dialog also ends with an empty window: the charts of the loaded signal
        // go, the status returns to "Ready", and no failure is reported.
        OpenAnswers.push_back(std::nullopt);
        Trigger("mniLoad");
        QVERIFY(Charts().empty());
        QVERIFY(!AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        QCOMPARE(StatusText(), "Ready");
        QCOMPARE(Failures.size(), std::size_t{2});
    }

    void analyzeStacksChartsInTheirOrder()
    {
        const QString path = WriteFile("hundred.txt", NumbersText(100, [](int i) { return std::sin(i * 0.3) * 10; }).toUtf8());
        Load(path);
        // 3 is the starting value too; setting it keeps the test independent of that default.
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QCOMPARE(Titles(), QStringList({path, "Approximation on level 3", "Details on level 3", "Details on level 2",
                                        "Details on level 1"}));
        const auto charts = Charts();
        // Five charts of 200 pixels each, which is more than the window shows, so the vertical
        // scroll bar has to appear.
        QCOMPARE(ChartBox()->widget()->height(), 1000);
        QVERIFY(ChartBox()->verticalScrollBar()->isVisible());
        QVERIFY(!ChartBox()->horizontalScrollBar()->isVisible());
        // Measured after the scroll bar has taken its share, since the charts must fit beside it
        // and not cause a horizontal bar.
        const int viewportWidth = ChartBox()->viewport()->width();
        for (std::size_t i = 0; i < charts.size(); ++i)
            QCOMPARE(charts[i]->geometry(), QRect(0, int(i) * 200, viewportWidth, 200));
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(SynthesizeButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), AnalyzeButton());

        // The wheel over a chart zooms it; with Shift it scrolls the column.
        Wheel(charts[1], -120);
        QCOMPARE(ChartBox()->verticalScrollBar()->value(), 0);
        Wheel(charts[1], -120, Qt::ShiftModifier);
        QVERIFY(ChartBox()->verticalScrollBar()->value() > 0);
    }

    void tallWindowLeavesBandAboveDetails()
    {
        LoadNumbers("eight.txt", "1 2 3 4 5 6 7 8");
        LevelEdit()->SetValue(1);
        ClickAnalyze();
        // Resized after the analysis, so the existing column has to be laid out again. Three
        // charts need 600 pixels and the view is over 700, which leaves a gap.
        Window->resize(700, 1000);
        QTRY_VERIFY(ChartBox()->viewport()->height() > 700);
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{3});
        const QRect view = ChartBox()->viewport()->rect();
        // The lowest chart is held to the bottom edge: in a view 800 high it starts at 600. The
        // first two stay at the top, so the spare height falls between the approximation and the
        // details.
        QCOMPARE(charts[2]->geometry(), QRect(0, view.height() - 200, view.width(), 200));
        QCOMPARE(ChartBox()->widget()->geometry(), view);
        QCOMPARE(charts[0]->geometry(), QRect(0, 0, view.width(), 200));
        QCOMPARE(charts[1]->geometry(), QRect(0, 200, view.width(), 200));
        QVERIFY(!ChartBox()->verticalScrollBar()->isVisible());
    }

    void chartsShowValuesScaledByLevel()
    {
        // Thirteen values from -4 to 14. The length is odd and no multiple of 8, so three levels
        // cannot simply halve it each time.
        const TVector signal = LoadNumbers("ramp.txt", NumbersText(13, [](int i) { return i * 1.5 - 4.0; }));
        OrderEdit()->SetValue(2);
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        QVERIFY(Failures.empty());
        TDecomposition expected;
        // The expected figures come straight from the engine, with the same order and level as the
        // controls hold.
        Decompose(signal, 2, 3, expected);
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{5});
        // Checks one chart against unscaled engine values. Level 0 is used for the signal itself,
        // where the scale has to be 1. A failed check returns from the lambda alone, so the charts
        // after it are still compared.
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
        compare(charts[0], signal, 0);
        compare(charts[1], expected.Approximation, 3);
        // Details are stored by level starting at 0, while the charts run from the deepest level
        // down: level 3 is chart 2 and Details[2], level 1 is chart 4 and Details[0].
        for (int k = 3; k >= 1; --k)
            compare(charts[std::size_t(5 - k)], expected.Details[std::size_t(k - 1)], k);
    }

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
        // The engine works with square roots of 2, so the results may miss the round figures by a
        // rounding step; the tolerance is taken relative to each expected value.
        const double ulp = std::numeric_limits<double>::epsilon();
        // For the pair 1 and 2 the coefficient is (1 + 2)/√2, about 2.1213, and the level 1 scale
        // 1/√2 turns it into 1.5, the mean of the pair. The pair 3 and 4 gives 3.5 in the same
        // way.
        QVERIFY(std::abs(approx[0].y() - 1.5) <= 1.5 * ulp && std::abs(approx[1].y() - 3.5) <= 3.5 * ulp);
        // Half the difference of each pair, (1 - 2)/2 = -0.5, so adding 0.5 must give almost zero.
        // A flipped sign in the filter would show here.
        QVERIFY(std::abs(detail[0].y() + 0.5) <= 0.5 * ulp && std::abs(detail[1].y() + 0.5) <= 0.5 * ulp);
    }

    void analyzeFailureKeepsSignalChartAsItWas()
    {
        const QString path = WriteFile("hundred.txt", NumbersText(100, [](int i) { return double(i % 7); }).toUtf8());
        Load(path);
        OrderEdit()->SetValue(3);
        // For 100 samples at order 3 the engine refuses level 6 and accepts level 5. The test uses
        // both sides of that limit, so it depends on the length and the order staying as they are.
        LevelEdit()->SetValue(6);
        ClickAnalyze();
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, kShorterThanFilter);
        QVERIFY(Failures[0].AnalyzeEnabled);
        QVERIFY(!Failures[0].SynthesizeEnabled);
        QCOMPARE(Titles(), QStringList({path}));
        // No analysis has succeeded yet, so the signal chart still fills the view after the
        // failure.
        QCOMPARE(Charts()[0]->geometry(), ChartBox()->viewport()->rect());

        // After a success the signal chart stays at the top, 200 high.
        LevelEdit()->SetValue(5);
        ClickAnalyze();
        QCOMPARE(Titles().size(), 7);
        QCOMPARE(Titles()[6], "Details on level 1");
        // Changing the level is enough to drop the level charts, before any new analysis is tried.
        LevelEdit()->SetValue(6);
        QCOMPARE(Titles(), QStringList({path}));
        ClickAnalyze();
        QCOMPARE(Failures.size(), std::size_t{2});
        QCOMPARE(Titles(), QStringList({path}));
        QCOMPARE(Charts()[0]->geometry(), QRect(0, 0, ChartBox()->viewport()->width(), 200));
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
    }

    void emptyFileLoadsButCannotBeAnalyzed()
    {
        // An empty file counts as a signal of no samples, not as a failed load. Analyze is
        // therefore enabled, and it is the engine that rejects the length.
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

    void synthesizeDrawsRebuiltSignalAndSaveWritesIt()
    {
        // Values of i² mod 11, which lie between 0 and 9; the axis check further down uses these
        // limits.
        const TVector signal = LoadNumbers("ramp.txt", NumbersText(16, [](int i) { return double(i * i % 11); }));
        OrderEdit()->SetValue(2);
        LevelEdit()->SetValue(2);
        ClickAnalyze();
        // Chart 3 is the level 1 details: signal, approximation, details 2, details 1. The points
        // are copied here because synthesis follows.
        const auto detailBefore = Points(Charts()[3]->graph(0));
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QVERIFY(Failures.empty());
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(AnalyzeButton()->isEnabled());

        TDecomposition expected;
        Decompose(signal, 2, 2, expected);
        TVector rebuilt;
        // The window starts with no details kept, so Synthesize must give what the approximation
        // alone rebuilds, and not the loaded signal.
        ReconstructApproximation(expected, rebuilt);
        QCustomPlot* signalChart = Charts()[0];
        QCOMPARE(signalChart->graphCount(), 2);
        // The rebuilt signal is a second line on the signal chart, in dark green beside the red
        // one.
        QCOMPARE(signalChart->graph(1)->pen().color(), QColor(0, 128, 0));
        const auto rebuiltPoints = Points(signalChart->graph(1));
        QCOMPARE(rebuiltPoints.size(), qsizetype(rebuilt.size()));
        for (std::size_t i = 0; i < rebuilt.size(); ++i)
            QCOMPARE(rebuiltPoints[qsizetype(i)], QPointF(double(i), rebuilt[i]));
        // The detail charts keep what the analysis found, though the details are now zero.
        QCOMPARE(Points(Charts()[3]->graph(0)), detailBefore);
        // The axes cover both lines.
        const auto [low, high] = std::minmax_element(rebuilt.begin(), rebuilt.end());
        QVERIFY(signalChart->yAxis->range().lower <= std::min(*low, 0.0));
        // When the rebuilt line stays at or below 10, this asks for an upper end of at least 9,
        // the largest loaded value; otherwise the axis must come within 1 of the rebuilt line's
        // maximum.
        QVERIFY(signalChart->yAxis->range().upper >= std::max(*high, 10.0) - 1);

        const QString first = Folder->filePath("first.txt");
        const QString second = Folder->filePath("second.txt");
        // Two saves in a row must give equal files, which shows that saving does not use up or
        // change the rebuilt signal.
        SaveAnswers = {first, second};
        Trigger("mniSave");
        Trigger("mniSave");
        // Each number takes 25 bytes in the file, so 16 values make 400.
        QCOMPARE(ReadFile(first).size(), qsizetype(25 * rebuilt.size()));
        QCOMPARE(ReadFile(first), ReadFile(second));
        QVERIFY(Failures.empty());

        // Analyzing again gives the same charts as the first time.
        ClickAnalyze();
        QCOMPARE(Charts().size(), std::size_t{4});
        QCOMPARE(Charts()[0]->graphCount(), 1);
        QCOMPARE(Points(Charts()[3]->graph(0)), detailBefore);
    }

    void saveWritesNothingBeforeSynthesisAndFailsQuietly()
    {
        const QString existing = WriteFile("existing.txt", "1 2 3");
        SaveAnswers = {existing};
        Trigger("mniSave");
        // With no rebuilt signal the save still goes ahead and leaves the chosen file empty; the
        // "1 2 3" it held before is gone.
        QCOMPARE(ReadFile(existing), QByteArray());

        LoadNumbers("four.txt", "1 2 3 4 5 6 7 8");
        OrderEdit()->SetValue(1);
        ClickAnalyze();
        QCOMPARE(Titles().size(), 5);
        const QStringList titles = Titles();
        // The parent folders do not exist, so the file cannot be created. The failure must leave
        // the analysis and its charts in place, so the user can save elsewhere.
        SaveAnswers = {Folder->filePath("no/such/folder/out.txt")};
        Trigger("mniSave");
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, "Invalid filename.");
        QCOMPARE(Titles(), titles);
        QVERIFY(Failures[0].SynthesizeEnabled);
        QVERIFY(SynthesizeButton()->isEnabled());

        // A cancelled save changes nothing, unlike a cancelled load, which empties the window.
        SaveAnswers = {std::nullopt};
        Trigger("mniSave");
        QCOMPARE(Titles(), titles);
        QVERIFY(SynthesizeButton()->isEnabled());
    }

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
        // One step with the arrow key, from 2 to 3. Both the level charts and the rebuilt line go,
        // because they belong to the old level.
        QTest::keyClick(LevelEdit(), Qt::Key_Up);
        QCOMPARE(LevelEdit()->text(), "3");
        QCOMPARE(Titles(), QStringList({path}));
        QCOMPARE(Charts()[0]->graphCount(), 1);
        QCOMPARE(Charts()[0]->geometry(), QRect(0, 0, ChartBox()->viewport()->width(), 200));
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(AnalyzeButton()->isEnabled());

        const QString saved = Folder->filePath("saved.txt");
        SaveAnswers = {saved};
        Trigger("mniSave");
        // An empty file shows that the rebuilt signal itself was dropped along with its line;
        // otherwise a save would write a result that no longer matches the controls.
        QCOMPARE(ReadFile(saved), QByteArray());

        // Typing into the order control discards as well.
        ClickAnalyze();
        QCOMPARE(Titles().size(), 5);
        SetText(OrderEdit(), "2");
        QCOMPARE(Titles(), QStringList({path}));
    }

    void mouseClickClampsBeforeAnalyzing()
    {
        const TVector signal = LoadNumbers("hundred.txt", NumbersText(100, [](int i) { return std::cos(i * 0.1); }));
        // 15 is above the control's upper limit of 10, and it stays as typed until the focus
        // leaves.
        SetText(OrderEdit(), "15");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QCOMPARE(OrderEdit()->text(), "10");
        TDecomposition expected;
        Decompose(signal, 10, 3, expected);
        // Comparing the last coefficient is enough here, since it comes out differently at
        // different orders.
        QCOMPARE(Points(Charts()[1]->graph(0)).constLast().y(), expected.Approximation.back() * LevelScale(3));

        // An empty order control reads as 1 and stays empty.
        SetText(OrderEdit(), "");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QCOMPARE(OrderEdit()->text(), "");
        // Order 1 is what an empty control stands for, so the engine is asked for that order
        // directly.
        Decompose(signal, 1, 3, expected);
        QCOMPARE(Points(Charts()[1]->graph(0)).constLast().y(), expected.Approximation.back() * LevelScale(3));
    }

    // Each row types a text and starts the analysis with Alt+A, so the text reaches the engine
    // unclamped. An empty `failure` means success, and only then is `analysisTitles` used, as the
    // titles expected below the signal chart.
    void acceleratorHandsTypedValuesToTheEngine_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("analysisTitles");
        QTest::newRow("order 15") << "OrderEdit" << "15" << kInvalidOrder << QStringList();
        QTest::newRow("order 0") << "OrderEdit" << "0" << kInvalidOrder << QStringList();
        // Negative levels are reported as a range error, with a different text from that for a
        // level too deep for the signal.
        QTest::newRow("level -1") << "LevelEdit" << "-1" << "Range check error." << QStringList();
        QTest::newRow("level 12 too deep") << "LevelEdit" << "12" << kShorterThanFilter << QStringList();
        // Two thousand million empty detail vectors, 48 GB, are more than the
        // capped address space holds.
        QTest::newRow("level beyond memory") << "LevelEdit" << "2000000000" << "Out of memory." << QStringList();
        QTest::newRow("level empty reads 1")
            << "LevelEdit" << "" << QString() << QStringList({"Approximation on level 1", "Details on level 1"});
        // Level 0 is a valid analysis: it has an approximation and no details.
        QTest::newRow("level 0") << "LevelEdit" << "0" << QString() << QStringList({"Approximation on level 0"});
    }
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
            // One GiB is ample for the ordinary rows and far too little for the row with two
            // thousand million levels. The cap covers only the analysis and ends with this block.
            const TAddressSpaceCap cap(rlim_t{1} << 30);
            QVERIFY(cap.Applied);
            QTest::keyClick(spin, Qt::Key_A, Qt::AltModifier);
            // A shortcut presses the button and releases it a little later, so the result must be
            // waited for, with the cap still in force. Either a failure or a second chart ends the
            // wait.
            QTRY_VERIFY(!Failures.empty() || Titles().size() > 1);
        }
        QCOMPARE(QApplication::focusWidget(), spin);
        // The analysis must not rewrite the text, neither after a failure nor after a success.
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
        // No value means that the text is not an integer, as with the empty text, and it is then
        // left alone. Otherwise the text is brought into the control's limits, so an order of 15
        // becomes 10.
        const std::optional<std::int32_t> value = TSpinEdit::ParseInteger(typed);
        if (!value)
            QCOMPARE(spin->text(), typed);
        else
            QCOMPARE(spin->text(), QString::number(std::clamp(*value, spin->MinValue, spin->MaxValue)));
    }

    void menuLeavesTypedLevelAndResultsAlone()
    {
        LoadNumbers("wave.txt", NumbersText(5000, [](int i) { return std::sin(i * 0.01) * 10 + std::sin(i * 0.7); }));
        // Order 1 has the shortest filter, which lets the 5000 samples be analyzed at level 12,
        // beyond what the control itself allows.
        SetText(OrderEdit(), "1");
        QTest::keyClick(OrderEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QTest::keyClicks(LevelEdit(), "12");  // over the text that Tab selected
        QCOMPARE(LevelEdit()->text(), "12");
        QTest::keyClick(LevelEdit(), Qt::Key_A, Qt::AltModifier);
        // Twelve levels give 12 + 2 = 14 charts, which proves that the typed 12 was used and not
        // the control's limit of 9.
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
        // The menu takes the keyboard without counting as leaving the control; otherwise 12 would
        // be clamped to 9, and that change would discard the analysis.
        QCOMPARE(QApplication::activePopupWidget(), fileMenu);
        QCOMPARE(LevelEdit()->text(), "12");
        QCOMPARE(Titles(), titles);
        // Opened from the keyboard, the menu starts on its first entry, Load..., so one step down
        // reaches Save...
        QTest::keyClick(fileMenu, Qt::Key_Down);
        QTest::keyClick(fileMenu, Qt::Key_Return);
        // 5000 numbers of 25 bytes each: the rebuilt signal, complete.
        QCOMPARE(ReadFile(saved).size(), qsizetype(25 * 5000));
        QTRY_COMPARE(QApplication::focusWidget(), LevelEdit());
        QCOMPARE(LevelEdit()->text(), "12");
        QCOMPARE(Titles(), titles);
        QCOMPARE(Charts()[0]->graphCount(), 2);
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(Failures.empty());

        // A click on Analyze moves the focus first, and so analyzes at level 9.
        ClickAnalyze();
        // Leaving the control clamps 12 to 9, and the new analysis shows 9 + 2 = 11 charts.
        QCOMPARE(LevelEdit()->text(), "9");
        QCOMPARE(Titles().size(), 11);
        QVERIFY(Failures.empty());
    }

    void realDialogsGiveTheWindowItsActivationBack()
    {
        const QString path = WriteFile("wave.txt", NumbersText(100, [](int i) { return std::cos(i * 0.1); }).toUtf8());
        // Puts a window with the real dialogs in place of the one made by init, so nothing is
        // answered from the queues in this test.
        Window = std::make_unique<TfmMain>(StandardUserDialogs());
        Window->show();
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
        // Each modal window is answered once it has become the active window,
        // so the main window has really lost its activation by then (or after
        // five seconds, so that a platform that never activates it fails the
        // checks below rather than hanging).
        QStringList boxes;
        // A QPointer turns null when its dialog is destroyed, so a later dialog at the same
        // address still counts as a new one and gets its own waiting time.
        QPointer<QWidget> waitingFor;
        QElapsedTimer waited;
        QTimer answer;
        // The dialogs run their own event loop inside the action that opens them, so the test body
        // is blocked meanwhile; only a timer can answer them.
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            if (modal != waitingFor) {
                waitingFor = modal;
                // The five seconds count anew for each modal window.
                waited.start();
            }
            if (QApplication::activeWindow() != modal && waited.elapsed() < 5000)
                return;
            if (qobject_cast<QFileDialog*>(modal) != nullptr) {
                // Typed into the file name field, which has the focus.
                QTest::keyClicks(QApplication::focusWidget(), path);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                // The text is kept before the click, since the box closes with it. The list also
                // counts the boxes, which the last check relies on.
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(5);

        Trigger("mniLoad");
        QCOMPARE(Titles(), QStringList({path}));
        QTRY_COMPARE(QApplication::activeWindow(), Window.get());
        // The focus must return to the control that had it before the dialog, not merely to the
        // window.
        QCOMPARE(QApplication::focusWidget(), OrderEdit());

        // The failure box of a typed order leaves the text as typed ...
        SetText(OrderEdit(), "15");
        QTest::keyClick(OrderEdit(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(boxes, QStringList({kInvalidOrder}));
        QCOMPARE(OrderEdit()->text(), "15");
        QTRY_COMPARE(QApplication::activeWindow(), Window.get());
        QCOMPARE(QApplication::focusWidget(), OrderEdit());
        QCOMPARE(OrderEdit()->text(), "15");

        // ... and a click on Analyze then clamps it first and analyzes at order 10.
        ClickAnalyze();
        QCOMPARE(OrderEdit()->text(), "10");
        QCOMPARE(Titles().size(), 5);
        // Still one box: the clamped order 10 was accepted without another failure.
        QCOMPARE(boxes.size(), 1);
    }

    void levelZeroShowsSignalAsApproximationAndSynthesizesIt()
    {
        const TVector signal = LoadNumbers("five.txt", "1 2 3 4 5");
        // Typed and then started with Alt+A, so the focus stays in the control and 0 is not
        // clamped before it is used.
        SetText(LevelEdit(), "0");
        QTest::keyClick(LevelEdit(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(Titles().size(), 2);
        // At level 0 nothing is filtered or scaled, so the two lines must be equal point for
        // point.
        QCOMPARE(Points(Charts()[1]->graph(0)), Points(Charts()[0]->graph(0)));
        QTest::keyClick(LevelEdit(), Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(Charts()[0]->graphCount(), 2);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QCOMPARE(Points(Charts()[0]->graph(1)), Points(Charts()[0]->graph(0)));
        QVERIFY(!SynthesizeButton()->isEnabled());
    }

    void failureShowsRealMessageBoxOwnedByTheWindow()
    {
        // A window with the real failure box; the box is read and closed from
        // inside its own modal loop.
        TUserDialogs dialogs = StandardUserDialogs();
        const QString missing = Folder->filePath("missing.txt");
        // Only the open dialog is replaced, by one that names a missing file at once; the failure
        // box stays the real one.
        dialogs.AskOpenFileName = [missing](QWidget*) { return std::optional<std::string>(FileName(missing)); };
        TfmMain window(dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QString caption;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        bool modal = false;
        bool ownedByWindow = false;
        // Queued before the action and run by the box's own event loop, while trigger() below is
        // still waiting. The locals it refers to outlive it, because trigger() returns only after
        // the box has closed.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            caption = box->windowTitle();
            text = box->text();
            icon = box->icon();
            buttons = box->buttons().size();
            modal = box->isModal();
            ownedByWindow = box->parentWidget() == &window;
            // Clicked last, since this ends the box; everything about it has to be read before.
            box->button(QMessageBox::Ok)->click();
        });
        // Blocks until the box is closed by the queued function above.
        window.findChild<QAction*>("mniLoad")->trigger();
        QCOMPARE(caption, "tst_mainwindow");
        QCOMPARE(text, "File not found.");
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QVERIFY(modal);
        QVERIFY(ownedByWindow);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    void fileDialogsOfferTextFilesAndTakeAnyName_data()
    {
        // Ogg files are offered for opening but not for saving, so the two lists differ in that
        // one suffix.
        const QStringList opening = {"Text files (*.txt)", "Audio files (*.wav *.flac *.ogg)", "All files (*)"};
        const QStringList saving = {"Text files (*.txt)", "Audio files (*.wav *.flac)", "All files (*)"};
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("returned");
        // Opening accepts a name that does not exist and still adds the .txt suffix; reporting the
        // missing file is left to the load that follows.
        QTest::newRow("open a name that does not exist") << false << "absent" << opening << false << "absent.txt";
        QTest::newRow("save a new name") << true << "new" << saving << false << "new.txt";
        QTest::newRow("save over an existing file") << true << "existing.txt" << saving << true << "existing.txt";
    }
    void fileDialogsOfferTextFilesAndTakeAnyName()
    {
        QFETCH(bool, save);
        QFETCH(QString, typed);
        QFETCH(QStringList, filters);
        QFETCH(bool, asks);
        QFETCH(QString, returned);
        WriteFile("existing.txt", "1");
        QStringList offered;
        QString suffix;
        bool anyFile = false;
        QString question;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            offered = dialog->nameFilters();
            suffix = dialog->defaultSuffix();
            anyFile = dialog->fileMode() == QFileDialog::AnyFile;
            dialog->setDirectory(Folder->path());
            // The bare name is given as a user would type it; the dialog itself adds the suffix
            // when it accepts.
            dialog->selectFile(typed);
            // A question about replacing is a second modal window: replace.
            QTimer::singleShot(0, Window.get(), [&question] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    question = box->text();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            // QFileDialog makes accept() protected, but it is public in QDialog. The call is
            // virtual, so the file dialog's version still runs. It may wait in the question about
            // replacing, which is why the answer to that is queued before it.
            static_cast<QDialog*>(dialog)->accept();  // the dialog's own checks run
        });
        const TUserDialogs dialogs = StandardUserDialogs();
        const std::optional<std::string> chosen =
            save ? dialogs.AskSaveFileName(Window.get(), "") : dialogs.AskOpenFileName(Window.get());
        QCoreApplication::processEvents();  // the watch for a question has run by now
        QCOMPARE(offered, filters);
        QCOMPARE(suffix, "txt");
        QVERIFY(anyFile);
        // A question appears exactly in the row that saves over the file written above.
        QCOMPARE(!question.isEmpty(), asks);
        if (asks)
            QVERIFY2(question.contains("existing.txt"), qPrintable(question));
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, FileName(Folder->filePath(returned)));
    }

    // Qt's dialog asks before replacing only a file its text can name: a
    // proposal that is not UTF-8 gets the same question from the window, and
    // "No" goes back to the dialog.
    void saveDialogAsksBeforeReplacingANameThatIsNotUtf8()
    {
        // The byte 0xff never occurs in valid UTF-8, so a QString cannot carry this name
        // unchanged. The path must go through as bytes.
        const std::string proposed = FileName(Folder->path()) + "/r\xff.txt";
        std::ofstream(proposed) << "1\n";
        // Both answers are tried on the same file, "No" first.
        for (const bool replace : {false, true}) {
            int questions = 0;
            int dialogs = 0;
            // A std::function, because the lambda has to name itself in order to be queued again
            // for the dialog's second showing.
            std::function<void()> answerDialog = [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                // "No" brings the dialog back, and accepting once more would ask forever;
                // cancelling ends the loop with no name chosen.
                if (++dialogs > 1) {  // back after "No": give up
                    dialog->reject();
                    return;
                }
                QTimer::singleShot(0, Window.get(), [&] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        ++questions;
                        // Queued before the click, because after "No" the dialog is soon waiting
                        // again and needs an answer. After "Yes" it finds no dialog and does
                        // nothing.
                        QTimer::singleShot(0, Window.get(), answerDialog);
                        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                    }
                });
                static_cast<QDialog*>(dialog)->accept();
            };
            QTimer::singleShot(0, Window.get(), answerDialog);
            const std::optional<std::string> chosen = StandardUserDialogs().AskSaveFileName(Window.get(), proposed);
            // Runs a queued call that is still left over while the locals of this round, to which
            // it refers, still exist.
            QCoreApplication::processEvents();
            // One question in both rounds: the window's own question must not come on top of one
            // from the dialog.
            QCOMPARE(questions, 1);
            QCOMPARE(chosen.has_value(), replace);
            if (replace)
                QCOMPARE(*chosen, proposed);
        }
        ::unlink(proposed.c_str());  // QTemporaryDir cannot name it to remove it
    }

    void copiedCommandKeepsOnlyTheAnalyzedLevels()
    {
        // 256 samples allow three levels at the default order 3, which the expected command names.
        LoadNumbers("wave.txt", NumbersText(256, [](int i) { return std::sin(i * 0.1) + 0.2 * std::sin(i * 2.3); }));
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepLevels"));
        group->findChild<QCheckBox*>("KeepLevel2")->setChecked(false);
        // Levels 4 to 9 stay ticked, greyed: the analysis has no such levels.
        QVERIFY(group->findChild<QCheckBox*>("KeepLevel4")->isChecked());
        QVERIFY(!group->findChild<QCheckBox*>("KeepLevel4")->isEnabled());
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        Window->findChild<QAction*>("mniCopyAsCommand")->trigger();
        const QString command = QGuiApplication::clipboard()->text();
        // Boxes 1 and 3 to 9 are ticked, but only 1 and 3 are within the three analyzed levels.
        // Box 2 was cleared above.
        QVERIFY2(command.startsWith("wavelet-cli synthesize --order 3 --level 3 --keep 1,3 '"), qPrintable(command));
        QVERIFY(Failures.empty());
    }

    void thresholdValueFieldShowsATypicalValueWhole()
    {
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        auto* value = group->findChild<QLineEdit*>("ThresholdValue");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        // The value field is in use only when details are kept, a threshold is chosen and the rule
        // is the typed value, so all three are set before it is measured.
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        group->findChild<QComboBox*>("ThresholdRule")->setCurrentIndex(2);
        QVERIFY(value->isVisible() && value->isEnabled());
        // What the text may take: the contents less the frame and the line
        // editor's own margin of 2 on either side.
        const int frame = value->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, value);
        // With contents 60 pixels wide and a frame of 2 this leaves 60 - 4 - 4 = 52 pixels for the
        // text. It depends on the style and font in use, so it is measured and not fixed.
        const int room = value->contentsRect().width() - 2 * frame - 2 * 2;
        for (const QString typical : {"-0.05", "0.005327"})
            QVERIFY2(value->fontMetrics().horizontalAdvance(typical) <= room,
                     qPrintable(typical + " in " + QString::number(room)));
    }

    void windowOpensAtItsSpecifiedSizeFirstAndAtItsLastSizeAfterwards()
    {
        // Kept for the last check, where emptied settings have to give this size again.
        const QSize first = Window->size();
        QCOMPARE(Window->centralWidget()->size(), QSize(688, 415));
        Window->resize(900, 640);
        QTRY_COMPARE(Window->size(), QSize(900, 640));
        // The size must be stored by the time the window closes, since the object still exists
        // when the next window is built.
        Window->close();
        // A second window with no dialog callbacks at all, which is enough as long as nothing is
        // opened, saved or reported.
        TfmMain again{TUserDialogs{}};
        QCOMPARE(again.size(), QSize(900, 640));
        // Without kept settings, the specified size again.
        QSettings("wavelet-demo", "wavelet-demo").clear();
        TfmMain fresh{TUserDialogs{}};
        QCOMPARE(fresh.size(), first);
    }

    void chartsZoomPanAndResetTogether()
    {
        const TVector signal = LoadNumbers("wave.txt", NumbersText(1024, [](int i) {
            return std::sin(i * 0.05) * 10 + std::sin(i * 1.3) + i * 0.01;
        }));
        LevelEdit()->SetValue(3);
        ClickAnalyze();
        const auto charts = Charts();  // signal, approximation 3, details 3, 2, 1
        // The level of each chart in the order of the column, as VerifyChartsShowSameStretch needs
        // it; 0 stands for the signal.
        const std::vector<int> levels{0, 3, 3, 2, 1};
        QCOMPARE(charts.size(), levels.size());
        const QCPRange full(0, 1023);
        QCOMPARE(charts[0]->xAxis->range(), full);

        // Wheel up over the middle of a detail chart zooms every chart in.
        Wheel(charts[4], 120);
        const QCPRange zoomed = charts[0]->xAxis->range();
        QVERIFY(zoomed.size() < full.size() * 0.9);
        // 511.5 is the middle of the full view, and the wheel turned over the middle of a chart
        // must keep it in sight.
        QVERIFY(zoomed.contains(511.5));
        VerifyChartsShowSameStretch(charts, levels);

        // Dragging left over the approximation brings later samples into view,
        // as wide as before.
        Drag(charts[1], 0.6, 0.4);
        // The dragged chart is the approximation, but the signal's range is what is read, so the
        // pan has to pass from a level chart to all the others.
        const QCPRange panned = charts[0]->xAxis->range();
        QVERIFY(panned.lower > zoomed.lower);
        QCOMPARE(panned.size(), zoomed.size());
        VerifyChartsShowSameStretch(charts, levels);

        // Panning stops at the end of the signal.
        Drag(charts[0], 0.9, 0.0);
        Drag(charts[0], 0.9, 0.0);
        QCOMPARE(charts[0]->xAxis->range().upper, 1023.0);
        // At the end the view keeps its width and only stops; it is not squeezed against the edge.
        QCOMPARE(charts[0]->xAxis->range().size(), zoomed.size());
        VerifyChartsShowSameStretch(charts, levels);

        // Synthesize keeps the view; the value axis fits both lines in it.
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(charts[0]->graphCount(), 2);
        QCOMPARE(charts[0]->xAxis->range().upper, 1023.0);
        VerifyChartsShowSameStretch(charts, levels);

        // A double click on any chart returns every chart to its full view.
        QTest::mouseDClick(charts[2], Qt::LeftButton, Qt::NoModifier, InPlot(charts[2], 0.3));
        QCOMPARE(charts[0]->xAxis->range(), full);
        // 1024 samples give 1024 / 8 = 128 coefficients on level 3, so the indices end at 127.
        // Level 1 has 512, ending at 511.
        QCOMPARE(charts[1]->xAxis->range(), QCPRange(0, 127));
        QCOMPARE(charts[4]->xAxis->range(), QCPRange(0, 511));
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->yAxis->range(), ValuesInView(chart));

        // Zooming out never goes past the full view.
        Wheel(charts[0], 120);
        // One notch in, then three out on another chart: more than enough to pass the full view if
        // nothing stopped it.
        Wheel(charts[3], -360);
        QCOMPARE(charts[0]->xAxis->range(), full);
        QCOMPARE(charts[1]->xAxis->range(), QCPRange(0, 127));

        // A new analysis of a zoomed signal shows the same stretch at once;
        // loading a file starts again from the full view.
        Wheel(charts[0], 240, Qt::NoModifier, 0.25);
        const QCPRange before = charts[0]->xAxis->range();
        LevelEdit()->SetValue(2);
        ClickAnalyze();
        const auto reanalyzed = Charts();
        QCOMPARE(reanalyzed.size(), std::size_t{4});
        QCOMPARE(reanalyzed[0]->xAxis->range(), before);
        // Level 2 gives four charts: the signal, approximation 2, details 2 and details 1.
        VerifyChartsShowSameStretch(reanalyzed, {0, 2, 2, 1});
        Load(Folder->filePath("wave.txt"));
        QCOMPARE(Charts()[0]->xAxis->range(), full);
        QVERIFY(Failures.empty());
    }

    void loadingPaintsProgressAndHandlesNoInput()
    {
        // Enough numbers for several readings of the clock.
        const QString path = WriteFile("long.txt", NumbersText(100000, [](int i) { return i * 0.5; }).toUtf8());
        auto* statusText = Window->findChild<QLabel*>("StatusText");
        // Watches the status label while the file is read: it keeps the texts painted and counts
        // the input events handled in that time.
        TReadingLog log(statusText);
        // Keys typed while the file loads: '7' into the focused order control.
        QCOMPARE(QApplication::focusWidget(), OrderEdit());
        // Posted and not sent, so the keys wait in the event queue until something processes it.
        // End puts the cursor after the "3", so the 7 is appended and does not replace it.
        QCoreApplication::postEvent(OrderEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
        QCoreApplication::postEvent(OrderEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
        // The flag surrounds only the load, so input handled before or after it is not counted.
        log.Reading = true;
        Load(path);
        log.Reading = false;

        QCOMPARE(log.InputWhileReading, 0);
        // A progress text must really have been painted during the load. Setting the label's text
        // alone would not show until the load was over.
        QVERIFY(!log.PaintedTexts.isEmpty());
        QVERIFY(log.PaintedTexts.front().startsWith("Loading file " + path + ": "));
        QCOMPARE(StatusText(), "Ready");
        QCOMPARE(Charts().size(), std::size_t{1});
        // The keys were held back, not lost: they reach the control afterwards,
        // and the edit discards nothing since no analysis exists.
        QTRY_COMPARE(OrderEdit()->text(), "37");
        QCOMPARE(Charts().size(), std::size_t{1});
        QVERIFY(Failures.empty());
    }

    // The cursor items a chart carries for the read-out: the line and the label.
    static std::pair<QCPItemStraightLine*, QCPItemText*> CursorItems(QCustomPlot* chart)
    {
        // Both start as null, and a chart that lacks one of the items leaves it so; callers use
        // the pointers without checking, so they expect both on every chart.
        std::pair<QCPItemStraightLine*, QCPItemText*> items{nullptr, nullptr};
        for (int i = 0; i < chart->itemCount(); ++i) {
            if (auto* line = qobject_cast<QCPItemStraightLine*>(chart->item(i)))
                items.first = line;
            if (auto* text = qobject_cast<QCPItemText*>(chart->item(i)))
                items.second = text;
        }
        return items;
    }
    static void MoveMouse(QCustomPlot* chart, QPointF at)
    {
        // No button is held, so this is a pointer resting on the chart and not a drag.
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }

    void chartMenuAlignsLevelsAndRemembersIt()
    {
        // A smooth wave with a spike of height 5 at sample 400, which gives a known place to look
        // for on the aligned charts.
        const TVector signal = LoadNumbers("wave.txt", NumbersText(1000, [](int i) { return std::sin(i * 0.07) + (i == 400 ? 5 : 0); }));
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "4");
        ClickAnalyze();
        auto charts = Charts();  // signal, approximation 4, details 4 .. 1
        QCOMPARE(charts.size(), std::size_t{6});
        for (std::size_t i = 0; i < charts.size(); ++i)
            QCOMPARE(charts[i]->xAxis->label(), i == 0 ? "sample" : "coefficient");

        // A right click on any chart offers the chart commands, alignment off.
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        // Qt needs the position twice, in the chart and on the screen. The screen position is
        // where the menu should open.
        QContextMenuEvent click(QContextMenuEvent::Mouse, InPlot(charts[3], 0.5), charts[3]->mapToGlobal(InPlot(charts[3], 0.5)));
        QApplication::sendEvent(charts[3], &click);
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        QCOMPARE(texts, QStringList({"Align Levels in Time", "Show Whole Signal", "Copy as Command",
                                     "Export Coefficients...", "Export Picture..."}));
        auto* align = Window->findChild<QAction*>("mniAlignLevels");
        QVERIFY(align->isCheckable() && !align->isChecked());
        // Closed here, because an open popup would take the mouse events that follow.
        menu->hide();

        // Aligned, each level chart draws coefficient i at the sample it
        // describes, in order of position, under the signal's own axis; the
        // details drawn are the analysis', also after a synthesis that
        // zeroed its record's details.
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        // Zoomed in before aligning, so the test also shows that switching the alignment keeps the
        // stretch in view.
        Wheel(charts[0], 240, Qt::NoModifier, 0.4);
        const QCPRange view = charts[0]->xAxis->range();
        align->trigger();
        // Asked for again, so the checks do not depend on the chart objects surviving the switch.
        charts = Charts();
        QCOMPARE(charts.size(), std::size_t{6});
        TDecomposition expected;
        Decompose(signal, 4, 4, expected);
        for (std::size_t c = 1; c < charts.size(); ++c) {
            QCOMPARE(charts[c]->xAxis->label(), "sample");
            QCOMPARE(charts[c]->xAxis->range(), view);
            // Chart 1 is the approximation on level 4, and the details follow from level 4 at
            // chart 2 down to level 1 at chart 5, hence 6 - c.
            const std::int32_t level = c == 1 ? 4 : 6 - static_cast<std::int32_t>(c);
            const auto component = c == 1 ? TLevelComponent::Approximation : TLevelComponent::Details;
            const TVector& values = c == 1 ? expected.Approximation : expected.Details[static_cast<std::size_t>(level - 1)];
            const auto placement = TLevelPlacement::Aligned(4, level, component, signal.size());
            std::vector<std::pair<double, double>> placed;
            for (std::size_t i = 0; i < values.size(); ++i)
                placed.emplace_back(placement.Position(double(i)), values[i] * LevelScale(level));
            // The filters' delay can place coefficients out of index order along the signal, while
            // a chart line is drawn from left to right, so the expected points are sorted by
            // position.
            std::sort(placed.begin(), placed.end());
            const QVector<QPointF> drawn = Points(charts[c]->graph(0));
            QCOMPARE(drawn.size(), qsizetype(placed.size()));
            for (std::size_t j = 0; j < placed.size(); ++j) {
                QCOMPARE(drawn[qsizetype(j)].x(), placed[j].first);
                QCOMPARE(drawn[qsizetype(j)].y(), placed[j].second);
            }
        }
        // The spike at sample 400 shows near 400 on the deepest details.
        const QVector<QPointF> deepest = Points(charts[2]->graph(0));
        // Compared by size without the sign, since a spike can give a negative coefficient.
        const auto peak = std::max_element(deepest.begin(), deepest.end(),
                                           [](QPointF a, QPointF b) { return std::abs(a.y()) < std::abs(b.y()); });
        // Neighbouring coefficients on level 4 are 16 samples apart, so 32 allows two of them
        // either way.
        QVERIFY2(std::abs(peak->x() - 400) <= 32, qPrintable(QString::number(peak->x())));

        // Zooming keeps every chart on the same samples; the menu's whole
        // signal view brings back every chart's full view.
        Drag(charts[4], 0.5, 0.3);
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->xAxis->range(), charts[0]->xAxis->range());
        Window->findChild<QAction*>("mniShowWholeSignal")->trigger();
        // Every chart, not only the signal, is measured in samples now, so the full view is 0 to
        // 999 on all of them.
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->xAxis->range(), QCPRange(0, 999));

        // The choice outlives the window; turning it off goes back to indices.
        Window.reset();
        Window = std::make_unique<TfmMain>(TUserDialogs{});
        QVERIFY(Window->findChild<QAction*>("mniAlignLevels")->isChecked());
        // Triggering a checked action unchecks it, and the new choice must be in the settings at
        // once, without the window being closed.
        Window->findChild<QAction*>("mniAlignLevels")->trigger();
        QVERIFY(!QSettings("wavelet-demo", "wavelet-demo").value("charts/alignLevels").toBool());
    }

    void readoutFollowsThePointerOnEveryChart()
    {
        const TVector signal = LoadNumbers("wave.txt", NumbersText(1000, [](int i) { return std::sin(i * 0.07) * 3; }));
        SetText(OrderEdit(), "2");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        TDecomposition expected;
        Decompose(signal, 2, 3, expected);
        const auto charts = Charts();  // signal, approximation 3, details 3, 2, 1
        // One height serves for every chart, because they have the same size and so their plots
        // share the same centre line.
        const int middle = InPlot(charts[3], 0.5).y();
        for (QCustomPlot* chart : charts) {
            // Each chart is drawn once before the counter below is attached, so only redraws
            // caused by the pointer are counted.
            chart->replot();
            QVERIFY(!CursorItems(chart).first->visible());
        }
        // Drawing has settled: from here only the cursor layer may redraw.
        int fullReplots = 0;
        for (QCustomPlot* chart : charts)
            connect(chart, &QCustomPlot::beforeReplot, this, [&fullReplots] { ++fullReplots; });

        // Over the details of level 2, at the coefficient key 60.
        QCustomPlot* pointed = charts[3];
        MoveMouse(pointed, QPointF(pointed->xAxis->coordToPixel(60), middle));
        const auto placement = TLevelPlacement::Aligned(2, 2, TLevelComponent::Details, 1000);
        // The place in the signal that coefficient 60 describes, rounded to the whole sample that
        // the read-out names.
        const auto sample = static_cast<std::size_t>(std::round(placement.Position(60)));
        for (std::size_t c = 0; c < charts.size(); ++c) {
            const auto [line, label] = CursorItems(charts[c]);
            QVERIFY(line->visible());
            // The line appears on every chart, but the text only on the one under the pointer.
            QCOMPARE(label->visible(), charts[c] == pointed);
            // The same sample on every chart, through each chart's relation.
            const std::int32_t level = c == 0 ? 0 : c == 1 ? 3 : 5 - static_cast<std::int32_t>(c);
            const auto there = level == 0 ? TLevelPlacement::Unaligned(0, 1000)
                                          : TLevelPlacement::Aligned(2, level, c == 1 ? TLevelComponent::Approximation
                                                                                     : TLevelComponent::Details, 1000);
            // On each chart the line stands at that chart's own index for the common sample, which
            // may be a fraction.
            QCOMPARE(line->point1->key(), there.IndexAt(double(sample)));
        }
        // Going from coefficient to sample and back must return 60; otherwise the rounding to a
        // whole sample would make the read-out name a neighbour.
        const std::size_t coefficient = placement.NearestIndex(double(sample), expected.Details[1].size());
        QCOMPARE(coefficient, std::size_t{60});
        // The shortest text that still reads back as the same double, which is the form the label
        // uses.
        const auto number = [](double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); };
        // On level 2 the drawn value is half the coefficient, so the label gives both: the value
        // as the chart shows it and the coefficient as the engine computed it.
        QCOMPARE(CursorItems(pointed).second->text(),
                 "sample " + QString::number(sample) + "\nvalue " + number(expected.Details[1][60] * 0.5) +
                     "\ncoefficient 60: " + number(expected.Details[1][60]));
        QVERIFY(pointed->axisRect()->rect().contains(CursorItems(pointed).second->position->pixelPosition().toPoint()));

        // Over the signal chart near its right edge the label turns to the
        // left of the cursor and stays inside the plot area.
        MoveMouse(charts[0], QPointF(charts[0]->xAxis->coordToPixel(998), middle));
        const auto [signalLine, signalLabel] = CursorItems(charts[0]);
        QCOMPARE(signalLine->point1->key(), 998.0);
        QCOMPARE(signalLabel->text(), "sample 998\nvalue " + number(signal[998]));
        QVERIFY(signalLabel->position->pixelPosition().x() < charts[0]->xAxis->coordToPixel(998));
        QVERIFY(!CursorItems(pointed).second->visible());
        // Redrawing the whole column at each move would be slow with long signals, so no chart may
        // start a full replot while the pointer moves.
        QCOMPARE(fullReplots, 0);

        // Leaving the charts hides everything.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(charts[0], &leave);
        for (QCustomPlot* chart : charts)
            QVERIFY(!CursorItems(chart).first->visible() && !CursorItems(chart).second->visible());
        QCOMPARE(StatusText(), "Ready");
    }

    void columnLinesUpAndEnergyTableFollowsTheAnalysis()
    {
        // Values of very different sizes per level: their tick labels differ.
        const TVector signal = LoadNumbers("steps.txt", NumbersText(1000, [](int i) { return (i / 100) * 1000.0 + (i % 2) * 0.01; }));
        QVERIFY(!Window->findChild<QWidget*>("EnergyTable")->isVisible());
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{5});
        // The width needed by the tick labels is known only after a replot, so all charts are
        // drawn first and compared in a second pass.
        const auto verifyLinedUp = [&] {
            for (QCustomPlot* chart : charts)
                chart->replot();
            for (QCustomPlot* chart : charts) {
                QCOMPARE(chart->axisRect()->rect().left(), charts[0]->axisRect()->rect().left());
                QCOMPARE(chart->axisRect()->rect().right(), charts[0]->axisRect()->rect().right());
            }
        };
        verifyLinedUp();
        // Zoomed in to a few samples, index axes still tick at whole numbers only.
        for (int turn = 0; turn < 30; ++turn)
            Wheel(charts[4], 120);
        verifyLinedUp();
        for (QCustomPlot* chart : {charts[0], charts[4]}) {
            // Thirty notches must leave only a few samples in view; there an ordinary axis would
            // place ticks at fractions, which mean nothing for an index.
            QVERIFY(chart->xAxis->range().size() < 20);
            for (double tick : chart->xAxis->tickVector())
                QCOMPARE(tick, std::round(tick));
        }

        // The energy table lists A3, D3, D2, D1 with their shares.
        auto* table = Window->findChild<QTableWidget*>("EnergyTable");
        QVERIFY(table->isVisible());
        TDecomposition expected;
        Decompose(signal, 3, 3, expected);
        const auto shares = EnergyShares(signal, expected);
        // One row for the approximation and one for each of the three levels.
        QCOMPARE(table->rowCount(), 4);
        for (int row = 0; row < 4; ++row) {
            QCOMPARE(table->item(row, 0)->text(), QString::fromStdString(shares[std::size_t(row)].Component));
            // Compared with the engine's own shares and their text form, so the table adds no
            // rounding of its own.
            QCOMPARE(table->item(row, 1)->text(), QString::fromStdString(EnergyShareText(shares[std::size_t(row)].Percent)));
        }
        QVERIFY(!table->toolTip().isEmpty());
        // Under the buttons, inside the controls without scrolling.
        QVERIFY(table->geometry().top() > AnalyzeButton()->geometry().bottom());
        QVERIFY(table->geometry().bottom() < Window->findChild<QWidget*>("ControlPanel")->height());

        // Cleared with the analysis, back with the next one.
        SetText(LevelEdit(), "2");
        // The edit has already discarded the analysis; Tab also ends the work in the control.
        QTest::keyClick(LevelEdit(), Qt::Key_Tab);
        QCOMPARE(Charts().size(), std::size_t{1});
        QVERIFY(!table->isVisible());
        ClickAnalyze();
        QVERIFY(table->isVisible());
        QCOMPARE(table->rowCount(), 3);
    }

    // A click on a radio button's circle, where a user clicks it (the
    // button may be wider than its circle and text).
    static void ClickOption(QAbstractButton* button)
    {
        // Eight pixels from the left edge, halfway down. A click at the centre of a wide button
        // could fall outside its circle and text, where it does nothing.
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, QPoint(8, button->height() / 2));
    }

    void detailsGroupRebuildsWhatTheUserKeeps()
    {
        const TVector signal = LoadNumbers("noisy.txt", NumbersText(300, [](int i) {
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
        // Keeping no details is the default, and a threshold has nothing to act on then, so its
        // controls are disabled.
        QVERIFY(group->findChild<QRadioButton*>("KeepNone")->isChecked());
        QVERIFY(!threshold->isEnabled());
        // The wheel changes a box only while the user works in it; otherwise
        // it scrolls the controls.
        const auto wheelOver = [](QWidget* box) {
            // Sent straight to the box without giving it the focus; the focus is the very thing
            // the two calls below differ in.
            QWheelEvent wheel(QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        };
        wheelOver(shifts);
        QCOMPARE(shifts->value(), 1);
        shifts->setFocus();
        wheelOver(shifts);
        QCOMPARE(shifts->value(), 2);
        // Set back to 1, so that the rebuilds that follow start from the plain, unshifted case.
        shifts->setValue(1);
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(Charts()[0]->graphCount(), 2);

        // Each choice: the rebuilt signal goes, the analysis stays, Synthesize
        // comes back and rebuilds as the workflow's own rebuild does.
        TRebuilt expected;
        // To be called after the controls have been set to match `choice`. It first checks that
        // the change alone removed the rebuilt line and kept the five charts, then synthesizes and
        // compares every value with the engine's.
        const auto synthesizeAs = [&](const TDetailChoice& choice) {
            QCOMPARE(Charts().size(), std::size_t{5});
            QCOMPARE(Charts()[0]->graphCount(), 1);
            QVERIFY(SynthesizeButton()->isEnabled());
            QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
            QVERIFY(Failures.empty());
            // Left in the outer variable on purpose, because the save check further down writes
            // this result to a file.
            expected = RebuildSignal(signal, 4, 3, choice);
            const QVector<QPointF> drawn = Points(Charts()[0]->graph(1));
            QCOMPARE(drawn.size(), qsizetype(expected.Signal.size()));
            for (std::size_t i = 0; i < expected.Signal.size(); ++i)
                QCOMPARE(drawn[qsizetype(i)].y(), expected.Signal[i]);
            QCOMPARE(used->text(), QString::fromStdString(ThresholdSummary(expected.Thresholds)));
            QCOMPARE(used->toolTip(), QString::fromStdString(ThresholdDetails(expected.Thresholds)));
        };
        TDetailChoice choice;
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        choice.Kept = TKeptDetails::All;
        synthesizeAs(choice);
        // Keeping all details without a threshold leaves nothing to report.
        QVERIFY(used->text().isEmpty());

        // Chosen by position in the lists: index 2 is the soft threshold, and index 1 of the rules
        // is BayesShrink, as the choice below states.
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
        // One flag per level box, starting with level 1. Levels 4 to 9 are true because their
        // greyed boxes stay ticked, though this analysis has no such levels.
        choice.KeptLevels = {false, true, true, true, true, true, true, true, true};
        choice.Threshold = TThresholdKind::Hard;
        choice.Rule = TThresholdRule::Value;
        choice.Value = 0.05;
        choice.Shifts = 1;
        synthesizeAs(choice);
        QCOMPARE(used->text(), "Threshold 0.05");
        SaveAnswers.push_back(Folder->filePath("kept.txt"));
        Trigger("mniSave");
        // The same writer makes the comparison file, so any difference comes from the values and
        // not from the format.
        WriteSignalFile(Folder->filePath("expected.txt").toStdString(), expected.Signal);
        QCOMPARE(ReadFile(Folder->filePath("kept.txt")), ReadFile(Folder->filePath("expected.txt")));

        // A value that is no positive number: Synthesize says so and rebuilds nothing.
        value->selectAll();
        QTest::keyClicks(value, "-2");
        // Typing the new value already drops the rebuilt line, before Synthesize is pressed.
        QCOMPARE(Charts()[0]->graphCount(), 1);
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, "The threshold value must be a positive number.");
        // The rejected value leaves the analysis as it was, with no new line, so the user can
        // correct the text and try again.
        QCOMPARE(Charts()[0]->graphCount(), 1);
        QCOMPARE(Charts().size(), std::size_t{5});
    }

    void copiedCommandWritesWhatSaveWrites()
    {
        LoadNumbers("my signal's.txt", NumbersText(500, [](int i) {
            return std::sin(i * 0.04) + 0.3 * std::sin(i * 2.1) * std::cos(i * 0.9);
        }));
        // The space and the apostrophe in the name are the point: both break a command that is not
        // quoted properly.
        const QString input = Folder->filePath("my signal's.txt");
        auto* copy = Window->findChild<QAction*>("mniCopyAsCommand");
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        copy->trigger();
        // Nothing has been synthesized yet, so the command is the decomposition. Inside single
        // quotes a shell has no escapes, so each apostrophe closes the quotes, adds an escaped one
        // and opens them again: signal'\''s.
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 "wavelet-cli decompose --order 4 --level 3 '" + QString(input).replace("'", "'\\''") + "'");

        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(2);
        group->findChild<QSpinBox*>("Shifts")->setValue(2);
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        SaveAnswers.push_back(Folder->filePath("saved.txt"));
        Trigger("mniSave");
        copy->trigger();
        const QString command = QGuiApplication::clipboard()->text();
        // Nothing is said about the kept levels, since all of them are kept. The command names the
        // soft threshold and the two shifts.
        QVERIFY2(command.startsWith("wavelet-cli synthesize --order 4 --level 3 --threshold soft --shifts 2 "),
                 qPrintable(command));

        // Run as a user pastes it into a shell, with this build's wavelet-cli.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Placed in front of the existing path, so that this build's program is found before one
        // installed on the machine.
        environment.insert("PATH", QString(WAVELET_CLI_DIR) + ":" + environment.value("PATH"));
        shell.setProcessEnvironment(environment);
        shell.start("/bin/sh", {"-c", command});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
        const QByteArray saved = ReadFile(Folder->filePath("saved.txt"));
        // 500 numbers of 25 bytes, which rules out two empty files passing as equal.
        QCOMPARE(saved.size(), qsizetype(500 * 25));
        // The command writes beside its input, under the input's name with "-rebuilt" added, and
        // must match the window's file byte for byte.
        QCOMPARE(ReadFile(Folder->filePath("my signal's-rebuilt.txt")), saved);
        QVERIFY(Failures.empty());
    }

    // Whether the chart menu offers the export: its state is set as the menu opens.
    bool ExportOffered(QCustomPlot* chart)
    {
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), chart->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(chart, &click);
        const bool offered = Window->findChild<QAction*>("mniExportPicture")->isEnabled();
        menu->hide();
        return offered;
    }

    void exportPictureWritesTheWholeColumn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG image") << "column.png";
        QTest::newRow("SVG drawing") << "column.svg";
        // The picture type is taken from the suffix, and capitals must count as the same suffix.
        QTest::newRow("PDF document, suffix in capitals") << "column.PDF";
    }
    void exportPictureWritesTheWholeColumn()
    {
        QFETCH(QString, name);
        const QString path = WriteFile("wave.txt", NumbersText(600, [](int i) { return std::sin(i * 0.05) + 0.2 * std::sin(i * 1.9); }).toUtf8());
        Load(path);
        QVERIFY(ExportOffered(Charts()[0]));
        ClickAnalyze();
        const auto charts = Charts();  // signal, approximation 3, details 3 .. 1
        QCOMPARE(charts.size(), std::size_t{5});
        // The column is taller than the view: the picture holds all of it.
        QVERIFY(ChartBox()->viewport()->height() < 1000);
        const QString picture = Folder->filePath(name);
        PictureAnswers.push_back(picture);
        // The read-out showing where the menu was opened stays out of the picture.
        MoveMouse(charts[1], InPlot(charts[1], 0.5));
        QVERIFY(CursorItems(charts[1]).second->visible());
        Trigger("mniExportPicture");
        QVERIFY(Failures.empty());
        // The offer is the signal file's name with .png in place of its suffix, in the same
        // folder, whichever type is then chosen.
        QCOMPARE(Proposed, std::vector<std::string>({FileName(Folder->filePath("wave.png"))}));
        for (QCustomPlot* chart : charts)
            QVERIFY(!CursorItems(chart).first->visible());
        const QByteArray bytes = ReadFile(picture);

        if (name.endsWith(".png")) {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "PNG"));
            // Five bands of 200 pixels, as wide as the charts on screen.
            QCOMPARE(image.size(), QSize(charts[0]->width(), 1000));
            // Every chart's band has something drawn on white.
            for (std::size_t c = 0; c < charts.size(); ++c) {
                bool drawn = false;
                // Looks through the 200 rows of one chart and stops at the first pixel that is not
                // white; a chart left out of the picture would leave its band blank.
                for (int y = int(c) * 200; y < int(c + 1) * 200 && !drawn; ++y)
                    for (int x = 0; x < image.width() && !drawn; ++x)
                        drawn = image.pixel(x, y) != qRgb(255, 255, 255);
                QVERIFY2(drawn, qPrintable(ChartTitle(charts[c])));
            }
            // The corner pixel must be white, so the background fills the picture to its last row
            // and column.
            QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 255, 255));
        } else if (name.endsWith(".svg")) {
            // Lines have to be stored as shapes; a picture merely embedded in the SVG would have
            // neither element.
            QVERIFY(bytes.contains("<path") || bytes.contains("<polyline"));
            // The titles, in the column's order from the top.
            qsizetype at = 0;
            for (const QString& title : Titles()) {
                const qsizetype found = bytes.indexOf(title.toUtf8(), at);
                // Each search starts at the place of the previous title and must find the next one
                // further on, which checks the order as well as the presence.
                QVERIFY2(found > at, qPrintable(title));
                at = found;
            }
        } else {
            QVERIFY(bytes.startsWith("%PDF"));
            // The end marker shows that the document was completed and not cut off.
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        }
    }

    void exportPictureFailureLeavesTheTargetAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder that does not exist") << "absent/column.png" << "Invalid filename.";
        QTest::newRow("unknown suffix") << "column.jpg" << "Unknown picture type: use .png, .svg or .pdf.";
    }
    void exportPictureFailureLeavesTheTargetAlone()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        LoadNumbers("eight.txt", "1 2 3 4 5 6 7 8");
        const QString target = Folder->filePath(name);
        // Only the row with an existing folder can have an earlier picture; its content must
        // survive the failed export.
        if (QFileInfo(target).dir().exists())
            WriteFile(name, "an earlier picture");
        PictureAnswers.push_back(target);
        Trigger("mniExportPicture");
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, text);
        if (QFileInfo(target).dir().exists())
            QCOMPARE(ReadFile(target), QByteArray("an earlier picture"));
        // The signal file and, where there is one, the old picture. Hidden files are counted too,
        // so a temporary file left behind would be noticed.
        QCOMPARE(QDir(Folder->path()).entryList(QDir::Files | QDir::Hidden).size(), qsizetype(QFile::exists(target) ? 2 : 1));

        // A cancelled dialog writes nothing and says nothing.
        Failures.clear();
        PictureAnswers.push_back(std::nullopt);
        Trigger("mniExportPicture");
        QVERIFY(Failures.empty());
    }

    void pictureDialogOffersThreeTypesAndAddsTheSelectedSuffix_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("returned");
        // Without a choice of filter the first one applies, which is PNG.
        QTest::newRow("bare name, first filter") << QString() << "column" << "column.png";
        QTest::newRow("bare name, SVG filter") << "SVG drawing (*.svg)" << "column" << "column.svg";
        // A suffix the user typed wins over the selected filter.
        QTest::newRow("typed suffix kept") << "PDF document (*.pdf)" << "column.png" << "column.png";
    }
    void pictureDialogOffersThreeTypesAndAddsTheSelectedSuffix()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, returned);
        QStringList filters;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            filters = dialog->nameFilters();
            dialog->setDirectory(Folder->path());
            // Set before the name is accepted, since the suffix for a bare name follows from the
            // filter selected at that time.
            if (!filter.isEmpty())
                dialog->selectNameFilter(filter);
            dialog->selectFile(typed);
            static_cast<QDialog*>(dialog)->accept();
        });
        const std::optional<std::string> chosen = StandardUserDialogs().AskPictureFileName(Window.get(), "");
        QCOMPARE(filters, QStringList({"PNG image (*.png)", "SVG drawing (*.svg)", "PDF document (*.pdf)"}));
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, FileName(Folder->filePath(returned)));
    }

    // The marks a chart's first line draws at its current view and size.
    static bool Marked(QCustomPlot* chart)
    {
        // Whether marks are drawn depends on how many pixels each point has, so the chart must be
        // laid out and drawn at its present size first.
        chart->replot();
        const auto* line = qobject_cast<const TChartLine*>(chart->graph(0));
        // Both are needed: the line must have a mark style, and there must be marks within the
        // visible part. The cast relies on the first line of each chart being a TChartLine.
        return line->scatterStyle().shape() != QCPScatterStyle::ssNone && !line->PixelMarks().isEmpty();
    }

    // Charts of one point, or of a few points in view, mark each point; the
    // marks come and go as the user zooms, and dense lines stay bare.
    void sparseLinesMarkTheirPointsAsTheUserZooms()
    {
        // Order 1, level 9 of 16 samples: the deepest charts hold one point.
        LoadNumbers("sixteen.txt", NumbersText(16, [](int i) { return double(i % 5); }));
        SetText(OrderEdit(), "1");
        SetText(LevelEdit(), "9");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        auto charts = Charts();
        // Nine levels give 9 + 2 = 11 charts, though 16 samples are soon reduced to a single
        // coefficient.
        QCOMPARE(charts.size(), std::size_t{11});
        QCOMPARE(charts[1]->graph(0)->dataCount(), 1);
        // With at most 16 points even the signal chart counts as sparse here.
        for (QCustomPlot* chart : charts)
            QVERIFY2(Marked(chart), qPrintable(ChartTitle(chart)));

        // 1024 samples at level 5: 32 coefficients on the deepest charts are
        // sparse in the full view, the 64 or more of the others dense; far
        // zoomed in every level chart is sparse, the signal still dense.
        LoadNumbers("wave.txt", NumbersText(1024, [](int i) { return std::sin(i * 0.05); }));
        SetText(OrderEdit(), "3");
        SetText(LevelEdit(), "5");
        ClickAnalyze();
        charts = Charts();  // signal, approximation 5, details 5 .. 1
        QCOMPARE(charts.size(), std::size_t{7});
        // One flag per chart, from the top. Level 5 has 1024 / 32 = 32 coefficients, so its
        // approximation and details are marked; level 4 has 64 and is not.
        const std::vector<bool> fullView{false, true, true, false, false, false, false};
        for (std::size_t c = 0; c < charts.size(); ++c) {
            QCOMPARE(Marked(charts[c]), bool(fullView[c]));
            // The marks must not change how the line itself is drawn.
            QCOMPARE(charts[c]->graph(0)->pen(), QPen(QColor(Qt::red), 1));
        }
        // Sixteen notches in a single event, to reach the deep zoom at once.
        Wheel(charts[0], 120 * 16);
        const std::vector<bool> zoomedIn{false, true, true, true, true, true, true};
        for (std::size_t c = 0; c < charts.size(); ++c)
            QCOMPARE(Marked(charts[c]), bool(zoomedIn[c]));
        QTest::mouseDClick(charts[0], Qt::LeftButton, Qt::NoModifier, InPlot(charts[0], 0.5));
        for (std::size_t c = 0; c < charts.size(); ++c)
            QCOMPARE(Marked(charts[c]), bool(fullView[c]));
        QVERIFY(Failures.empty());
    }

    // A long path shows its beginning and its file name around an ellipsis,
    // and all of it once the window is wide enough.
    void longPathTitleKeepsTheFileNameInView()
    {
        // Each of the eight folders adds 26 characters, so the path is at least 208 characters
        // long and cannot fit into the title at the window's normal width.
        QString folder = Folder->path();
        for (int i = 0; i < 8; ++i)
            folder += QString("/a folder of the archive %1").arg(i);
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QString::fromUtf8("/сигнал.txt");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("1 2 3 4");
        file.close();
        Load(path);
        QCustomPlot* chart = Charts().at(0);
        auto* title = qobject_cast<TChartTitle*>(chart->plotLayout()->element(0, 0));
        // ChartTitle gives the full path even while a shortened text is drawn; the checks below
        // read the drawn text from the title element itself.
        QCOMPARE(ChartTitle(chart), path);
        // The text is fitted to the width when the chart is drawn, so it has to be drawn before it
        // is read.
        chart->replot();
        QVERIFY2(title->text().contains(QString::fromUtf8("\u2026")), qPrintable(title->text()));
        QVERIFY2(title->text().startsWith(Folder->path().left(5)), qPrintable(title->text()));
        QVERIFY2(title->text().endsWith(QString::fromUtf8("/сигнал.txt")), qPrintable(title->text()));
        // Wide enough for the whole path, after which the ellipsis has to go again.
        Window->resize(2800, 600);
        QTRY_COMPARE(title->text(), path);
    }

    // The Menu key and Shift+F10 open the charts' menu wherever the focus is:
    // for the chart under the pointer, at the pointer, or else for the signal
    // chart, over its plot, scrolled into view.
    void menuKeysOpenTheChartMenu_data()
    {
        QTest::addColumn<int>("key");  // 0: the window system's keyboard menu request
        QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("pointerOver");  // a chart, top to bottom, or -1: the controls
        QTest::addColumn<bool>("scrolledDown");
        QTest::addColumn<int>("menuFor");  // -1: no menu
        const Qt::KeyboardModifiers none = Qt::NoModifier;
        QTest::newRow("Menu key in the order edit, over the approximation")
            << int(Qt::Key_Menu) << none << "OrderEdit" << 1 << false << 1;
        QTest::newRow("Shift+F10 in the level edit, pointer off the charts")
            << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "LevelEdit" << -1 << false << 0;
        QTest::newRow("Menu key on Analyze, over the signal chart")
            << int(Qt::Key_Menu) << none << "Analyze" << 0 << false << 0;
        QTest::newRow("Shift+F10, signal chart scrolled out of view")
            << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << "OrderEdit" << -1 << true << 0;
        QTest::newRow("window system's request from the order edit, over the lowest chart")
            << 0 << none << "OrderEdit" << 2 << true << 2;
        // F10 without Shift is not a request for this menu, so nothing may open.
        QTest::newRow("F10 alone") << int(Qt::Key_F10) << none << "OrderEdit" << 1 << false << -1;
    }
    void menuKeysOpenTheChartMenu()
    {
        QFETCH(int, key);
        QFETCH(Qt::KeyboardModifiers, modifiers);
        QFETCH(QString, focus);
        QFETCH(int, pointerOver);
        QFETCH(bool, scrolledDown);
        QFETCH(int, menuFor);
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        // Sends the request to whatever has the focus, as the system would. Key 0 stands for the
        // ready-made menu request some systems send instead of a key, so a context menu event is
        // sent directly.
        const auto press = [&] {
            QWidget* focused = QApplication::focusWidget();
            if (key != 0) {
                QTest::keyClick(focused, Qt::Key(key), modifiers);
            } else {
                const QPoint at(2, 2);
                QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
                QApplication::sendEvent(focused, &request);
            }
        };
        // No chart yet: nothing to open.
        Window->findChild<QWidget*>(focus == "Analyze" ? "OrderEdit" : focus)->setFocus();
        // Tried with the focus in an edit even in the Analyze row, because that button is disabled
        // without a signal and could not take the focus.
        press();
        QVERIFY(!menu->isVisible());

        LoadNumbers("wave.txt", NumbersText(600, [](int i) { return std::sin(i * 0.05); }));
        SetText(LevelEdit(), "1");
        ClickAnalyze();
        const auto charts = Charts();  // signal, approximation, details 1: taller than the view
        QCOMPARE(charts.size(), std::size_t{3});
        QScrollBar* scroll = ChartBox()->verticalScrollBar();
        scroll->setValue(scrolledDown ? scroll->maximum() : 0);
        // Three charts of 200 pixels must not fit in the view; otherwise the scrolled rows would
        // test nothing.
        QVERIFY(scroll->maximum() > 0);
        const QPoint pointer =
            pointerOver < 0 ? Window->findChild<QWidget*>("ControlBox")->mapToGlobal(QPoint(80, 300))
                            : charts[std::size_t(pointerOver)]->mapToGlobal(QPoint(60, 40));
        // The real cursor is moved, since a key press carries no pointer position and the window
        // has to look it up.
        QCursor::setPos(pointer);
        QWidget* focused = Window->findChild<QWidget*>(focus);
        focused->setFocus();
        QCOMPARE(QApplication::focusWidget(), focused);
        press();

        if (menuFor < 0) {
            QVERIFY(!menu->isVisible());
            return;
        }
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), menu);
        QCustomPlot* chart = charts[std::size_t(menuFor)];
        // At the pointer when it is over the chart the menu is for; otherwise at the centre of the
        // signal chart's plot.
        const QPoint expected =
            pointerOver == menuFor ? pointer : chart->mapToGlobal(chart->axisRect()->rect().center());
        QCOMPARE(menu->pos(), expected);
        // Where the menu opens, that chart shows in the box.
        const QRect visible(ChartBox()->viewport()->mapToGlobal(QPoint(0, 0)), ChartBox()->viewport()->size());
        // In the scrolled row the signal chart starts out of view, so this holds only if the
        // window scrolled it back before opening the menu.
        QVERIFY(visible.contains(expected));
        QVERIFY(QRect(chart->mapToGlobal(QPoint(0, 0)), chart->size()).contains(expected));
        menu->hide();
        // Closing the menu must give the focus back to the control that had it.
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    // Charts freed while the pointer rests on them (a new analysis from the
    // keyboard, the window closed) leave the read-out without a trace.
    void chartsUnderThePointerCanBeFreed()
    {
        LoadNumbers("wave.txt", NumbersText(600, [](int i) { return std::sin(i * 0.05); }));
        SetText(LevelEdit(), "1");
        ClickAnalyze();
        // The cursor goes to the controls first, so that the next move really enters the chart and
        // the chart is told about it.
        QCursor::setPos(Window->findChild<QWidget*>("ControlBox")->mapToGlobal(QPoint(80, 300)));
        QCursor::setPos(Charts()[1]->mapToGlobal(QPoint(60, 40)));
        QTRY_VERIFY(Charts()[1]->underMouse());
        SetText(LevelEdit(), "2");
        // From the keyboard, so the pointer stays where it is while the chart below it is
        // replaced.
        QTest::keyClick(LevelEdit(), Qt::Key_A, Qt::AltModifier);
        QTRY_COMPARE(Charts().size(), std::size_t{4});
        QCursor::setPos(Charts()[0]->mapToGlobal(QPoint(60, 40)));
        QTRY_VERIFY(Charts()[0]->underMouse());
        // The window is destroyed with the pointer still on a chart; cleanup then finds nothing
        // left to destroy.
        Window.reset();
    }

    void exitClosesAndDestroyFreesCharts()
    {
        LoadNumbers("eight.txt", "1 2 3 4 5 6 7 8");
        ClickAnalyze();
        // Becomes null by itself when the chart is destroyed, which is how the last check can tell
        // without touching freed memory.
        QPointer<QCustomPlot> chart = Charts()[1];
        Trigger("mniExit");
        // Exit only closes the window; the object and its charts live on until the reset below.
        QVERIFY(!Window->isVisible());
        Window.reset();
        QVERIFY(chart.isNull());
    }
};

// Supplies main(), which creates the QApplication and runs the tests in the order they are
// declared. The moc output is included below it because the Q_OBJECT class is defined in this
// source file and not in a header.
QTEST_MAIN(TMainWindowTest)
#include "tst_mainwindow.moc"
