// The window's Export Picture and the picture of `wavelet-cli plot`
// (WriteAnalysisPicture) draw the same analysis through the same chart set:
// at the window's chart size the two pictures are the same pixels, with the
// rebuilt signal over the signal, and after the level charts were drawn again
// in the other alignment.
#include <QAction>
#include <QImage>
#include <QPushButton>
#include <QTest>

#include <QComboBox>
#include <QRadioButton>

#include <qcustomplot.h>

#include <cmath>
#include <memory>

#include "charts/AnalysisPicture.h"
#include "signal_io/TextFiles.h"
#include "tests/ui/WindowFixture.h"
#include "ui/unMain.h"
#include "wavelet/WavUtils.h"
#include "workflow/DenoiserView.h"
#include "workflow/Denoising.h"

class TPicturesTest : public TWindowFixture {
    Q_OBJECT

private slots:
    void exportPictureIsThePlotPicture_data()
    {
        QTest::addColumn<bool>("alignedBefore");
        QTest::addColumn<bool>("synthesize");
        QTest::addColumn<bool>("alignedAfter");
        QTest::addColumn<bool>("components");
        QTest::addColumn<bool>("thresholds");  // levels 1 and 3 kept, hard universal
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("family");  // the family box's index: 0 Daubechies, 1 symlets, 2 coiflets
        QTest::newRow("analysis by coefficient index") << false << false << false << false << false << 0.0 << 0;
        QTest::newRow("analysis aligned in time") << true << false << true << false << false << 0.0 << 0;
        // The default synthesis keeps the approximation alone and zeroes the
        // analysis' details in place; the charts keep the analysis.
        QTest::newRow("rebuilt signal over the signal") << false << true << false << false << false << 0.0 << 0;
        // Drawn again in the other alignment after that synthesis: the level
        // lines keep their own values.
        QTest::newRow("rebuilt, then aligned in time") << false << true << true << false << false << 0.0 << 0;
        QTest::newRow("components with a time axis") << false << false << false << true << false << 360.0 << 0;
        QTest::newRow("thresholds marked, aligned in time") << false << true << true << false << true << 48000.0 << 0;
        // Each level's kept part over its pale component, and the titles of components.
        QTest::newRow("components with their kept parts") << false << true << false << true << true << 0.0 << 0;
        QTest::newRow("symlets aligned in time") << true << false << true << false << false << 0.0 << 1;
        QTest::newRow("coiflets, rebuilt") << false << true << false << false << false << 0.0 << 2;
    }
    void exportPictureIsThePlotPicture()
    {
        QFETCH(bool, alignedBefore);
        QFETCH(bool, synthesize);
        QFETCH(bool, alignedAfter);
        QFETCH(bool, components);
        QFETCH(bool, thresholds);
        QFETCH(double, rate);
        QFETCH(int, family);
        const QString input = WriteTestFile(
            *Folder, "wave.txt", NumbersText(700, [](int i) {
                                     return std::sin(i * 0.05) + 0.2 * std::sin(i * 1.9) + (i > 350 ? 0.5 : 0.0);
                                 }).toUtf8());
        constexpr std::int32_t kOrder = 3;
        constexpr std::int32_t kLevel = 3;  // the window's start values

        OpenAnswers.push_back(input);
        Trigger("mniLoad");
        Window->findChild<QComboBox*>("WaveletFamily")->setCurrentIndex(family);
        auto* align = Window->findChild<QAction*>("mniAlignLevels");
        align->setChecked(alignedBefore);
        if (rate > 0) {
            RateAnswers = QStringList{QString::number(rate)};
            Trigger("mniSampleRate");
        }
        Window->findChild<QAction*>("mniLevelComponents")->setChecked(components);
        TDetailChoice choice;
        if (thresholds) {
            choice.Kept = TKeptDetails::Levels;
            choice.KeptLevels = {true, false, true};
            choice.Threshold = TThresholdKind::Hard;
            auto* group = Window->findChild<QWidget*>("DetailsGroup");
            ClickOption(group->findChild<QRadioButton*>("KeepLevels"));
            group->findChild<QAbstractButton*>("KeepLevel2")->setChecked(false);
            group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        }
        QTest::mouseClick(Window->findChild<QPushButton*>("Analyze"), Qt::LeftButton);
        if (synthesize)
            QTest::mouseClick(Window->findChild<QPushButton*>("Synthesize"), Qt::LeftButton);
        align->setChecked(alignedAfter);
        const std::vector<QCustomPlot*> charts = LaidOutCharts(*Window);
        QCOMPARE(charts.size(), std::size_t{5});
        QCOMPARE(charts[0]->graphCount(), synthesize ? 2 : 1);
        // The user exports what the window has drawn.
        QTest::qWait(20);
        const QString exported = Folder->filePath("window.png");
        PictureAnswers.push_back(exported);
        Trigger("mniExportPicture");
        QCOMPARE(FailureTexts(), QStringList());

        // What wavelet-cli plot computes and hands to its picture.
        TVector signal;
        TQuietStatus quiet;
        ReadSignalFile(FileName(input), signal, quiet);
        TAnalysisContent content;
        content.SignalTitle = input;
        content.Signal = std::make_shared<const TVector>(signal);
        const TWaveletFamily families[] = {TWaveletFamily::Daubechies, TWaveletFamily::Symlet, TWaveletFamily::Coiflet};
        Decompose(signal, families[family], kOrder, kLevel, content.Analysis);
        if (synthesize) {
            TRebuilt rebuilt = RebuildSignal(signal, families[family], kOrder, kLevel, choice);
            content.Rebuilt = std::make_shared<const TVector>(std::move(rebuilt.Signal));
            content.Marks = ThresholdMarks(choice, rebuilt.Thresholds, kLevel);
            content.RebuiltWith = choice;
            QCOMPARE(content.Marks.empty(), !thresholds);
        }
        content.Aligned = alignedAfter;
        content.Components = components;
        content.SampleRate = rate;
        const QString plotted = Folder->filePath("plot.png");
        WriteAnalysisPicture(std::move(content), charts[0]->size(), FileName(plotted));

        const QImage fromWindow(exported);
        const QImage fromPlot(plotted);
        QVERIFY(!fromWindow.isNull());
        QCOMPARE(fromWindow.size(), QSize(charts[0]->width(), 5 * 200));
        QCOMPARE(fromPlot.size(), fromWindow.size());
        // The first pixel that differs, if any, says where to look.
        for (int y = 0; y < fromWindow.height(); ++y)
            for (int x = 0; x < fromWindow.width(); ++x)
                if (fromWindow.pixel(x, y) != fromPlot.pixel(x, y))
                    QFAIL(qPrintable(QString("pixel (%1, %2) differs, chart %3").arg(x).arg(y).arg(y / 200)));
    }
};

QTEST_MAIN(TPicturesTest)
#include "tst_pictures.moc"
