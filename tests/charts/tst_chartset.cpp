// The chart set without a window: the places it asks for, the order it gives
// its charts in, what each clearing frees, and the values its level lines
// keep when they are drawn again in the other alignment.
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "chart_math/LevelCharts.h"
#include "charts/ChartAxes.h"
#include "charts/ChartNavigation.h"
#include "charts/ChartPanels.h"
#include "charts/ChartSet.h"
#include "wavelet/WavUtils.h"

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
        TDecomposition analysis;
        Decompose(Wave(), kOrder, kLevels, analysis);
        fixture.Set.ShowSignal("wave", std::make_shared<const TVector>(Wave()));
        fixture.Set.ShowAnalysis(analysis);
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

    void levelLinesKeepTheirValuesWhenDrawnAgain()
    {
        TSetFixture fixture;
        fixture.Set.ShowSignal("wave", std::make_shared<const TVector>(Wave()));
        TDecomposition analysis;
        Decompose(Wave(), kOrder, kLevels, analysis);
        const TDecomposition shown = analysis;
        fixture.Set.ShowAnalysis(analysis);
        // What an approximation-only synthesis does to the window's analysis.
        for (TVector& level : analysis.Details)
            std::fill(level.begin(), level.end(), 0.0);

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

        // An analysis given whole is shared, not copied.
        fixture.Set.ClearAnalysis();
        const double* const detailsOne = analysis.Details[0].data();
        fixture.Set.ShowAnalysis(std::move(analysis));
        QCOMPARE(line(3)->Points().SharedValues()->data(), detailsOne);
    }
};

QTEST_MAIN(TChartSetTest)
#include "tst_chartset.moc"
