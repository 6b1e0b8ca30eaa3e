// The chart set without a window: the places it asks for, the order it gives
// its charts in, what each clearing frees, and the workflow's vectors that its
// level lines share and keep showing when they are drawn again in the other
// alignment.
#include <QPointer>
#include <QSet>
#include <QTest>
#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "chart_math/LevelCharts.h"
#include "charts/ChartAxes.h"
#include "charts/ChartLine.h"
#include "charts/ChartNavigation.h"
#include "charts/ChartPanels.h"
#include "charts/ChartSet.h"
#include "wavelet/WavUtils.h"
#include "workflow/AnalysisWorkflow.h"

namespace {

constexpr std::size_t kLength = 64;
constexpr std::int32_t kOrder = 2;
constexpr std::int32_t kLevels = 2;

TVector Wave()
{
    TVector values(kLength);
    for (std::size_t i = 0; i < kLength; ++i)
        values[i] = std::sin(double(i) * 0.3) + double(i % 5);
    return values;
}

// A workflow with Wave() loaded and analyzed at kOrder and kLevels, whose
// display does nothing.
struct TAnalyzedWave : TWorkflowDisplay {
    TAnalysisWorkflow Workflow{*this};

    TAnalyzedWave()
    {
        Workflow.Load("wave", [](const std::string&, TVector& samples) {
            samples = Wave();
            return TSignalSource{};
        });
        Workflow.Analyze(kOrder, kLevels);
    }
    void ButtonsChanged(TWorkflowButtons) override {}
    void AnalysisCleared() override {}
    void SignalCleared() override {}
    void SignalShown(const std::string&) override {}
    void AnalysisShown(const TAnalysisView&) override {}
    void RebuiltShown(const TRebuiltView&) override {}
    void RebuiltCleared() override {}
};

// What the window's AnalysisShown does: the analysis' vectors, shared.
void ShowAnalysisOf(TChartSet& set, const TAnalysisWorkflow& workflow)
{
    set.ShowAnalysis(workflow.Decomposition().Order, workflow.SharedApproximation(), workflow.SharedDetails());
}

// A parent with its navigator and margin link, and the set in it, whose hooks
// note each place asked for (by the chart's title) and each line drawn.
struct TSetFixture {
    QWidget Parent;
    TChartNavigator Navigator;
    TMarginLink Margins;
    std::vector<std::pair<QString, TChartPlace>> Places;
    int LinesAdded = 0;
    TChartSet Set{&Parent,
                  Navigator,
                  Margins,
                  {[this](TChartPanel* chart, TChartPlace place) { Places.emplace_back(ChartTitle(chart), place); },
                   [this](TChartPanel*, const TChartKeys&) { ++LinesAdded; }}};

    QStringList Titles() const
    {
        QStringList titles;
        for (QCustomPlot* chart : Set.TopToBottom())
            titles << ChartTitle(chart);
        return titles;
    }
};

std::vector<double> Keys(const QCPGraph* line)
{
    std::vector<double> keys;
    for (int i = 0; i < line->dataCount(); ++i)
        keys.push_back(line->dataMainKey(i));
    return keys;
}

}  // namespace

