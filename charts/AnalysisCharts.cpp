#include "charts/AnalysisCharts.h"

#include <utility>

#include "charts/ChartAxes.h"
#include "charts/ChartNavigation.h"

QFont FormFont(const QFont& base)
{
    QFont font = base;
    font.setPointSize(kFormFontPointSize);
    return font;
}

QString ApproximationTitle(std::int32_t levels)
{
    return "Approximation on level " + QString::number(levels);
}

QString DetailsTitle(std::int32_t level)
{
    return "Details on level " + QString::number(level);
}

QString ApproximationComponentTitle(std::int32_t levels)
{
    return "Component of the approximation on level " + QString::number(levels);
}

QString DetailsComponentTitle(std::int32_t level)
{
    return "Component of the details on level " + QString::number(level);
}

TChartPanel* MakeAnalysisChart(QWidget* parent, const QString& title, TMarginLink& margins)
{
    TChartPanel* chart = MakeChartPanel(parent, title);
    UseIndexTicks(chart->xAxis);
    margins.Join(chart);
    return chart;
}

void KeysOnAxis(TChartPanel* chart, const TChartKeys& keys, double sampleRate)
{
    const bool samples = keys.Placement().Level() == 0 || keys.KeysArePositions();
    if (samples && sampleRate > 0) {
        UseTimeTicks(chart->xAxis, sampleRate);
        return;
    }
    UseIndexTicks(chart->xAxis);
    chart->xAxis->setLabel(samples ? "sample" : "coefficient");
}

TChartLine* AddAnalysisLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys,
                            TChartNavigator& navigator, double sampleRate)
{
    const std::int32_t level = keys.Placement().Level();
    const std::size_t count = values ? values->size() : 0;
    TChartLine* line = keys.KeysArePositions()
                           ? AddLine(chart, std::move(values), level, TKeyLayout(keys.Placement(), count))
                           : AddLine(chart, std::move(values), level);
    KeysOnAxis(chart, keys, sampleRate);
    // Every line of a chart is plotted the same way, so the chart joins the
    // zoom group with the keys of its first line.
    navigator.Join(chart, keys);
    return line;
}
