// The views beside the analysis: the levels as components, the sample rate's
// time axes and bands, and what a denoising took out (its thresholds, the
// levels it set to zero, the residual).

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QScreen>
#include <QSettings>
#include <QTableWidget>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <algorithm>
#include <cmath>

#include "chart_math/ChartTexts.h"
#include "chart_math/LevelCharts.h"
#include "charts/ChartLine.h"
#include "charts/ThresholdLines.h"
#include "tests/ui/WindowFixture.h"
#include "ui/EnergyTable.h"
#include "ui/UserSettings.h"
#include "wavelet/WavUtils.h"
#include "workflow/Components.h"
#include "workflow/Denoising.h"

namespace {

// A sine with a step and a little pseudo-random noise: every level holds
// something, and a universal threshold keeps some coefficients of each.
QString NoisySignalText(int count)
{
    QString text;
    std::uint32_t state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1664525u + 1013904223u;
        const double noise = (static_cast<double>(state >> 8) / 16777216.0 - 0.5) * 0.2;
        text += QString::number(std::sin(0.05 * i) + (i > count / 2 ? 1.0 : 0.0) + noise, 'g', 17) + "\n";
    }
    return text;
}

// A detail chart's threshold lines, if it has them.
TThresholdLines* ThresholdLinesOf(QCustomPlot* chart)
{
    for (int i = 0; i < chart->plottableCount(); ++i)
        if (auto* lines = qobject_cast<TThresholdLines*>(chart->plottable(i)))
            return lines;
    return nullptr;
}

QStringList MarkTexts(QCustomPlot* chart)
{
    QStringList texts;
    for (int i = 0; i < chart->itemCount(); ++i)
        if (auto* text = qobject_cast<QCPItemText*>(chart->item(i)); text && text->layer() == chart->layer("main"))
            texts << text->text();
    return texts;
}

}  // namespace

class TestWindowViews : public TWindowFixture {
    Q_OBJECT

private slots:
    void componentsReplaceTheLevelLinesAtSamplePositions()
    {
        const TVector signal = LoadNumbers("wave.txt", NoisySignalText(64));
        SetText(OrderEdit(), "2");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        const QStringList titles = Titles();
        TDecomposition analysis;
        Decompose(signal, 2, 3, analysis);
        const TComponents components = LevelComponents(analysis);  // A3, D3, D2, D1

        Trigger("mniLevelComponents");
        QVERIFY(QSettings(kSettingsOrganization, kSettingsApplication).value(kLevelComponentsKey).toBool());
        // The charts say what they show; the coefficients' titles come back with them.
        const QStringList componentTitles{titles[0], "Component of the approximation on level 3",
                                          "Component of the details on level 3", "Component of the details on level 2",
                                          "Component of the details on level 1"};
        const auto verifyComponents = [&] {
            const std::vector<QCustomPlot*> charts = Charts();
            QCOMPARE(Titles(), componentTitles);
            QCOMPARE(charts.size(), std::size_t{5});
            for (std::size_t c = 0; c < 4; ++c) {
                // Every sample at its own position, unscaled: the component itself.
                const QVector<QPointF> points = Points(charts[c + 1]->graph(0));
                QCOMPARE(points.size(), 64);
                for (int i = 0; i < points.size(); ++i) {
                    QCOMPARE(points[i].x(), static_cast<double>(i));
                    QCOMPARE(points[i].y(), components.Signals[c][static_cast<std::size_t>(i)]);
                }
                QCOMPARE(charts[c + 1]->xAxis->label(), QString("sample"));
            }
        };
        verifyComponents();

        // The read-out gives the sample and the component's value there.
        const std::vector<QCustomPlot*> charts = Charts();
        MoveMouse(charts[4], InPlot(charts[4], 0.5));
        const QString label = CursorItems(charts[4]).second->text();
        QVERIFY2(label.startsWith("sample ") && label.contains("\ncomponent ") && !label.contains("coefficient"),
                 qPrintable(label));

        // A new analysis is drawn as components from the first; turned off,
        // the coefficients come back.
        ClickAnalyze();
        verifyComponents();
        Trigger("mniLevelComponents");
        QCOMPARE(Points(Charts()[4]->graph(0)).size(), static_cast<int>(analysis.Details[0].size()));
        QCOMPARE(Charts()[4]->xAxis->label(), QString("coefficient"));
        QCOMPARE(Titles(), titles);
        QVERIFY(Failures.empty());
    }

