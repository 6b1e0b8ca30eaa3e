#include "charts/AnalysisPicture.h"

#include <QWidget>

#include <qcustomplot.h>

#include <memory>
#include <utility>
#include <vector>

#include "chart_math/PictureType.h"
#include "charts/AnalysisCharts.h"
#include "charts/ChartAxes.h"
#include "charts/ChartNavigation.h"
#include "charts/ChartSet.h"
#include "charts/ColumnPicture.h"
#include "common/MemoryHeadroom.h"
#include "workflow/Components.h"

void WriteAnalysisPicture(TAnalysisContent content, QSize chartSize, const std::string& fileName)
{
    // A wrong name fails before the charts are built.
    const TPictureType type = PictureTypeOf(fileName);

    // The column's widget owns the charts, the navigator and the margin link;
    // the set goes first. The charts are made as the window makes them, each
    // only given its size where the window places it in its column.
    QWidget column;
    column.resize(chartSize);
    column.setFont(FormFont(column.font()));
    auto* margins = new TMarginLink(&column);
    auto* navigator = new TChartNavigator(&column);
    const auto sizeChart = [chartSize](TChartPanel* chart, TChartPlace) { chart->resize(chartSize); };
    TChartSet set(&column, *navigator, *margins, {sizeChart, {}});
    set.SetAligned(content.Aligned);
    set.SetSampleRate(content.SampleRate);
    const auto take = [](TVector& values) { return std::make_shared<const TVector>(std::move(values)); };
    if (content.Components) {
        const TDecomposition& analysis = content.Analysis;
        TSharedComponents components = ShareComponents(
            content.Undecimated
                ? UndecimatedComponents(*content.Signal, analysis.Family, analysis.Order,
                                        static_cast<std::int32_t>(analysis.Details.size()), analysis.Mode)
                : LevelComponents(analysis));
        if (content.Rebuilt && !content.Undecimated) {
            std::vector<TSharedVector> kept;
            for (TVector& part : KeptDetailComponents(content.Analysis, content.RebuiltWith))
                kept.push_back(take(part));
            set.ShowKeptComponents(std::move(kept));
        }
        set.ShowComponents(std::move(components.Approximation), std::move(components.Details));
    }
    // Once the data is made, the charts and the picture ask for memory
    // through Qt and the chart library, which do not all survive a failed
    // allocation: what they need is asked for first.
    const int chartCount = static_cast<int>(content.Analysis.Details.size()) + 2;
    EnsureHeadroom(static_cast<std::size_t>(chartCount) * ChartMemoryNeed(chartSize) +
                   ColumnPictureMemoryNeed(type, chartSize.width(), chartCount * chartSize.height()));
    set.ShowSignal(content.SignalTitle, std::move(content.Signal));
    std::vector<TSharedVector> details;
    details.reserve(content.Analysis.Details.size());
    for (TVector& level : content.Analysis.Details)
        details.push_back(take(level));
    set.ShowAnalysis(content.Analysis.Order, take(content.Analysis.Approximation), details, content.Analysis.Family,
                     content.Analysis.Mode);
    if (content.Rebuilt) {
        set.ShowRebuilt(std::move(content.Rebuilt));
        set.ShowMarks(std::move(content.Marks));
    }

    // The full view, then a replot of each chart, which lines up the margins
    // of the column as the window's first paint does.
    navigator->ShowAll();
    const std::vector<QCustomPlot*> charts = set.TopToBottom();
    for (QCustomPlot* chart : charts)
        chart->replot(QCustomPlot::rpImmediateRefresh);
    WriteColumnPicture(charts, fileName);
}

void LoadWhatChartDrawingNeeds()
{
    const QSize size(240, 120);
    EnsureChartMemory(1, size);
    QWidget column;
    column.setFont(FormFont(column.font()));
    auto* margins = new TMarginLink(&column);
    TChartPanel* chart = MakeAnalysisChart(&column, ApproximationTitle(1), *margins);
    chart->resize(size);
    AddLine(chart, TVector{0.5, -1.25, 2.0, 1e-3}, 1);
    chart->yAxis->setLabel(QString::fromStdString(TValueScale::ForMagnitude(1e300).AxisText()));
    chart->replot(QCustomPlot::rpImmediateRefresh);
    for (const TPictureType type : {TPictureType::Png, TPictureType::Svg, TPictureType::Pdf})
        ColumnPictureBytes({chart}, type);
}
