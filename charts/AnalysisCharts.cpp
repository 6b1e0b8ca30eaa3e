#include "charts/AnalysisCharts.h"

#include <QWidget>


#include "charts/ChartAxes.h"
#include "charts/ChartNavigation.h"
#include "charts/ColumnPicture.h"
#include "chart_math/PictureType.h"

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

TChartPanel* MakeAnalysisChart(QWidget* parent, const QString& title, TMarginLink& margins)
{
    TChartPanel* chart = MakeChartPanel(parent, title);
    UseIndexTicks(chart->xAxis);
    margins.Join(chart);
    return chart;
}

TChartLine* AddAnalysisLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys,
                            TChartNavigator& navigator)
{
    const std::int32_t level = keys.Placement().Level();
    const std::size_t count = values ? values->size() : 0;
    TChartLine* line = keys.KeysArePositions()
                           ? AddLine(chart, std::move(values), level, TKeyLayout(keys.Placement(), count))
                           : AddLine(chart, std::move(values), level);
    chart->xAxis->setLabel(level == 0 || keys.KeysArePositions() ? "sample" : "coefficient");
    // Every line of a chart is plotted the same way, so the chart joins the
    // zoom group with the keys of its first line.
    navigator.Join(chart, keys);
    return line;
}

void WriteAnalysisPicture(TAnalysisContent content, QSize chartSize, const std::string& fileName)
{
    // A wrong name fails before the charts are built.
    PictureTypeOf(fileName);

    // The column's widget owns the charts, the navigator and the margin link.
    QWidget column;
    column.setFont(FormFont(column.font()));
    auto* margins = new TMarginLink(&column);
    auto* navigator = new TChartNavigator(&column);
    const std::size_t length = content.Signal ? content.Signal->size() : 0;
    TDecomposition& analysis = content.Analysis;
    const auto take = [](TVector& values) { return std::make_shared<const TVector>(std::move(values)); };
    const auto levels = static_cast<std::int32_t>(analysis.Details.size());
    const auto keys = [&](std::int32_t level, TLevelComponent component) {
        return AnalysisChartKeys(analysis.Order, level, component, length, content.Aligned);
    };

    std::vector<QCustomPlot*> charts;
    const auto addChart = [&](const QString& title, TSharedVector values, const TChartKeys& lineKeys) {
        TChartPanel* chart = MakeAnalysisChart(&column, title, *margins);
        chart->resize(chartSize);
        AddAnalysisLine(chart, std::move(values), lineKeys, *navigator);
        charts.push_back(chart);
        return chart;
    };
    TChartPanel* signalChart = addChart(content.SignalTitle, content.Signal, keys(0, TLevelComponent::Approximation));
    if (content.Rebuilt)
        AddAnalysisLine(signalChart, content.Rebuilt, keys(0, TLevelComponent::Approximation), *navigator);
    addChart(ApproximationTitle(levels), take(analysis.Approximation), keys(levels, TLevelComponent::Approximation));
    for (std::int32_t k = levels; k >= 1; --k)
        addChart(DetailsTitle(k), take(analysis.Details[static_cast<std::size_t>(k - 1)]), keys(k, TLevelComponent::Details));

    // The full view, then a replot of each chart, which lines up the margins
    // of the column as the window's first paint does.
    navigator->ShowAll();
    for (QCustomPlot* chart : charts)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    WriteColumnPicture(charts, fileName);
}
