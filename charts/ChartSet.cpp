#include "charts/ChartSet.h"

#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "chart_math/LevelCharts.h"
#include "charts/AnalysisCharts.h"
#include "charts/ChartNavigation.h"

TChartSet::TChartSet(QWidget* parent, TChartNavigator& navigator, TMarginLink& margins, TChartSetHooks hooks)
    : Parent(parent), Navigator(navigator), Margins(margins), Hooks(std::move(hooks))
{
}

TChartSet::~TChartSet()
{
    // Deleting a chart takes its lines with it; the navigator, the margin
    // link and a screen's read-out let it go by themselves.
    for (TChartPanel*& chart : DetailPanels)
        FreeChart(chart);
    FreeChart(ApproximationPanel);
    FreeChart(SignalPanel);
}

TChartPanel* TChartSet::MakeChart(const QString& title, TChartPlace place)
{
    TChartPanel* chart = MakeAnalysisChart(Parent, title, Margins);
    if (Hooks.Placed)
        Hooks.Placed(chart, place);
    return chart;
}

TChartLine* TChartSet::AddLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys)
{
    TChartLine* line = AddAnalysisLine(chart, std::move(values), keys, Navigator);
    if (Hooks.LineAdded)
        Hooks.LineAdded(chart, keys);
    return line;
}

void TChartSet::FreeLine(TChartLine*& line)
{
    if (line == nullptr)
        return;
    auto* chart = static_cast<TChartPanel*>(line->parentPlot());
    RemoveLine(std::exchange(line, nullptr));
    Navigator.Refit(chart);
}

void TChartSet::FreeChart(TChartPanel*& chart)
{
    delete std::exchange(chart, nullptr);
}

TChartKeys TChartSet::LevelKeys(std::int32_t level, TLevelComponent component) const
{
    return AnalysisChartKeys(Order, level, component, SignalLength, LevelsAligned);
}

void TChartSet::ShowSignal(const QString& title, TSharedVector signal)
{
    SignalLength = signal ? signal->size() : 0;
    SignalPanel = MakeChart(title, TChartPlace::SignalAlone);
    SignalLine = AddLine(SignalPanel, std::move(signal), LevelKeys(0, TLevelComponent::Approximation));
}

void TChartSet::ShowAnalysis(std::int32_t order, TSharedVector approximation, const std::vector<TSharedVector>& details)
{
    Order = order;
    if (SignalPanel != nullptr && Hooks.Placed) {
        // Drawn once, after the charts below it have come and the column
        // has settled, rather than at each size it passes through.
        SignalPanel->replot(QCustomPlot::rpQueuedReplot);
        Hooks.Placed(SignalPanel, TChartPlace::SignalOnTop);
    }
    const auto levels = static_cast<std::int32_t>(details.size());
    ApproximationPanel = MakeChart(ApproximationTitle(levels), TChartPlace::Approximation);
    DetailPanels.assign(details.size(), nullptr);
    DetailLines.assign(details.size(), nullptr);
    for (std::int32_t k = 1; k <= levels; ++k)
        DetailPanels[static_cast<std::size_t>(k - 1)] = MakeChart(DetailsTitle(k), TChartPlace::Details);
    ApproximationLine =
        AddLine(ApproximationPanel, std::move(approximation), LevelKeys(levels, TLevelComponent::Approximation));
    for (std::int32_t k = 1; k <= levels; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        DetailLines[index] = AddLine(DetailPanels[index], details[index], LevelKeys(k, TLevelComponent::Details));
    }
}

void TChartSet::RedrawLevelLines()
{
    const auto redraw = [this](TChartPanel* chart, TChartLine*& line, const TChartKeys& keys) {
        const TSharedVector values = line->Points().SharedValues();
        FreeLine(line);
        line = AddLine(chart, values, keys);
    };
    const auto levels = static_cast<std::int32_t>(DetailPanels.size());
    if (ApproximationPanel != nullptr)
        redraw(ApproximationPanel, ApproximationLine, LevelKeys(levels, TLevelComponent::Approximation));
    for (std::int32_t k = 1; k <= levels; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        redraw(DetailPanels[index], DetailLines[index], LevelKeys(k, TLevelComponent::Details));
    }
}

void TChartSet::SetAligned(bool aligned)
{
    LevelsAligned = aligned;
    RedrawLevelLines();
}

void TChartSet::ShowRebuilt(TSharedVector rebuilt)
{
    if (SignalPanel != nullptr)
        RebuiltLine = AddLine(SignalPanel, std::move(rebuilt), LevelKeys(0, TLevelComponent::Approximation));
}

void TChartSet::ClearRebuilt()
{
    FreeLine(RebuiltLine);
}

void TChartSet::ClearAnalysis()
{
    for (std::size_t k = 0; k < std::max(DetailPanels.size(), DetailLines.size()); ++k) {
        if (k < DetailLines.size())
            FreeLine(DetailLines[k]);
        if (k < DetailPanels.size())
            FreeChart(DetailPanels[k]);
    }
    DetailLines.clear();
    DetailPanels.clear();
    FreeLine(ApproximationLine);
    FreeChart(ApproximationPanel);
    FreeLine(RebuiltLine);
}

void TChartSet::ClearSignal()
{
    FreeLine(RebuiltLine);
    FreeLine(SignalLine);
    FreeChart(SignalPanel);
    SignalLength = 0;
}

std::vector<QCustomPlot*> TChartSet::TopToBottom() const
{
    std::vector<QCustomPlot*> charts;
    for (TChartPanel* chart : {SignalPanel, ApproximationPanel})
        if (chart != nullptr)
            charts.push_back(chart);
    for (auto chart = DetailPanels.rbegin(); chart != DetailPanels.rend(); ++chart)
        if (*chart != nullptr)
            charts.push_back(*chart);
    return charts;
}
