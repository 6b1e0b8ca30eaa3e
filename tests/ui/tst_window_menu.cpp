// The charts' menu and what it offers: aligning the levels, the keys that
// open it, Copy as Command (run with this build's wavelet-cli) and the
// picture export with its dialog.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>

#include <algorithm>
#include <cmath>

#include "tests/ui/WindowFixture.h"
#include "wavelet/WavUtils.h"

// Drives the demo window as a user would, loading numbers, setting order and level, clicking
// Analyze or Synthesize and triggering menu actions, then compares charts, clipboard, settings and
// written files with results worked out apart from the window. The fixture holds the state the
// tests share: the window, a temporary folder, queues of answers for the file dialogs and the list
// of failure messages. An answer has to be queued before the action that asks for it, and Charts()
// is read after the step that changes the column. Slots ending in _data supply the rows for the
// slot of the same name.
class TWindowMenuTest : public TWindowFixture {
    Q_OBJECT

    // Whether the chart menu offers the export: its state is set as the menu opens.
    bool ExportOffered(QCustomPlot* chart)
    {
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        // The event carries the same point twice, in the chart's own and in screen coordinates.
        // sendEvent delivers it before returning, so the action's state can be read on the next
        // line.
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(10, 10), chart->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(chart, &click);
        const bool offered = Window->findChild<QAction*>("mniExportPicture")->isEnabled();
        // An open popup takes mouse and key input, so it is closed before the caller goes on with
        // the window.
        menu->hide();
        return offered;
    }

private slots:
    void chartMenuAlignsLevelsAndRemembersIt()
    {
        // A smooth wave with a jump of 5 at sample 400 gives the details one clear landmark, used
        // further down. The returned numbers are kept so that the test can decompose them itself.
        const TVector signal =
            LoadNumbers("wave.txt", NumbersText(1000, [](int i) { return std::sin(i * 0.07) + (i == 400 ? 5 : 0); }));
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "4");
        ClickAnalyze();
        auto charts = Charts();  // signal, approximation 4, details 4 .. 1
        // Level 4 gives one signal chart, one approximation and four details, six in all.
        QCOMPARE(charts.size(), std::size_t{6});
        for (std::size_t i = 0; i < charts.size(); ++i)
            QCOMPARE(charts[i]->xAxis->label(), i == 0 ? "sample" : "coefficient");

        // A right click on any chart offers the chart commands, alignment off.
        auto* menu = Window->findChild<QMenu*>("ChartMenu");
        QContextMenuEvent click(QContextMenuEvent::Mouse, InPlot(charts[3], 0.5),
                                charts[3]->mapToGlobal(InPlot(charts[3], 0.5)));
        QApplication::sendEvent(charts[3], &click);
        QTRY_VERIFY(menu->isVisible());
        QStringList texts;
        // Separators have no text of their own to check, so the list compares only the commands,
        // in their order.
        for (QAction* action : menu->actions())
            if (!action->isSeparator())
                texts << action->text();
        QCOMPARE(texts, QStringList({"Align Levels in Time", "Show Levels as Components", "Components: Undecimated",
                                     "Show Residual", "Show Whole Signal", "Sample Rate...", "Reload as Table...",
                                     "Copy as Command", "Export Coefficients...", "Export Picture..."}));
        for (const char* view : {"mniLevelComponents", "mniUndecimatedComponents", "mniShowResidual"})
            QVERIFY(Window->findChild<QAction*>(view)->isCheckable() &&
                    !Window->findChild<QAction*>(view)->isChecked());
        // The starting state matters beyond the default: trigger() toggles, so an action already
        // ticked would be turned off by the step below.
        auto* align = Window->findChild<QAction*>("mniAlignLevels");
        QVERIFY(align->isCheckable() && !align->isChecked());
        menu->hide();

