// The rebuilt versions side by side: each Synthesize adds a row and a line
// over the signal, a tick hides a line, the selected row is what Save writes
// and Copy as Command reproduces (run with this build's wavelet-cli), Delete
// removes it, and a reference of the signal's length scores the rows.

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QProcess>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>
#include <set>

#include "charts/ChartSet.h"
#include "tests/ui/WindowFixture.h"

namespace {

double Wave(int i)
{
    return std::sin(i * 0.05) + 0.3 * std::sin(i * 2.1) * std::cos(i * 0.9);
}

double CleanWave(int i)
{
    return std::sin(i * 0.05);
}

}  // namespace

class TestWindowVersions : public TWindowFixture {
    Q_OBJECT

    QWidget* VersionBox() const { return Window->findChild<QWidget*>("VersionList"); }
    QListWidget* Rows() const { return Window->findChild<QListWidget*>("VersionRows"); }
    QGroupBox* Details() const { return Window->findChild<QGroupBox*>("DetailsGroup"); }
    // The rebuilt lines over the signal: every line of the signal chart but its first.
    std::vector<QCPGraph*> RebuiltLines() const
    {
        QCustomPlot* chart = Charts()[0];
        std::vector<QCPGraph*> lines;
        for (int i = 1; i < chart->graphCount(); ++i)
            lines.push_back(chart->graph(i));
        return lines;
    }
    // Loads the wave, analyzes it at db4 level 3 and makes three versions:
    // the approximation alone, every detail hard-thresholded over 2 shifts,
    // every detail soft-thresholded.
    void MakeThreeVersions()
    {
        LoadNumbers("wave.txt", NumbersText(256, Wave));
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        ClickSynthesize();
        ClickOption(Details()->findChild<QRadioButton*>("KeepAll"));
        Details()->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        Details()->findChild<QSpinBox*>("Shifts")->setValue(2);
        ClickSynthesize();
        Details()->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(2);
        Details()->findChild<QSpinBox*>("Shifts")->setValue(1);
        ClickSynthesize();
    }

private slots:
    void eachSynthesisAddsARowAndALineInItsColour()
    {
        QVERIFY(VersionBox()->isHidden());  // the opening window has none of it
        MakeThreeVersions();
        QVERIFY(Failures.empty());
        QVERIFY(!VersionBox()->isHidden());
        QCOMPARE(Rows()->count(), 3);
        QCOMPARE(Rows()->currentRow(), 2);
        QVERIFY2(Rows()->item(0)->toolTip().startsWith("1. db4, level 3: approximation alone\nresidual RMS "),
                 qPrintable(Rows()->item(0)->toolTip()));
        QVERIFY2(Rows()->item(1)->toolTip().startsWith("2. db4, level 3: hard Universal, 2 shifts\n"),
                 qPrintable(Rows()->item(1)->toolTip()));
        // The latest on top in the rebuilt line's green, the others in their
        // own colours, all as wide.
        std::vector<QCPGraph*> lines = RebuiltLines();
        QCOMPARE(lines.size(), std::size_t{3});
        QCOMPARE(lines.back()->pen().color(), QColor(0, 128, 0));
        std::set<QRgb> colours;
        for (QCPGraph* line : lines) {
            QCOMPARE(line->pen().width(), 2);
            colours.insert(line->pen().color().rgb());
        }
        QCOMPARE(colours.size(), std::size_t{3});
        QVERIFY(!colours.contains(QColor(255, 0, 0).rgb()));

        // A tick takes the line away and puts it back; the others stay.
        const QColor first = lines[0]->pen().color();
        Rows()->item(0)->setCheckState(Qt::Unchecked);
        lines = RebuiltLines();
        QCOMPARE(lines.size(), std::size_t{2});
        QVERIFY(lines[0]->pen().color() != first);
        QCOMPARE(lines.back()->pen().color(), QColor(0, 128, 0));
        Rows()->item(0)->setCheckState(Qt::Checked);
        QCOMPARE(RebuiltLines().size(), std::size_t{3});
        QCOMPARE(RebuiltLines()[0]->pen().color(), first);

        // Five more make eight; a ninth drops the first, and the status line
        // says so.
        for (int shifts = 2; shifts <= 6; ++shifts) {
            Details()->findChild<QSpinBox*>("Shifts")->setValue(shifts);
            ClickSynthesize();
        }
        QCOMPARE(Rows()->count(), 8);
        QVERIFY(StatusText() != "Version 1 removed: at most 8 versions are kept");
        Details()->findChild<QSpinBox*>("Shifts")->setValue(8);
        ClickSynthesize();
        QCOMPARE(Rows()->count(), 8);
        QVERIFY(Rows()->item(0)->toolTip().startsWith("2. "));
        QCOMPARE(StatusText(), QString("Version 1 removed: at most 8 versions are kept"));
        QVERIFY(Failures.empty());

        // A new analysis starts with none.
        ClickAnalyze();
        QCOMPARE(Rows()->count(), 0);
        QVERIFY(VersionBox()->isHidden());
        QVERIFY(RebuiltLines().empty());
    }