    // A long tooltip shows at a readable width, within the screen, and reads
    // as the text it was given: a deep path, the energy table and its rows,
    // the controls' explanations.
    void longToolTipsWrapWithinTheScreen_data()
    {
        QTest::addColumn<QString>("widget");
        QTest::newRow("signal chart of a deep path") << "signal chart";
        QTest::newRow("energy table") << "EnergyTable";
        QTest::newRow("energy table row with its band") << "EnergyTable row";
        QTest::newRow("every shift") << "AllShifts";
        QTest::newRow("family") << "WaveletFamily";
        QTest::newRow("every rule in a few words") << "ThresholdRule";
    }
    void longToolTipsWrapWithinTheScreen()
    {
        QFETCH(QString, widget);
        QString folder = Folder->path();
        for (int i = 0; i < 6; ++i)
            folder += QString("/recordings_of_the_archive_%1").arg(i);
        QVERIFY(QDir().mkpath(folder));
        LoadNumbers(QString(folder + "/ecg.txt").mid(Folder->path().size() + 1), NoisySignalText(720));
        ClickAnalyze();
        RateAnswers = QStringList{"360"};
        Trigger("mniSampleRate");
        auto* table = Window->findChild<QTableWidget*>("EnergyTable");

        QWidget* target = nullptr;
        QPoint at;
        QString text;
        if (widget == "signal chart") {
            target = Charts()[0];
            text = target->toolTip();
        } else if (widget == "EnergyTable row") {
            target = table->viewport();
            at = table->visualRect(table->model()->index(1, TEnergyTable::kPercentColumn)).center();
            text = table->item(1, TEnergyTable::kPercentColumn)->toolTip();
        } else {
            target = Window->findChild<QWidget*>(widget);
            text = target->toolTip();
        }
        QVERIFY(text.size() > 100);
        QHelpEvent help(QEvent::ToolTip, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &help);
        QLabel* tip = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->inherits("QTipLabel") && top->isVisible())
                tip = qobject_cast<QLabel*>(top);
        QVERIFY(tip != nullptr);
        const QRect screen = tip->screen()->availableGeometry();
        const int readable = QFontMetrics(tip->font()).averageCharWidth() * 90;
        QVERIFY2(tip->width() <= std::min(screen.width(), readable),
                 qPrintable(QString("%1 px wide, on %2").arg(tip->width()).arg(screen.width())));
        QVERIFY(screen.contains(tip->geometry()));
        const bool rich = Qt::mightBeRichText(tip->text());
        QCOMPARE(rich ? QTextDocumentFragment::fromHtml(tip->text()).toPlainText() : tip->text(), text);
        QToolTip::hideText();
    }

    void sampleRateReadsTimeAndBands()
    {
        LoadNumbers("ecg.txt", NoisySignalText(720));
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "4");
        ClickAnalyze();
        auto* table = Window->findChild<QTableWidget*>("EnergyTable");
        QVERIFY(table->item(0, TEnergyTable::kBandColumn)->text().isEmpty());

        // A typo, or a rate whose times cannot be shown, is refused and
        // changes nothing; a rate gives time and bands.
        RateAnswers = QStringList{"36O", "1e-320", " 360 "};
        Trigger("mniSampleRate");
        QCOMPARE(Failures.size(), std::size_t{1});
        QVERIFY2(Failures[0].Text.contains("'36O'"), qPrintable(Failures[0].Text));
        Trigger("mniSampleRate");
        QCOMPARE(Failures.size(), std::size_t{2});
        QCOMPARE(Failures[1].Text,
                 "The sample rate must be a number of samples a second from 1e-12 to 1e12 (Hz), not '1e-320'");
        QCOMPARE(Charts()[0]->xAxis->label(), QString("sample"));
        Trigger("mniSampleRate");
        std::vector<QCustomPlot*> charts = Charts();
        QCOMPARE(charts[0]->xAxis->label(), QString("time (s)"));     // 720 samples: 2 s
        QCOMPARE(charts[1]->xAxis->label(), QString("coefficient"));  // unaligned levels count coefficients
        QCOMPARE(table->item(0, TEnergyTable::kBandColumn)->text(), QString::fromUtf8("0\u201311.2 Hz"));
        QCOMPARE(table->item(4, TEnergyTable::kBandColumn)->text(), QString::fromUtf8("90\u2013180 Hz"));
        QVERIFY(table->item(2, 0)->toolTip().startsWith(QString::fromUtf8("Band 22.5\u201345 Hz at 360 Hz")));
        QVERIFY(table->isColumnHidden(TEnergyTable::kBarColumn));
        Trigger("mniCopyAsCommand");  // the analysis' command gives the times too
        QVERIFY2(QGuiApplication::clipboard()->text().contains(" --rate 360 "),
                 qPrintable(QGuiApplication::clipboard()->text()));

        // A view of a tenth of a second reads in ms, as does the read-out.
        Wheel(charts[0], 240 * 8);
        QVERIFY(charts[0]->xAxis->range().size() < 360);
        charts[0]->replot();
        QCOMPARE(charts[0]->xAxis->label(), QString("time (ms)"));
        MoveMouse(charts[0], InPlot(charts[0], 0.5));
        const QString label = CursorItems(charts[0]).second->text();
        QVERIFY2(label.startsWith("time ") && label.contains(" ms\nsample "), qPrintable(label));

        // Aligned level charts and components read in time too; nothing
        // typed goes back to samples.
        Trigger("mniAlignLevels");
        QVERIFY(Charts()[1]->xAxis->label().startsWith("time ("));
        RateAnswers = QStringList{""};
        Trigger("mniSampleRate");
        QCOMPARE(Charts()[0]->xAxis->label(), QString("sample"));
        QVERIFY(table->item(0, TEnergyTable::kBandColumn)->text().isEmpty());
        QVERIFY(!table->isColumnHidden(TEnergyTable::kBarColumn));

        // The rate goes with the signal: a new load has none.
        RateAnswers = QStringList{"360"};
        Trigger("mniSampleRate");
        LoadNumbers("other.txt", NoisySignalText(100));
        QCOMPARE(Charts()[0]->xAxis->label(), QString("sample"));
        QCOMPARE(Failures.size(), std::size_t{2});
    }

    void denoisingShowsItsThresholdsZeroedLevelsAndResidual()
    {
        const TVector signal = LoadNumbers("noisy.txt", NoisySignalText(256));
        SetText(OrderEdit(), "2");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        auto* group = Window->findChild<QWidget*>("DetailsGroup");

        // The usual synthesis draws nothing beside the rebuilt line.
        Trigger("mniShowResidual");
        ClickSynthesize();
        std::vector<QCustomPlot*> charts = Charts();
        QCOMPARE(Titles()[1], QString("Residual"));
        for (std::size_t c = 2; c < charts.size(); ++c) {
            QVERIFY(ThresholdLinesOf(charts[c]) == nullptr);
            QVERIFY(MarkTexts(charts[c]).isEmpty());
        }

        // Levels 1 and 3 kept with a hard universal threshold, level 2 dropped.
        ClickOption(group->findChild<QRadioButton*>("KeepLevels"));
        group->findChild<QAbstractButton*>("KeepLevel2")->setChecked(false);
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        QCOMPARE(Titles().size(), 6);  // the version on show keeps its residual
        ClickSynthesize();
        QVERIFY(Failures.empty());
        charts = Charts();
        QCOMPARE(Titles().mid(1), QStringList({"Residual", "Approximation on level 3", "Details on level 3",
                                               "Details on level 2", "Details on level 1"}));
        TDetailChoice choice;
        choice.Kept = TKeptDetails::Levels;
        choice.KeptLevels = {true, false, true};
        choice.Threshold = TThresholdKind::Hard;
        const TRebuilt rebuilt = RebuildSignal(signal, 2, 3, choice);
        const QVector<QPointF> residual = Points(charts[1]->graph(0));
        QCOMPARE(residual.size(), 256);
        for (int i = 0; i < residual.size(); ++i)
            QCOMPARE(residual[i].y(),
                     signal[static_cast<std::size_t>(i)] - rebuilt.Signal[static_cast<std::size_t>(i)]);
        // Each kept level's +-t, drawn at the level's scale, inside the
        // value axis (on level 1 the noise lies within them, so the
        // coefficients alone would leave them out), labelled at the right
        // end with t itself, in the coefficients' units.
        const auto verifyThresholdLines = [&] {
            for (const int level : {1, 3}) {
                QCustomPlot* chart = Charts()[static_cast<std::size_t>(6 - level)];
                const TThresholdLines* lines = ThresholdLinesOf(chart);
                QVERIFY(lines != nullptr);
                const double t = rebuilt.Thresholds[static_cast<std::size_t>(level - 1)];
                QCOMPARE(lines->Drawn(), t * LevelScale(level));
                QCOMPARE(lines->pen().style(), Qt::DashLine);
                const QCPRange values = chart->yAxis->range();
                QVERIFY2(values.lower < -lines->Drawn() && lines->Drawn() < values.upper,
                         qPrintable(QString("level %1: %2 .. %3").arg(level).arg(values.lower).arg(values.upper)));
                const QString upper = lines->UpperLabel();
                QVERIFY2(upper.startsWith("t = ") &&
                             upper.endsWith(QString::fromStdString(", drawn " + LevelScaleText(level))),
                         qPrintable(upper));
                const double labelled = upper.mid(4, upper.indexOf(',') - 4).toDouble();
                QVERIFY2(std::abs(labelled - t) <= 5e-4 * t, qPrintable(upper));
                QVERIFY(lines->LowerLabel().startsWith("-t = -"));
                chart->replot();
                const QRect area = chart->axisRect()->rect();
                for (const QRectF& label : {lines->UpperLabelRect(), lines->LowerLabelRect()}) {
                    QVERIFY(QRectF(area).contains(label));
                    QVERIFY(label.right() > area.right() - 8);
                }
            }
        };
        verifyThresholdLines();
        // Zoomed, the value axes follow the points in view and the lines.
        Wheel(charts[0], 480);
        QVERIFY(charts[0]->xAxis->range().size() < 200);
        verifyThresholdLines();
        QCOMPARE(MarkTexts(charts[4]), QStringList({"level set to zero"}));
        QVERIFY(ThresholdLinesOf(charts[4]) == nullptr);

        // The residual goes when turned off and comes back for the rebuilt
        // signal on show; another choice leaves both it and the marks, which
        // go with the last version deleted.
        Trigger("mniShowResidual");
        QCOMPARE(Titles().size(), 5);
        Trigger("mniShowResidual");
        QCOMPARE(Titles()[1], QString("Residual"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(2);
        QCOMPARE(Titles().size(), 6);
        QCOMPARE(MarkTexts(Charts()[4]), QStringList({"level set to zero"}));
        for (int version = 0; version < 2; ++version)
            QTest::mouseClick(Window->findChild<QPushButton*>("DeleteVersion"), Qt::LeftButton);
        QCOMPARE(Titles().size(), 5);
        for (QCustomPlot* chart : Charts()) {
            QVERIFY(ThresholdLinesOf(chart) == nullptr);
            QVERIFY(MarkTexts(chart).isEmpty());
        }
    }

    void componentsShowWhatEachLevelKept()
    {
        const TVector signal = LoadNumbers("noisy.txt", NoisySignalText(256));
        SetText(OrderEdit(), "2");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        auto* group = Window->findChild<QWidget*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepLevels"));
        group->findChild<QAbstractButton*>("KeepLevel2")->setChecked(false);
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        ClickSynthesize();
        TDecomposition analysis;
        Decompose(signal, 2, 3, analysis);
        const TComponents components = LevelComponents(analysis);  // A3, D3, D2, D1
        TDetailChoice choice;
        choice.Kept = TKeptDetails::Levels;
        choice.KeptLevels = {true, false, true};
        choice.Threshold = TThresholdKind::Hard;

        // Each detail chart: the whole component pale, under the part kept
        // in the line's own colour; level 2, dropped, kept nothing.
        const auto verifyKeptParts = [&] {
            const std::vector<TVector> kept = KeptDetailComponents(analysis, choice);
            const std::vector<QCustomPlot*> charts = Charts();
            QCOMPARE(charts.size(), std::size_t{5});
            for (int level = 1; level <= 3; ++level) {
                QCustomPlot* chart = charts[static_cast<std::size_t>(5 - level)];
                QCOMPARE(chart->graphCount(), 2);
                QVERIFY(ThresholdLinesOf(chart) == nullptr);
                const auto* whole = qobject_cast<const TChartLine*>(chart->graph(0));
                const auto* part = qobject_cast<const TChartLine*>(chart->graph(1));
                QCOMPARE(*whole->Points().SharedValues(), components.Signals[static_cast<std::size_t>(4 - level)]);
                QCOMPARE(*part->Points().SharedValues(), kept[static_cast<std::size_t>(level - 1)]);
                QVERIFY(whole->IsBackground() && !part->IsBackground());
                QCOMPARE(part->pen().color(), QColor(Qt::red));
                QCOMPARE(whole->pen().color(), QColor(Qt::red));
                QVERIFY(whole->DrawnPen().color().lightness() > part->DrawnPen().color().lightness());
            }
            QCOMPARE(MarkTexts(charts[3]), QStringList({"level set to zero"}));
            QCOMPARE(ChartTitle(charts[4]), QString("Component of the details on level 1"));
        };
        Trigger("mniLevelComponents");
        verifyKeptParts();
        // The read-out gives both.
        MoveMouse(Charts()[4], InPlot(Charts()[4], 0.5));
        const QString label = CursorItems(Charts()[4]).second->text();
        QVERIFY2(label.contains("\ncomponent ") && label.contains("\nkept "), qPrintable(label));

        // They are the version's on show: another choice leaves them, and
        // the next version drawn in this view brings its own; the
        // coefficients' view has the lines at +-t instead.
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(2);
        QCOMPARE(Charts()[4]->graphCount(), 2);
        ClickSynthesize();
        choice.Threshold = TThresholdKind::Soft;
        verifyKeptParts();
        Trigger("mniLevelComponents");
        QCOMPARE(Charts()[4]->graphCount(), 1);
        QVERIFY(ThresholdLinesOf(Charts()[4]) != nullptr);
        Trigger("mniLevelComponents");
        verifyKeptParts();
        QVERIFY(Failures.empty());
    }

    void residualBeyondTheDoublesDrawsItsFinitePoints()
    {
        // Order 2, level 2 rebuilds the lone negative sample of each period
        // as a large positive one: signal less rebuilt leaves the doubles at
        // samples 4 and 12.
        QString text;
        for (int i = 0; i < 16; ++i)
            text += i % 8 == 4 ? "-1.05e308\n" : "1.05e308\n";
        const TVector signal = LoadNumbers("large.txt", text);
        SetText(OrderEdit(), "2");
        SetText(LevelEdit(), "2");
        ClickAnalyze();
        Trigger("mniShowResidual");
        ClickSynthesize();
        QVERIFY(Failures.empty());
        QCustomPlot* residual = Charts()[1];
        QCOMPARE(ChartTitle(residual), QString("Residual"));
        QCOMPARE(MarkTexts(residual), QStringList({"overflows at 2 samples"}));
        // The value axis covers the finite points, at the chart's scale.
        const auto* line = qobject_cast<const TChartLine*>(residual->graph(0));
        const TVector& values = *line->Points().SharedValues();
        QVERIFY(std::isinf(values[4]) && std::isinf(values[12]));
        const QCPRange axis = residual->yAxis->range();
        for (std::size_t i = 0; i < values.size(); ++i) {
            if (std::isfinite(values[i])) {
                const double drawn = line->ValueScale().ToPlot(values[i]);
                QVERIFY2(axis.contains(drawn), qPrintable(QString::number(i)));
            }
        }
        QVERIFY(std::isfinite(axis.lower) && std::isfinite(axis.upper) && axis.size() > 0);
        // Over sample 4 the read-out says so.
        MoveMouse(residual, QPointF(residual->xAxis->coordToPixel(4), InPlot(residual, 0.5).y()));
        QCOMPARE(CursorItems(residual).second->text(), QString("sample 4\nresidual overflow"));
    }

    void allShiftsAverageEveryShiftOfTheAnalysis()
    {
        const TVector signal = LoadNumbers("noisy.txt", NoisySignalText(256));
        SetText(OrderEdit(), "4");
        SetText(LevelEdit(), "3");
        ClickAnalyze();
        auto* group = Window->findChild<QWidget*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(2);
        group->findChild<QComboBox*>("ThresholdRule")->setCurrentIndex(1);
        auto* all = group->findChild<QAbstractButton*>("AllShifts");
        QVERIFY(!all->isChecked());
        QTest::mouseClick(all, Qt::LeftButton, {}, QPoint(4, all->height() / 2));
        QVERIFY(all->isChecked());
        QVERIFY(!group->findChild<QWidget*>("Shifts")->isEnabled());
        ClickSynthesize();
        QVERIFY(Failures.empty());

        TDetailChoice choice;
        choice.Kept = TKeptDetails::All;
        choice.Threshold = TThresholdKind::Soft;
        choice.Rule = TThresholdRule::BayesShrink;
        choice.Shifts = kAllShifts;
        const TVector expected = RebuildSignal(signal, 4, 3, choice).Signal;
        const QVector<QPointF> rebuilt = Points(Charts()[0]->graph(1));
        QCOMPARE(rebuilt.size(), 256);
        for (int i = 0; i < rebuilt.size(); ++i)
            QCOMPARE(rebuilt[i].y(), expected[static_cast<std::size_t>(i)]);
        QVERIFY(group->findChild<QLabel*>("ThresholdsUsed")->text().contains("Averaged over all 8 shifts"));
        Trigger("mniCopyAsCommand");
        QVERIFY2(QGuiApplication::clipboard()->text().contains(" --shifts all "),
                 qPrintable(QGuiApplication::clipboard()->text()));
    }

    void familyChoiceTakesItsOrdersAndFilters()
    {
        auto* family = Window->findChild<QComboBox*>("WaveletFamily");
        QVERIFY(family != nullptr);
        QCOMPARE(family->currentText(), QString("Daubechies"));
        // Under the buttons, above the details; reached by Tab after them.
        QVERIFY(family->geometry().top() > SynthesizeButton()->geometry().bottom());
        QVERIFY(family->geometry().bottom() < Window->findChild<QWidget*>("DetailsGroup")->geometry().top());
        QWidget* next = SynthesizeButton()->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget*>(family));
        QVERIFY(OrderEdit()->hasFocus());

        const TVector signal = LoadNumbers("wave.txt", NoisySignalText(512));
        SetText(OrderEdit(), "10");
        ClickAnalyze();
        QCOMPARE(Charts().size(), std::size_t{5});
        // Coiflets go to order 5: the order is clamped and the analysis goes.
        family->setCurrentIndex(2);
        QCOMPARE(OrderEdit()->text(), QString("5"));
        QCOMPARE(Charts().size(), std::size_t{1});
        ClickAnalyze();
        TDecomposition expected;
        Decompose(signal, TWaveletFamily::Coiflet, 5, 3, expected);
        const QVector<QPointF> level1 = Points(Charts()[4]->graph(0));
        QCOMPARE(level1.size(), static_cast<int>(expected.Details[0].size()));
        for (int i = 0; i < level1.size(); ++i)
            QCOMPARE(level1[i].y(), expected.Details[0][static_cast<std::size_t>(i)] * LevelScale(1));
        QVERIFY(Window->findChild<QTableWidget*>("EnergyTable")->toolTip().startsWith("Wavelet coif5."));
        // Aligned, the points sit where the coiflet's own filters centre.
        Trigger("mniAlignLevels");
        const TLevelPlacement placement =
            AnalysisChartKeys(TWaveletFamily::Coiflet, 5, 3, TLevelComponent::Approximation, 512, true).Placement();
        QVERIFY(placement.Delay() !=
                AnalysisChartKeys(5, 3, TLevelComponent::Approximation, 512, true).Placement().Delay());
        std::vector<double> keys, expectedKeys;
        for (const QPointF& point : Points(Charts()[1]->graph(0)))
            keys.push_back(point.x());
        for (std::size_t i = 0; i < expected.Approximation.size(); ++i)
            expectedKeys.push_back(placement.Position(static_cast<double>(i)));
        std::sort(keys.begin(), keys.end());
        std::sort(expectedKeys.begin(), expectedKeys.end());
        QCOMPARE(keys, expectedKeys);
        Trigger("mniAlignLevels");
        Trigger("mniCopyAsCommand");
        QVERIFY2(QGuiApplication::clipboard()->text().contains(" --family coif --order 5 "),
                 qPrintable(QGuiApplication::clipboard()->text()));

        // Symlets start at order 2; Daubechies takes 1 again.
        SetText(OrderEdit(), "1");
        family->setCurrentIndex(1);
        QCOMPARE(OrderEdit()->text(), QString("2"));
        family->setCurrentIndex(0);
        SetText(OrderEdit(), "1");
        QCOMPARE(OrderEdit()->Value(), 1);
        QVERIFY(Failures.empty());
    }

    // The mode sits under the family as the family sits under the buttons,
    // is reached by Tab after it and by Alt+M, starts at periodization in
    // every run, and a change discards the analysis as a family change does.
    void modeChoiceSitsUnderFamilyAndDiscardsTheAnalysis()
    {
        auto* family = Window->findChild<QComboBox*>("WaveletFamily");
        auto* mode = Window->findChild<QComboBox*>("BoundaryMode");
        QVERIFY(mode != nullptr);
        QStringList words;
        for (int i = 0; i < mode->count(); ++i)
            words << mode->itemText(i);
        QCOMPARE(words, QStringList({"periodization", "symmetric", "reflect", "zero", "constant", "smooth", "periodic",
                                     "antisymmetric", "antireflect"}));
        QCOMPARE(mode->currentText(), QString("periodization"));
        auto* modeLabel = Window->findChild<QLabel*>("ModeLabel");
        auto* familyLabel = Window->findChild<QLabel*>("FamilyLabel");
        QCOMPARE(modeLabel->buddy(), static_cast<QWidget*>(mode));
        QCOMPARE(mode->geometry().left(), family->geometry().left());
        QCOMPARE(mode->geometry().width(), family->geometry().width());
        QCOMPARE(modeLabel->geometry().left(), familyLabel->geometry().left());
        QCOMPARE(mode->geometry().top() - family->geometry().bottom(),
                 family->geometry().top() - SynthesizeButton()->geometry().bottom());
        QVERIFY(mode->geometry().bottom() < Window->findChild<QWidget*>("DetailsGroup")->geometry().top());
        QWidget* next = family->nextInFocusChain();
        while (!(next->focusPolicy() & Qt::TabFocus))
            next = next->nextInFocusChain();
        QCOMPARE(next, static_cast<QWidget*>(mode));
        QTest::keyClick(OrderEdit(), Qt::Key_M, Qt::AltModifier);
        QTRY_VERIFY(mode->hasFocus());

        const TVector signal = LoadNumbers("wave.txt", NoisySignalText(300));
        SetText(OrderEdit(), "5");
        ClickAnalyze();
        ClickSynthesize();
        QCOMPARE(Charts().size(), std::size_t{5});
        mode->setCurrentIndex(1);
        QCOMPARE(Charts().size(), std::size_t{1});
        QVERIFY(AnalyzeButton()->isEnabled() && !SynthesizeButton()->isEnabled());
        QCOMPARE(OrderEdit()->text(), QString("5"));
        ClickAnalyze();
        QVERIFY(Failures.empty());
        TDecomposition expected;
        Decompose(signal, TWaveletFamily::Daubechies, 5, 3, expected, TBoundaryMode::Symmetric);
        const QVector<QPointF> level1 = Points(Charts()[4]->graph(0));
        QCOMPARE(level1.size(), static_cast<int>(expected.Details[0].size()));
        for (int i = 0; i < level1.size(); ++i)
            QCOMPARE(level1[i].y(), expected.Details[0][static_cast<std::size_t>(i)] * LevelScale(1));
        Trigger("mniCopyAsCommand");
        QVERIFY2(QGuiApplication::clipboard()->text().contains(" --level 3 --mode symmetric "),
                 qPrintable(QGuiApplication::clipboard()->text()));

        // Not remembered between runs.
        Window.reset();
        Window = std::make_unique<TfmMain>(TUserDialogs{});
        QCOMPARE(Window->findChild<QComboBox*>("BoundaryMode")->currentText(), QString("periodization"));
    }

    // In an extension mode the aligned level charts place their first and
    // last coefficients before sample 0 and past the end, the full view
    // takes them in on every chart, and the read-out names the coefficient
    // under the cursor there.
    void extensionModeChartsReachTheEdgeCoefficients()
    {
        const TVector signal = LoadNumbers("wave.txt", NoisySignalText(200));
        SetText(OrderEdit(), "10");
        SetText(LevelEdit(), "2");
        Window->findChild<QComboBox*>("BoundaryMode")->setCurrentIndex(3);  // zero
        ClickAnalyze();
        Trigger("mniAlignLevels");
        QVERIFY(Failures.empty());
        TDecomposition expected;
        Decompose(signal, TWaveletFamily::Daubechies, 10, 2, expected, TBoundaryMode::Zero);
        const std::vector<QCustomPlot*> charts = Charts();  // signal, A2, D2, D1
        QCOMPARE(charts.size(), std::size_t{4});
        const auto placement = TLevelPlacement::Aligned(TWaveletFamily::Daubechies, 10, 1, TLevelComponent::Details,
                                                        200, TBoundaryMode::Zero);
        const QVector<QPointF> level1 = Points(charts[3]->graph(0));
        QCOMPARE(level1.size(), static_cast<int>(expected.Details[0].size()));
        for (int i = 0; i < level1.size(); ++i)
            QCOMPARE(level1[i].x(), placement.Position(i));
        QVERIFY(level1.front().x() < 0 && level1.back().x() > 199);
        // One time axis, wide enough for every level's edge coefficients.
        const QCPRange full = charts[0]->xAxis->range();
        for (QCustomPlot* chart : charts)
            QCOMPARE(chart->xAxis->range(), full);
        QVERIFY(full.lower <= level1.front().x() && full.upper >= level1.back().x());
        // The pointer over the first coefficient names it.
        MoveMouse(charts[3], QPointF(charts[3]->xAxis->coordToPixel(level1.front().x()), InPlot(charts[3], 0.5).y()));
        const QString label = CursorItems(charts[3]).second->text();
        QVERIFY2(label.contains("\ncoefficient 0 = "), qPrintable(label));
    }

    // "Components: Undecimated" chooses which components the levels show:
    // ticked while they show coefficients, it turns the components on; the
    // kept parts of a synthesis are not drawn over them; both are remembered.
    void undecimatedComponentsTurnTheComponentsOnAndAreRemembered()
    {
        const TVector signal = LoadNumbers("wave.txt", NoisySignalText(128));
        SetText(OrderEdit(), "2");
        ClickAnalyze();
        auto* undecimated = Window->findChild<QAction*>("mniUndecimatedComponents");
        auto* components = Window->findChild<QAction*>("mniLevelComponents");
        QVERIFY(undecimated->isCheckable() && !undecimated->isChecked() && !undecimated->toolTip().isEmpty());
        const QList<QAction*> entries = Window->findChild<QMenu*>("ChartMenu")->actions();
        QCOMPARE(entries.indexOf(undecimated), entries.indexOf(components) + 1);

        Trigger("mniUndecimatedComponents");
        QVERIFY(components->isChecked() && undecimated->isChecked());
        const TComponents expected = UndecimatedComponents(signal, TWaveletFamily::Daubechies, 2, 3);
        const auto verifyUndecimated = [&] {
            const std::vector<QCustomPlot*> charts = Charts();
            QCOMPARE(charts.size(), std::size_t{5});
            for (std::size_t c = 0; c < 4; ++c) {
                QCOMPARE(charts[c + 1]->graphCount(), 1);
                const QVector<QPointF> points = Points(charts[c + 1]->graph(0));
                QCOMPARE(points.size(), 128);
                for (int i = 0; i < points.size(); ++i)
                    QCOMPARE(points[i].y(), expected.Signals[c][static_cast<std::size_t>(i)]);
            }
        };
        verifyUndecimated();

        // A thresholding synthesis keeps parts of the analysis' own
        // components: drawn over those only.
        auto* group = Window->findChild<QWidget*>("DetailsGroup");
        ClickOption(group->findChild<QRadioButton*>("KeepAll"));
        group->findChild<QComboBox*>("ThresholdKind")->setCurrentIndex(1);
        ClickSynthesize();
        verifyUndecimated();
        Trigger("mniUndecimatedComponents");
        QVERIFY(components->isChecked());
        QCOMPARE(Charts()[4]->graphCount(), 2);
        TDecomposition analysis;
        Decompose(signal, 2, 3, analysis);
        QCOMPARE(Points(Charts()[4]->graph(0))[5].y(), LevelComponents(analysis).Signals[3][5]);
        Trigger("mniUndecimatedComponents");
        verifyUndecimated();

        // Turning the components off leaves the choice of which; both are
        // remembered.
        Trigger("mniLevelComponents");
        QCOMPARE(Charts()[4]->xAxis->label(), QString("coefficient"));
        QVERIFY(undecimated->isChecked());
        QVERIFY(QSettings(kSettingsOrganization, kSettingsApplication).value(kUndecimatedComponentsKey).toBool());
        Trigger("mniLevelComponents");
        Window.reset();
        Window = std::make_unique<TfmMain>(TUserDialogs{});
        QVERIFY(Window->findChild<QAction*>("mniUndecimatedComponents")->isChecked());
        QVERIFY(Window->findChild<QAction*>("mniLevelComponents")->isChecked());
        QVERIFY(Failures.empty());
    }
};

QTEST_MAIN(TestWindowViews)
#include "tst_window_views.moc"
