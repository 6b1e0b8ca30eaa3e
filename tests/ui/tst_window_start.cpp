// The main window from start to exit: its controls and layout, loading a
// file, the real file dialogs and failure box, the size it keeps, its titles.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>

#include <cmath>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "signal_io/TextFiles.h"
#include "tests/ui/ReadingLog.h"
#include "tests/ui/WindowFixture.h"
#include "workflow/Denoising.h"

class TWindowStartTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void startsReadyWithControlsAtThree()
    {
        QCOMPARE(Window->windowTitle(), "Wavelet Demo");
        QCOMPARE(StatusText(), "Ready");
        QCOMPARE(OrderEdit()->text(), "3");
        QCOMPARE(LevelEdit()->text(), "3");
        QVERIFY(!AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        QVERIFY(Charts().empty());
        QCOMPARE(QApplication::focusWidget(), OrderEdit());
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
        QCOMPARE(Window->centralWidget()->size(), QSize(688, 415));
        QCOMPARE(statusBar->height(), 19);
        QVERIFY(statusBar->isSizeGripEnabled());
        QCOMPARE(OrderEdit()->geometry(), QRect(120, 4, 37, 22));
        QCOMPARE(LevelEdit()->geometry(), QRect(120, 32, 37, 22));
        QCOMPARE(AnalyzeButton()->geometry(), QRect(12, 64, 73, 25));
        QCOMPARE(SynthesizeButton()->geometry(), QRect(84, 64, 73, 25));
        for (QSize size : {QSize(900, 700), QSize(400, 300)}) {
            Window->resize(size);
            QTRY_COMPARE(Window->size(), size);
            QCOMPARE(controlBox->width(), 172);
            QCOMPARE(controlBox->geometry().right(), Window->centralWidget()->width() - 1);
            QCOMPARE(statusBar->height(), 19);
            QCOMPARE(statusBar->geometry().bottom(), Window->height() - 1);
            QCOMPARE(ChartBox()->width(), Window->width() - 172);
        }
    }

    // At the size the window opens at, a deep analysis' energy table goes
    // below the panel's edge: the panel scrolls up and down to every control
    // and to the table's last row, and no control is cut at the right.
    void controlsScrollIntoViewAtTheOpeningSize()
    {
        auto* controlBox = Window->findChild<QScrollArea*>("ControlBox");
        auto* table = Window->findChild<QTableWidget*>("EnergyTable");
        QCOMPARE(Window->centralWidget()->size(), QSize(688, 415));
        LoadNumbers("ramp.txt", NumbersText(4096, [](int i) { return std::sin(i * 0.01) + (i % 7) * 0.1; }));
        // The controls alone are taller than the opening size: by the Mode
        // row under Family (19 px), and by the Details group's rows of the
        // noise estimate, FDR's q and Wiener's wavelet (77 px more). What
        // they scroll by before any analysis is what they scroll by once the
        // table is gone.
        QCoreApplication::processEvents();
        const int controlsOnly = controlBox->verticalScrollBar()->maximum();
        QVERIFY(controlsOnly < 102);
        SetText(LevelEdit(), "9");
        ClickAnalyze();
        QVERIFY(Failures.empty());
        QVERIFY(table->isVisible());
        QCoreApplication::processEvents();

        QWidget* viewport = controlBox->viewport();
        QScrollBar* scroll = controlBox->verticalScrollBar();
        QVERIFY(scroll->isVisible());
        QCOMPARE(controlBox->width(), 172);
        for (QWidget* control : controlBox->widget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (control->isHidden())
                continue;
            const QRect place = control->geometry();
            QVERIFY2(place.right() < viewport->width(),
                     qPrintable(control->objectName() +
                                QString(" ends at %1 of %2").arg(place.right()).arg(viewport->width())));
            QVERIFY2(place.bottom() < viewport->height() + scroll->maximum(),
                     qPrintable(control->objectName() + QString(" ends at %1").arg(place.bottom())));
        }
        // Scrolled to the end, the table's last row shows whole.
        scroll->setValue(scroll->maximum());
        QCoreApplication::processEvents();
        const QRect lastRow = table->visualRect(table->model()->index(table->rowCount() - 1, 0));
        const QRect inViewport(table->viewport()->mapTo(viewport, lastRow.topLeft()), lastRow.size());
        QVERIFY2(
            viewport->rect().contains(inViewport),
            qPrintable(
                QString("row at %1, %2 in %3").arg(inViewport.top()).arg(inViewport.bottom()).arg(viewport->height())));

        // With the analysis gone the table's share of the scroll goes too.
        SetText(LevelEdit(), "2");
        QTest::keyClick(LevelEdit(), Qt::Key_Tab);
        QVERIFY(!table->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(scroll->maximum(), controlsOnly);
    }

    // Alt with a label's underlined letter moves the focus to its control;
    // Ctrl+O and Ctrl+S load and save, the File menu as it was.
    void shortcutsReachTheControlsAndTheFiles()
    {
        QCOMPARE(Window->findChild<QLabel*>("WaveletOrderLabel")->text(), "Wavelet <u>O</u>rder");
        QCOMPARE(Window->findChild<QLabel*>("DecompLevelLabel")->text(), "Decomposition <u>L</u>evel");
        AnalyzeButton()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), OrderEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_L, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());

        const QString path = WriteFile("wave.txt", NumbersText(64, [](int i) { return std::sin(i * 0.3); }).toUtf8());
        OpenAnswers.push_back(path);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(Titles(), QStringList({path}));
        ClickAnalyze();
        ClickSynthesize();
        const QString saved = Folder->filePath("saved.txt");
        SaveAnswers.push_back(saved);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(Failures.empty());
        QCOMPARE(Proposed.size(), std::size_t{1});
        QVERIFY(QFile::exists(saved));

        QStringList menu;
        for (QAction* action : Window->findChild<QMenu*>("mnuFile")->actions()) {
            menu << action->text();
            QVERIFY(action->shortcut().isEmpty());
        }
        QCOMPARE(menu, QStringList({"Load...", "Save...", "E&xit"}));
    }

    void tabOrderRunsThroughTheControls()
    {
        LoadNumbers("four.txt", "1 2 3 4");
        QVERIFY(AnalyzeButton()->isEnabled());
        OrderEdit()->setFocus();
        QTest::keyClick(OrderEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), LevelEdit());
        QTest::keyClick(LevelEdit(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), AnalyzeButton());
    }

    // The Details group's new rows: Alt with their underlined letters
    // reaches them (no other control of the window takes those letters),
    // and Tab goes down the group through those that apply.
    void detailsRowsHaveShortcutsAndTabOrder()
    {
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        auto* rule = group->findChild<QComboBox*>("ThresholdRule");
        auto* noise = group->findChild<QCheckBox*>("NoiseEachLevel");
        auto* fdrQ = group->findChild<QLineEdit*>("FdrQ");
        auto* wienerFamily = group->findChild<QComboBox*>("WienerFamily");
        auto* wienerOrder = group->findChild<QSpinBox*>("WienerOrder");
        auto* shifts = group->findChild<QSpinBox*>("Shifts");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(static_cast<int>(TThresholdKind::Hard));
        rule->setCurrentIndex(static_cast<int>(TThresholdRule::Fdr));
        const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        };

        OrderEdit()->setFocus();
        press(Qt::Key_Q);
        QCOMPARE(QApplication::focusWidget(), fdrQ);
        press(Qt::Key_N);  // a check box's letter ticks it, as a button's clicks it
        QCOMPARE(QApplication::focusWidget(), noise);
        QTRY_VERIFY(noise->isChecked());
        rule->setFocus();
        for (QWidget* next : std::initializer_list<QWidget*>{noise, fdrQ, shifts}) {
            press(Qt::Key_Tab, Qt::NoModifier);
            QCOMPARE(QApplication::focusWidget(), next);
        }

        rule->setCurrentIndex(static_cast<int>(TThresholdRule::Wiener));
        OrderEdit()->setFocus();
        press(Qt::Key_W);
        QCOMPARE(QApplication::focusWidget(), wienerFamily);
        noise->setFocus();
        for (QWidget* next : std::initializer_list<QWidget*>{wienerFamily, wienerOrder, shifts}) {
            press(Qt::Key_Tab, Qt::NoModifier);
            QCOMPARE(QApplication::focusWidget(), next);
        }
    }

    void loadShowsSignalFillingTheChartArea()
    {
        const TVector signal = LoadNumbers("signal.txt", "1 2 3\r\n4 5");
        QCOMPARE(StatusText(), "Ready");
        QVERIFY(AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        const auto charts = Charts();
        QCOMPARE(charts.size(), std::size_t{1});
        QCOMPARE(ChartTitle(charts[0]), Folder->filePath("signal.txt"));
        QCOMPARE(charts[0]->geometry(), ChartBox()->viewport()->rect());
        QVERIFY(!charts[0]->legend->visible());
        QCOMPARE(charts[0]->graphCount(), 1);
        QCOMPARE(charts[0]->graph(0)->pen().color(), QColor(Qt::red));
        QCOMPARE(Points(charts[0]->graph(0)), QVector<QPointF>({{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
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
        Load(WriteFile("overflow.txt", "1 2 1e400"));
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Caption, "tst_window_start");
        QCOMPARE(Failures[0].Text, "Floating point overflow.");
        QVERIFY(!Failures[0].AnalyzeEnabled);
        QVERIFY(Charts().empty());
        const QString lastProgress =
            QString::fromStdString(LoadingProgressText(Folder->filePath("overflow.txt").toStdString(), 4, 9));
        QCOMPARE(StatusText(), lastProgress);

        Load(Folder->filePath("missing.txt"));
        QCOMPARE(Failures.size(), std::size_t{2});
        QCOMPARE(Failures[1].Text, "File not found.");
        QCOMPARE(StatusText(), lastProgress);

        LoadNumbers("again.txt", "1 2 3 4");
        QCOMPARE(Charts().size(), std::size_t{1});
        OpenAnswers.push_back(std::nullopt);
        Trigger("mniLoad");
        QVERIFY(Charts().empty());
        QVERIFY(!AnalyzeButton()->isEnabled());
        QVERIFY(!SynthesizeButton()->isEnabled());
        QCOMPARE(StatusText(), "Ready");
        QCOMPARE(Failures.size(), std::size_t{2});
    }

    void loadingPaintsProgressAndHandlesNoInput()
    {
        // Enough numbers for several readings of the clock.
        const QString path = WriteFile("long.txt", NumbersText(100000, [](int i) { return i * 0.5; }).toUtf8());
        auto* statusText = Window->findChild<QLabel*>("StatusText");
        TReadingLog log(statusText);
        // Keys typed while the file loads: '7' into the focused order control.
        QCOMPARE(QApplication::focusWidget(), OrderEdit());
        QCoreApplication::postEvent(OrderEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier));
        QCoreApplication::postEvent(OrderEdit(), new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, "7"));
        log.Reading = true;
        Load(path);
        log.Reading = false;

        QCOMPARE(log.InputWhileReading, 0);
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

    void realDialogsGiveTheWindowItsActivationBack()
    {
        const QString path = WriteFile("wave.txt", NumbersText(100, [](int i) { return std::cos(i * 0.1); }).toUtf8());
        Window = std::make_unique<TfmMain>(StandardUserDialogs());
        Window->show();
        QVERIFY(QTest::qWaitForWindowActive(Window.get()));
        // Each modal window is answered once it has become the active window,
        // so the main window has really lost its activation by then (or after
        // five seconds, so that a platform that never activates it fails the
        // checks below rather than hanging).
        QStringList boxes;
        QPointer<QWidget> waitingFor;
        QElapsedTimer waited;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (modal == nullptr)
                return;
            if (modal != waitingFor) {
                waitingFor = modal;
                waited.start();
            }
            if (QApplication::activeWindow() != modal && waited.elapsed() < 5000)
                return;
            if (qobject_cast<QFileDialog*>(modal) != nullptr) {
                // Typed into the file name field, which has the focus.
                QTest::keyClicks(QApplication::focusWidget(), path);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        answer.start(5);

        Trigger("mniLoad");
        QCOMPARE(Titles(), QStringList({path}));
        QTRY_COMPARE(QApplication::activeWindow(), Window.get());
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
        QCOMPARE(boxes.size(), 1);
    }

    void failureShowsRealMessageBoxOwnedByTheWindow()
    {
        // A window with the real failure box; the box is read and closed from
        // inside its own modal loop.
        TUserDialogs dialogs = StandardUserDialogs();
        // Markup in a name stays text in the line under the box's text.
        const QString missing = Folder->filePath("missing <b>x<i>.txt");
        dialogs.AskOpenFileName = [missing](QWidget*) { return std::optional<std::string>(FileName(missing)); };
        TfmMain window(dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QString caption;
        QString text;
        QString explanation;
        Qt::TextFormat explanationFormat = Qt::AutoText;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        qsizetype buttons = 0;
        bool modal = false;
        bool ownedByWindow = false;
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr)
                return;
            caption = box->windowTitle();
            text = box->text();
            explanation = box->informativeText();
            if (auto* label = box->findChild<QLabel*>("qt_msgbox_informativelabel"))
                explanationFormat = label->textFormat();
            icon = box->icon();
            buttons = box->buttons().size();
            modal = box->isModal();
            ownedByWindow = box->parentWidget() == &window;
            box->button(QMessageBox::Ok)->click();
        });
        window.findChild<QAction*>("mniLoad")->trigger();
        QCOMPARE(caption, "tst_window_start");
        QCOMPARE(text, "File not found.");
        QCOMPARE(explanation, "Reading the file '" + missing + "' failed: the file does not exist.");
        QCOMPARE(explanationFormat, Qt::PlainText);
        QCOMPARE(icon, QMessageBox::Critical);
        QCOMPARE(buttons, 1);
        QVERIFY(modal);
        QVERIFY(ownedByWindow);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
    void fileDialogsOfferTextFilesAndTakeAnyName_data()
    {
        const QStringList opening = {"Text files (*.txt)", "Tables (*.csv *.tsv)", "Audio files (*.wav *.flac *.ogg)",
                                     "All files (*)"};
        const QStringList saving = {"Text files (*.txt)", "Audio files (*.wav *.flac)", "All files (*)"};
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<QString>("returned");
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
            dialog->selectFile(typed);
            // A question about replacing is a second modal window: replace.
            QTimer::singleShot(0, Window.get(), [&question] {
                if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                    question = box->text();
                    box->button(QMessageBox::Yes)->click();
                }
            });
            static_cast<QDialog*>(dialog)->accept();  // the dialog's own checks run
        });
        const TUserDialogs dialogs = StandardUserDialogs();
        const std::optional<std::string> chosen =
            save ? dialogs.AskSaveFileName(Window.get(), "") : dialogs.AskOpenFileName(Window.get());
        QCoreApplication::processEvents();  // the watch for a question has run by now
        QCOMPARE(offered, filters);
        QCOMPARE(suffix, "txt");
        QVERIFY(anyFile);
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
        const std::string proposed = FileName(Folder->path()) + "/r\xff.txt";
        std::ofstream(proposed) << "1\n";
        for (const bool replace : {false, true}) {
            int questions = 0;
            int dialogs = 0;
            std::function<void()> answerDialog = [&] {
                auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
                if (dialog == nullptr)
                    return;
                if (++dialogs > 1) {  // back after "No": give up
                    dialog->reject();
                    return;
                }
                QTimer::singleShot(0, Window.get(), [&] {
                    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                        ++questions;
                        QTimer::singleShot(0, Window.get(), answerDialog);
                        box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                    }
                });
                static_cast<QDialog*>(dialog)->accept();
            };
            QTimer::singleShot(0, Window.get(), answerDialog);
            const std::optional<std::string> chosen = StandardUserDialogs().AskSaveFileName(Window.get(), proposed);
            QCoreApplication::processEvents();
            QCOMPARE(questions, 1);
            QCOMPARE(chosen.has_value(), replace);
            if (replace)
                QCOMPARE(*chosen, proposed);
        }
        ::unlink(proposed.c_str());  // QTemporaryDir cannot name it to remove it
    }

    void windowOpensAtItsSpecifiedSizeFirstAndAtItsLastSizeAfterwards()
    {
        const QSize first = Window->size();
        QCOMPARE(Window->centralWidget()->size(), QSize(688, 415));
        Window->resize(900, 640);
        QTRY_COMPARE(Window->size(), QSize(900, 640));
        Window->close();
        TfmMain again{TUserDialogs{}};
        QCOMPARE(again.size(), QSize(900, 640));
        // Without kept settings, the specified size again.
        QSettings("wavelet-demo", "wavelet-demo").clear();
        TfmMain fresh{TUserDialogs{}};
        QCOMPARE(fresh.size(), first);
    }

    // A long path shows its beginning and its file name around an ellipsis,
    // and all of it once the window is wide enough.
    void longPathTitleKeepsTheFileNameInView()
    {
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
        QCOMPARE(ChartTitle(chart), path);
        chart->replot();
        QVERIFY2(title->text().contains(QString::fromUtf8("\u2026")), qPrintable(title->text()));
        QVERIFY2(title->text().startsWith(Folder->path().left(5)), qPrintable(title->text()));
        QVERIFY2(title->text().endsWith(QString::fromUtf8("/сигнал.txt")), qPrintable(title->text()));
        Window->resize(2800, 600);
        QTRY_COMPARE(title->text(), path);
    }

    void exitClosesAndDestroyFreesCharts()
    {
        LoadNumbers("eight.txt", "1 2 3 4 5 6 7 8");
        ClickAnalyze();
        QPointer<QCustomPlot> chart = Charts()[1];
        Trigger("mniExit");
        QVERIFY(!Window->isVisible());
        Window.reset();
        QVERIFY(chart.isNull());
    }
};

QTEST_MAIN(TWindowStartTest)
#include "tst_window_start.moc"