    void saveAndTheCopiedCommandTakeTheSelectedVersion()
    {
        MakeThreeVersions();
        Rows()->setCurrentRow(1);  // hard, 2 shifts
        QVERIFY(Failures.empty());
        Save(Folder->filePath("saved.txt"));
        Window->findChild<QAction*>("mniCopyAsCommand")->trigger();
        const QString command = QGuiApplication::clipboard()->text();
        QVERIFY2(command.startsWith("wavelet-cli synthesize --order 4 --level 3 --threshold hard --shifts 2 "),
                 qPrintable(command));
        // The soft version stays drawn on top, in green.
        QCOMPARE(RebuiltLines().back()->pen().color(), QColor(0, 128, 0));

        QProcess shell;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PATH", QString(WAVELET_CLI_DIR) + ":" + environment.value("PATH"));
        shell.setProcessEnvironment(environment);
        shell.setWorkingDirectory(Folder->path());
        shell.start("/bin/sh", {"-c", command});
        QVERIFY(shell.waitForFinished(30000));
        QCOMPARE(shell.exitCode(), 0);
        const QByteArray saved = ReadFile(Folder->filePath("saved.txt"));
        QCOMPARE(saved.size(), qsizetype(256 * 25));
        QCOMPARE(ReadFile(Folder->filePath("wave-rebuilt.txt")), saved);
    }

    void deleteRemovesTheSelectedAndTheLastLeavesTheAnalysis()
    {
        MakeThreeVersions();
        Rows()->setCurrentRow(0);
        auto* remove = Window->findChild<QPushButton*>("DeleteVersion");
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(Rows()->count(), 2);
        QCOMPARE(Rows()->currentRow(), 1);  // the latest left
        QVERIFY(Rows()->item(0)->toolTip().startsWith("2. "));
        QCOMPARE(RebuiltLines().size(), std::size_t{2});
        QTest::mouseClick(remove, Qt::LeftButton);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(Rows()->count(), 0);
        QVERIFY(RebuiltLines().empty());
        QVERIFY(VersionBox()->isHidden());
        QVERIFY(SynthesizeButton()->isEnabled());
        QCOMPARE(Charts().size(), std::size_t{5});  // the analysis stays
        QVERIFY(Failures.empty());
    }

    void aReferenceOfTheSignalsLengthScoresEveryRow()
    {
        MakeThreeVersions();
        auto* reference = Window->findChild<QPushButton*>("ReferenceButton");
        OpenAnswers.push_back(WriteFile("short.txt", NumbersText(255, CleanWave).toUtf8()));
        QTest::mouseClick(reference, Qt::LeftButton);
        QCOMPARE(FailureTexts(), QStringList{"The reference has 255 samples; the signal has 256."});
        QVERIFY(!Rows()->item(0)->toolTip().contains("RMSE"));

        OpenAnswers.push_back(WriteFile("clean.txt", NumbersText(256, CleanWave).toUtf8()));
        QTest::mouseClick(reference, Qt::LeftButton);
        QCOMPARE(Failures.size(), std::size_t{1});
        for (int row = 0; row < 3; ++row)
            QVERIFY2(Rows()->item(row)->toolTip().contains("; RMSE "), qPrintable(Rows()->item(row)->toolTip()));
        // Kept through another analysis.
        ClickAnalyze();
        ClickSynthesize();
        QVERIFY(Rows()->item(0)->toolTip().contains(" dB"));
    }
};

QTEST_MAIN(TestWindowVersions)
#include "tst_window_versions.moc"
