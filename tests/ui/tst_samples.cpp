// Every sample signal shipped with the program goes through the whole workflow
// as a user runs it: Load, order 3 and level 3, Analyze, Synthesize, Save. A
// sample that fails to read, is too short for the transform or cannot be saved
// shows up here rather than in a user's first session.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <qcustomplot.h>

#include <memory>

#include "charts/ChartPanels.h"
#include "tests/ui/WindowTesting.h"
#include "ui/SpinEdit.h"
#include "ui/unMain.h"

namespace {

QStringList SamplePaths()
{
    const QDir folder(QStringLiteral(WAVELET_DEMO_SAMPLES_DIR));
    QStringList paths;
    for (const QString& name : folder.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        paths << folder.filePath(name);
    return paths;
}

// Lines as a text editor counts them: a last line without a line end counts too.
int LineCount(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.readAll();
    return int(bytes.count('\n')) + (bytes.isEmpty() || bytes.endsWith('\n') ? 0 : 1);
}

}  // namespace

class TSamplesTest : public QObject {
    Q_OBJECT

private slots:
    void folderHoldsSamples() { QVERIFY2(!SamplePaths().isEmpty(), WAVELET_DEMO_SAMPLES_DIR " holds no *.txt"); }

    void sampleRunsThroughTheWorkflow_data()
    {
        QTest::addColumn<QString>("path");
        for (const QString& path : SamplePaths())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }
    void sampleRunsThroughTheWorkflow()
    {
        QFETCH(QString, path);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString saved = folder.filePath(QStringLiteral("rebuilt.txt"));
        QStringList failures;
        TUserDialogs dialogs;
        dialogs.AskOpenFileName = [&](QWidget*) { return std::optional<std::string>(FileName(path)); };
        dialogs.AskSaveFileName = [&](QWidget*, const std::string&) {
            return std::optional<std::string>(FileName(saved));
        };
        dialogs.ShowFailure = [&](QWidget*, const QString&, const QString& text, const QString&) { failures << text; };
        TfmMain window(dialogs);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        const int lines = LineCount(path);
        QVERIFY2(lines >= 1000, qPrintable(QString::number(lines)));
        window.findChild<QAction*>("mniLoad")->trigger();
        window.findChild<TSpinEdit*>("OrderEdit")->SetValue(3);
        window.findChild<TSpinEdit*>("LevelEdit")->SetValue(3);
        QTest::mouseClick(window.findChild<QPushButton*>("Analyze"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>("Synthesize"), Qt::LeftButton);
        window.findChild<QAction*>("mniSave")->trigger();
        QCOMPARE(failures, QStringList());
        QCOMPARE(window.findChild<QLabel*>("StatusText")->text(), "Ready");

        QStringList titles;
        QCustomPlot* signalChart = nullptr;
        const auto* chartArea = window.findChild<QScrollArea*>("ChartBox")->widget();
        for (QCustomPlot* chart : chartArea->findChildren<QCustomPlot*>(Qt::FindDirectChildrenOnly)) {
            titles << ChartTitle(chart);
            if (ChartTitle(chart) == path)
                signalChart = chart;
        }
        QStringList expected = {path, "Approximation on level 3", "Details on level 1", "Details on level 2",
                                "Details on level 3"};
        titles.sort();
        expected.sort();
        QCOMPARE(titles, expected);
        QVERIFY(signalChart);
        // The loaded signal and the rebuilt one, a point per sample each.
        QCOMPARE(signalChart->graphCount(), 2);
        QCOMPARE(signalChart->graph(0)->dataCount(), lines);
        QCOMPARE(signalChart->graph(1)->dataCount(), lines);
        QCOMPARE(LineCount(saved), lines);
    }
};

QTEST_MAIN(TSamplesTest)
#include "tst_samples.moc"