class TChartSetTest : public QObject {
    Q_OBJECT
private slots:
    void chartsComeTopToBottomAndGoWithTheirClearing()
    {
        TSetFixture fixture;
        const TAnalyzedWave wave;
        fixture.Set.ShowSignal("wave", std::make_shared<const TVector>(Wave()));
        ShowAnalysisOf(fixture.Set, wave.Workflow);
        using P = TChartPlace;
        QCOMPARE(fixture.Places,
                 (std::vector<std::pair<QString, TChartPlace>>{{"wave", P::SignalAlone},
                                                               {"wave", P::SignalOnTop},
                                                               {"Approximation on level 2", P::Approximation},
                                                               {"Details on level 1", P::Details},
                                                               {"Details on level 2", P::Details}}));
        QCOMPARE(fixture.Titles(),
                 QStringList({"wave", "Approximation on level 2", "Details on level 2", "Details on level 1"}));
        QCOMPARE(fixture.LinesAdded, 4);

        std::vector<QPointer<QCustomPlot>> charts;
        for (QCustomPlot* chart : fixture.Set.TopToBottom())
            charts.emplace_back(chart);
        fixture.Set.ShowRebuilt(std::make_shared<const TVector>(kLength, 0.5));
        QVERIFY(fixture.Set.HasRebuilt());
        QCOMPARE(charts[0]->graphCount(), 2);
        fixture.Set.ClearRebuilt();
        QVERIFY(!fixture.Set.HasRebuilt());
        QCOMPARE(charts[0]->graphCount(), 1);

        // The analysis goes with the rebuilt line; the signal chart stays as it is.
        fixture.Set.ShowRebuilt(std::make_shared<const TVector>(kLength, 0.5));
        fixture.Set.ClearAnalysis();
        QVERIFY(!fixture.Set.HasRebuilt());
        QCOMPARE(charts[0]->graphCount(), 1);
        QVERIFY(!charts[1] && !charts[2] && !charts[3]);
        QCOMPARE(fixture.Titles(), QStringList({"wave"}));
        // Nothing left to redraw: four lines and the rebuilt line twice.
        fixture.Set.SetAligned(true);
        QCOMPARE(fixture.LinesAdded, 6);

        fixture.Set.ClearSignal();
        QVERIFY(!charts[0]);
        QVERIFY(fixture.Set.SignalChart() == nullptr);
        QVERIFY(fixture.Set.TopToBottom().empty());
        QVERIFY(fixture.Parent.findChildren<QCustomPlot*>().isEmpty());
    }

    void rebuiltLineIsDrawnOverTheSignalAndWider()
    {
        TSetFixture fixture;
        fixture.Set.ShowSignal("wave", std::make_shared<const TVector>(Wave()));
        fixture.Set.ShowRebuilt(std::make_shared<const TVector>(kLength, 0.5));
        QCustomPlot* chart = fixture.Set.SignalChart();
        QCOMPARE(chart->graphCount(), 2);
        const QCPGraph* signal = chart->graph(0);
        const QCPGraph* rebuilt = chart->graph(1);
        QCOMPARE(signal->pen().color(), QColor(255, 0, 0));
        QCOMPARE(rebuilt->pen().color(), QColor(0, 128, 0));
        QCOMPARE(signal->pen().width(), 1);
        QCOMPARE(rebuilt->pen().width(), 2);
        // One layer, drawn in the order of its children, on screen and in
        // pictures alike: the rebuilt line comes after the signal's.
        QCOMPARE(rebuilt->layer(), signal->layer());
        const QList<QCPLayerable*> drawingOrder = signal->layer()->children();
        QVERIFY(drawingOrder.indexOf(const_cast<QCPGraph*>(rebuilt)) >
                drawingOrder.indexOf(const_cast<QCPGraph*>(signal)));
    }