        // Aligned, each level chart draws coefficient i at the sample it
        // describes, in order of position, under the signal's own axis; the
        // details drawn are the analysis', also after a synthesis that
        // zeroed its record's details.
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        // Zooming first makes the view differ from the full range. The level charts must then take
        // over this very range when aligned, and a mere reset to the whole signal would not pass.
        Wheel(charts[0], 240, Qt::NoModifier, 0.4);
        const QCPRange view = charts[0]->xAxis->range();
        align->trigger();
        charts = Charts();
        QCOMPARE(charts.size(), std::size_t{6});
        // The expected coefficients come from a decomposition of their own with the same order and
        // level, not from the window's record, which the synthesis has changed.
        TDecomposition expected;
        Decompose(signal, 4, 4, expected);
        for (std::size_t c = 1; c < charts.size(); ++c) {
            QCOMPARE(charts[c]->xAxis->label(), "sample");
            QCOMPARE(charts[c]->xAxis->range(), view);
            // Chart 1 is the approximation at the deepest level. For the details the level falls
            // as the chart index rises: c = 2 gives 6 - 2 = 4 and c = 5 gives 1.
            const std::int32_t level = c == 1 ? 4 : 6 - static_cast<std::int32_t>(c);
            const auto component = c == 1 ? TLevelComponent::Approximation : TLevelComponent::Details;
            // Details are stored from level 1 at index 0, so level 4 is read from index 3.
            const TVector& values =
                c == 1 ? expected.Approximation : expected.Details[static_cast<std::size_t>(level - 1)];
            const auto placement = TLevelPlacement::Aligned(4, level, component, signal.size());
            std::vector<std::pair<double, double>> placed;
            for (std::size_t i = 0; i < values.size(); ++i)
                placed.emplace_back(placement.Position(double(i)), values[i] * LevelScale(level));
            // Positions need not rise with the coefficient index, so the pairs are sorted by
            // position, as the chart draws them. Each value moves with its position and is already
            // multiplied by its level's scale.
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
        const auto peak = std::max_element(deepest.begin(), deepest.end(),
                                           [](QPointF a, QPointF b) { return std::abs(a.y()) < std::abs(b.y()); });
        // Neighbouring coefficients on level 4 lie 2^4 = 16 samples apart, so the tolerance of 32
        // allows two steps to either side. A peak drawn at its bare index would lie far below 400.
        QVERIFY2(std::abs(peak->x() - 400) <= 32, qPrintable(QString::number(peak->x())));

        // Zooming keeps every chart on the same samples; the menu's whole
        // signal view brings back every chart's full view.
        Drag(charts[4], 0.5, 0.3);
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->xAxis->range(), charts[0]->xAxis->range());
        // The drag has left all charts on a part of the signal, so this step has something to
        // undo. With 1000 samples the full view runs from 0 to 999.
        Window->findChild<QAction*>("mniShowWholeSignal")->trigger();
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->xAxis->range(), QCPRange(0, 999));

        // The choice outlives the window; turning it off goes back to indices.
        Window.reset();
        // The old window is gone before this one is built, so the two never exist side by side and
        // the new one can know the choice only from the stored settings.
        Window = std::make_unique<TfmMain>(TUserDialogs{});
        QVERIFY(Window->findChild<QAction*>("mniAlignLevels")->isChecked());
        Window->findChild<QAction*>("mniAlignLevels")->trigger();
        // The window is still open here, so the choice has to be stored when the action is
        // triggered, not when the window closes.
        QVERIFY(!QSettings("wavelet-demo", "wavelet-demo").value("charts/alignLevels").toBool());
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
        // The view is scrolled down in this row so that the lowest chart is on screen and the
        // pointer can really be over it.
        QTest::newRow("window system's request from the order edit, over the lowest chart")
            << 0 << none << "OrderEdit" << 2 << true << 2;
        // The pointer is over a chart here, so the missing Shift is the only reason for no menu.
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
        // The focused widget is looked up at each call, since the same lambda serves both before
        // any chart exists and after the analysis, when the focus may be elsewhere.
        const auto press = [&] {
            QWidget* focused = QApplication::focusWidget();
            if (key != 0) {
                QTest::keyClick(focused, Qt::Key(key), modifiers);
            } else {
                // The request names a point near the corner of the focused control, away from the
                // charts. A menu opened at the event's own position would therefore miss the place
                // expected below.
                const QPoint at(2, 2);
                QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focused->mapToGlobal(at));
                QApplication::sendEvent(focused, &request);
            }
        };
        // No chart yet: nothing to open.
        Window->findChild<QWidget*>(focus == "Analyze" ? "OrderEdit" : focus)->setFocus();
        press();
        QVERIFY(!menu->isVisible());

        LoadNumbers("wave.txt", NumbersText(600, [](int i) { return std::sin(i * 0.05); }));
        SetText(LevelEdit(), "1");
        ClickAnalyze();
        const auto charts = Charts();  // signal, approximation, details 1: taller than the view
        QCOMPARE(charts.size(), std::size_t{3});
        QScrollBar* scroll = ChartBox()->verticalScrollBar();
        scroll->setValue(scrolledDown ? scroll->maximum() : 0);
        // Without room to scroll, the rows that start scrolled down would test nothing.
        QVERIFY(scroll->maximum() > 0);
        // Mapped after the scroll bar is set, because scrolling moves the charts on the screen and
        // an earlier point could fall on another chart.
        const QPoint pointer = pointerOver < 0 ? Window->findChild<QWidget*>("ControlBox")->mapToGlobal(QPoint(80, 300))
                                               : charts[std::size_t(pointerOver)]->mapToGlobal(QPoint(60, 40));
        QCursor::setPos(pointer);
        QWidget* focused = Window->findChild<QWidget*>(focus);
        focused->setFocus();
        // Keys go to the focused widget, so a focus that was not taken would make the row test
        // another control.
        QCOMPARE(QApplication::focusWidget(), focused);
        press();

        if (menuFor < 0) {
            QVERIFY(!menu->isVisible());
            return;
        }
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(QApplication::activePopupWidget(), menu);
        QCustomPlot* chart = charts[std::size_t(menuFor)];
        // With the pointer over the chart that gets the menu, the menu opens at the pointer;
        // otherwise it opens at the centre of that chart's plot. For pointerOver -1 and menuFor 0
        // this is the signal chart's centre, mapped only now so that any scrolling done by the key
        // press is counted.
        const QPoint expected =
            pointerOver == menuFor ? pointer : chart->mapToGlobal(chart->axisRect()->rect().center());
        QCOMPARE(menu->pos(), expected);
        // Where the menu opens, that chart shows in the box.
        const QRect visible(ChartBox()->viewport()->mapToGlobal(QPoint(0, 0)), ChartBox()->viewport()->size());
        QVERIFY(visible.contains(expected));
        QVERIFY(QRect(chart->mapToGlobal(QPoint(0, 0)), chart->size()).contains(expected));
        menu->hide();
        // Closing the menu must hand the focus back to the control that had it, so that typing can
        // go on there.
        QCOMPARE(QApplication::focusWidget(), focused);
    }

    void copiedCommandKeepsOnlyTheAnalyzedLevels()
    {
        LoadNumbers("wave.txt", NumbersText(256, [](int i) { return std::sin(i * 0.1) + 0.2 * std::sin(i * 2.3); }));
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        auto* group = Window->findChild<QGroupBox*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepLevels"));
        group->findChild<QCheckBox*>("KeepLevel2")->setChecked(false);
        // Levels 4 to 9 stay ticked, greyed: the analysis has no such levels.
        QVERIFY(group->findChild<QCheckBox*>("KeepLevel4")->isChecked());
        QVERIFY(!group->findChild<QCheckBox*>("KeepLevel4")->isEnabled());
        // The synthesis decides which command is copied: after Analyze alone it would be
        // decompose, as the next test shows.
        QTest::mouseClick(SynthesizeButton(), Qt::LeftButton);
        Window->findChild<QAction*>("mniCopyAsCommand")->trigger();
        const QString command = QGuiApplication::clipboard()->text();
        // Unticking level 2 leaves 1 and 3 of the three analysed levels, and the greyed ticks must
        // not appear in --keep. The comparison stops at the opening quote because the temporary
        // folder's path differs from run to run.
        QVERIFY2(command.startsWith("wavelet-cli synthesize --order 3 --level 3 --keep 1,3 '"), qPrintable(command));
        QVERIFY(Failures.empty());
    }

    void copiedCommandWritesWhatSaveWrites()
    {
        // The blank and the apostrophe in the name make the shell quoting matter: unquoted, the
        // path would split into two arguments and open a quote.
        LoadNumbers("my signal's.txt", NumbersText(500, [](int i) {
                        return std::sin(i * 0.04) + 0.3 * std::sin(i * 2.1) * std::cos(i * 0.9);
                    }));
        const QString input = Folder->filePath("my signal's.txt");
        auto* copy = Window->findChild<QAction*>("mniCopyAsCommand");
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        copy->trigger();
        // Inside single quotes a shell has no escape, so an apostrophe closes the quote, adds an
        // escaped one and opens it again: signal's becomes signal'\''s.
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
        QVERIFY2(command.startsWith("wavelet-cli synthesize --order 4 --level 3 --threshold soft --shifts 2 "),
                 qPrintable(command));

        // Run as a user pastes it into a shell, with this build's wavelet-cli.
        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Put in front of the existing PATH, this build's folder is searched first, so an
        // installed wavelet-cli cannot answer in its place.
        environment.insert("PATH", QString(WAVELET_CLI_DIR) + ":" + environment.value("PATH"));
        shell.setProcessEnvironment(environment);
        shell.start("/bin/sh", {"-c", command});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
        const QByteArray saved = ReadFile(Folder->filePath("saved.txt"));
        // 500 values at 25 bytes a line make 12500 bytes. Checking the size first keeps two empty
        // files from passing as equal.
        QCOMPARE(saved.size(), qsizetype(500 * 25));
        QCOMPARE(ReadFile(Folder->filePath("my signal's-rebuilt.txt")), saved);
        QVERIFY(Failures.empty());
    }
    void exportPictureWritesTheWholeColumn_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("PNG image") << "column.png";
        QTest::newRow("SVG drawing") << "column.svg";
        // The capitals check that the type is found whatever the suffix's case.
        QTest::newRow("PDF document, suffix in capitals") << "column.PDF";
    }

    void exportPictureWritesTheWholeColumn()
    {
        QFETCH(QString, name);
        const QString path = WriteFile(
            "wave.txt", NumbersText(600, [](int i) { return std::sin(i * 0.05) + 0.2 * std::sin(i * 1.9); }).toUtf8());
        Load(path);
        // The export is already offered with the signal chart alone, before any analysis.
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
        // The proposed name comes from the loaded file, wave.txt giving wave.png, whatever name
        // the answer then returns.
        QCOMPARE(Proposed, std::vector<std::string>({FileName(Folder->filePath("wave.png"))}));
        for (QCustomPlot* chart : charts)
            QVERIFY(!CursorItems(chart).first->visible());
        const QByteArray bytes = ReadFile(picture);

        if (name.endsWith(".png")) {
            QImage image;
            QVERIFY(image.loadFromData(bytes, "PNG"));
            // Five charts at 200 pixels each make the height of 1000; the width is that of the
            // charts on screen.
            QCOMPARE(image.size(), QSize(charts[0]->width(), 1000));
            // Every chart's band has something drawn on white.
            for (std::size_t c = 0; c < charts.size(); ++c) {
                bool drawn = false;
                // Chart c fills rows c * 200 up to, but not including, (c + 1) * 200, so chart 2
                // is searched from 400 to 599. Both loops stop at the first pixel that is not
                // white.
                for (int y = int(c) * 200; y < int(c + 1) * 200 && !drawn; ++y)
                    for (int x = 0; x < image.width() && !drawn; ++x)
                        drawn = image.pixel(x, y) != qRgb(255, 255, 255);
                QVERIFY2(drawn, qPrintable(ChartTitle(charts[c])));
            }
            // qRgb gives a fully opaque colour, so a transparent background would fail here as
            // well as a coloured one.
            QCOMPARE(image.pixel(image.width() - 1, image.height() - 1), qRgb(255, 255, 255));
        } else if (name.endsWith(".svg")) {
            QVERIFY(bytes.contains("<path") || bytes.contains("<polyline"));
            // The titles, in the column's order from the top.
            qsizetype at = 0;
            // Each search starts where the last title was found and must end further on, which
            // proves the order. A title that is absent gives -1 and fails the same check.
            for (const QString& title : Titles()) {
                const qsizetype found = bytes.indexOf(title.toUtf8(), at);
                QVERIFY2(found > at, qPrintable(title));
                at = found;
            }
        } else {
            // This branch also takes the name in capitals, as endsWith respects case. Both ends of
            // the file are checked, since a picture cut short would still begin correctly;
            // trimming drops a line end after the final mark.
            QVERIFY(bytes.startsWith("%PDF"));
            QVERIFY(bytes.trimmed().endsWith("%%EOF"));
        }
    }
    void exportPictureFailureLeavesTheTargetAlone_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::newRow("folder that does not exist") << "absent/column.png"
                                                    << "Invalid filename.";
        QTest::newRow("unknown suffix") << "column.jpg"
                                        << "Unknown picture type: use .png, .svg or .pdf.";
    }

    void exportPictureFailureLeavesTheTargetAlone()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        LoadNumbers("eight.txt", "1 2 3 4 5 6 7 8");
        const QString target = Folder->filePath(name);
        // Only the row with a wrong suffix has a folder to write into. The earlier content placed
        // there shows afterwards whether the failed export touched it.
        if (QFileInfo(target).dir().exists())
            WriteFile(name, "an earlier picture");
        PictureAnswers.push_back(target);
        Trigger("mniExportPicture");
        QCOMPARE(Failures.size(), std::size_t{1});
        QCOMPARE(Failures[0].Text, text);
        if (QFileInfo(target).dir().exists())
            QCOMPARE(ReadFile(target), QByteArray("an earlier picture"));
        // With the wrong suffix the folder holds eight.txt and column.jpg, two files; with the
        // absent folder only eight.txt. Hidden files are counted too, so a leftover temporary file
        // would show.
        QCOMPARE(QDir(Folder->path()).entryList(QDir::Files | QDir::Hidden).size(),
                 qsizetype(QFile::exists(target) ? 2 : 1));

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
        QTest::newRow("bare name, first filter") << QString() << "column"
                                                 << "column.png";
        QTest::newRow("bare name, SVG filter") << "SVG drawing (*.svg)"
                                               << "column"
                                               << "column.svg";
        // A suffix typed by the user wins over the selected filter, so the name stays .png
        // although PDF is chosen.
        QTest::newRow("typed suffix kept") << "PDF document (*.pdf)"
                                           << "column.png"
                                           << "column.png";
    }

    void pictureDialogOffersThreeTypesAndAddsTheSelectedSuffix()
    {
        QFETCH(QString, filter);
        QFETCH(QString, typed);
        QFETCH(QString, returned);
        // The standard dialogs are asked here in place of the fixture's queued answers. The call
        // is passed as a lambda so that the helper can answer the dialog while the call waits for
        // it.
        const auto [filters, chosen] =
            AnswerFileDialog([&] { return StandardUserDialogs().AskPictureFileName(Window.get(), ""); }, filter, typed);
        QCOMPARE(filters, QStringList({"PNG image (*.png)", "SVG drawing (*.svg)", "PDF document (*.pdf)"}));
        QVERIFY(chosen.has_value());
        QCOMPARE(*chosen, FileName(Folder->filePath(returned)));
    }
};

// Supplies main() with the application object that widgets need and runs the slots. The moc output
// is included after it because a class with Q_OBJECT defined in a .cpp file needs its generated
// code in the same translation unit.
QTEST_MAIN(TWindowMenuTest)
#include "tst_window_menu.moc"