    // Versions: each in its slot's colour, the latest last (on top) in the
    // one rebuilt line's green whatever its place in the list, the read-out's
    // line the selected one while it is drawn; a new set replaces the old.
    void rebuiltLinesTakeTheirColoursAndTheLatestIsDrawnLast()
    {
        TSetFixture fixture;
        fixture.Set.ShowSignal("wave", std::make_shared<const TVector>(Wave()));
        const auto values = [](double value) { return std::make_shared<const TVector>(kLength, value); };
        const TSharedVector older = values(1), latest = values(2), selected = values(3);
        fixture.Set.ShowRebuiltLines({{older, false, 4, false}, {latest, true, 0, false}, {selected, false, 1, true}});
        QCustomPlot* chart = fixture.Set.SignalChart();
        QCOMPARE(chart->graphCount(), 4);
        const auto valuesOf = [&](int index) {
            return qobject_cast<const TChartLine*>(chart->graph(index))->Points().SharedValues();
        };
        QCOMPARE(valuesOf(1), older);
        QCOMPARE(valuesOf(2), selected);
        QCOMPARE(valuesOf(3), latest);
        QCOMPARE(chart->graph(1)->pen().color(), RebuiltVersionColour(4));
        QCOMPARE(chart->graph(2)->pen().color(), RebuiltVersionColour(1));
        QCOMPARE(chart->graph(3)->pen().color(), QColor(0, 128, 0));
        for (int index = 1; index <= 3; ++index)
            QCOMPARE(chart->graph(index)->pen().width(), 2);
        QCOMPARE(fixture.Set.SelectedRebuilt(), selected);

        // The palette: eight colours apart, none the signal's red or the latest's green.
        QSet<QRgb> palette;
        for (std::size_t slot = 0; slot < 8; ++slot)
            palette.insert(RebuiltVersionColour(slot).rgb());
        QCOMPARE(palette.size(), 8);
        QVERIFY(!palette.contains(QColor(255, 0, 0).rgb()) && !palette.contains(QColor(0, 128, 0).rgb()));

        fixture.Set.ShowRebuiltLines({{older, true, 4, false}});
        QCOMPARE(chart->graphCount(), 2);
        QCOMPARE(chart->graph(1)->pen().color(), QColor(0, 128, 0));
        QVERIFY(!fixture.Set.SelectedRebuilt());
        fixture.Set.ClearRebuilt();
        QCOMPARE(chart->graphCount(), 1);
    }

    void levelLinesShareTheWorkflowsVectorsAndShowTheAnalysisAfterASynthesis()
    {
        TSetFixture fixture;
        TAnalyzedWave wave;
        fixture.Set.ShowSignal("wave", wave.Workflow.SharedSignal());
        TDecomposition shown;
        Decompose(Wave(), kOrder, kLevels, shown);
        ShowAnalysisOf(fixture.Set, wave.Workflow);
        // The window's default Synthesize: the approximation alone.
        wave.Workflow.Synthesize();
        QVERIFY(wave.Workflow.HasRebuilt());
        const TDecomposition& analysis = wave.Workflow.Decomposition();

        const auto line = [&](std::size_t chart) {
            return qobject_cast<const TChartLine*>(fixture.Set.TopToBottom()[chart]->graph(0));
        };
        for (bool aligned : {true, false}) {
            fixture.Set.SetAligned(aligned);
            QCOMPARE(fixture.Set.Aligned(), aligned);
            // Top to bottom: the approximation, then details 2 and 1.
            QCOMPARE(*line(1)->Points().SharedValues(), shown.Approximation);
            QCOMPARE(*line(2)->Points().SharedValues(), shown.Details[1]);
            QCOMPARE(*line(3)->Points().SharedValues(), shown.Details[0]);
            // The workflow's own vectors, not copies.
            QCOMPARE(line(1)->Points().SharedValues().get(), &analysis.Approximation);
            QCOMPARE(line(2)->Points().SharedValues().get(), &analysis.Details[1]);
            QCOMPARE(line(3)->Points().SharedValues().get(), &analysis.Details[0]);
            const TChartKeys keys = AnalysisChartKeys(kOrder, 1, TLevelComponent::Details, kLength, aligned);
            QCOMPARE(keys.KeysArePositions(), aligned);
            std::vector<double> expected;
            for (std::size_t i = 0; i < shown.Details[0].size(); ++i)
                expected.push_back(aligned ? keys.Placement().Position(double(i)) : double(i));
            std::sort(expected.begin(), expected.end());
            QCOMPARE(Keys(line(3)), expected);
        }
        // The signal line is never drawn again.
        QCOMPARE(fixture.LinesAdded, 1 + 3 * 3);
    }
};

QTEST_MAIN(TChartSetTest)
#include "tst_chartset.moc"
