/*
 * Builds a column of plots for a signal and its wavelet analysis, and swaps the lines on them as
 * the view changes. Every chart comes from MakeChart and every line from AddLine, which tell the
 * hooks; FreeLine and FreeChart undo them and null the caller's pointer. The vectors, marks and
 * settings are kept apart from what is drawn, so RedrawLevelLines can draw the level lines again
 * on the same charts when alignment or view changes. Signal length, order, family and mode feed
 * LevelKeys, so they are set before a line is added. Lines go before their chart, because freeing
 * one refits the chart it sat on.
 */
#include "charts/ChartSet.h"

#include <QWidget>

#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "chart_math/ChartTexts.h"
#include "chart_math/LevelCharts.h"
#include "charts/AnalysisCharts.h"
#include "charts/ChartAxes.h"
#include "charts/ChartNavigation.h"
#include "charts/ThresholdLines.h"
#include "common/MemoryHeadroom.h"

namespace {

// Pixels: wide enough to show over a dense signal drawn one pixel wide.
constexpr int kRebuiltLineWidth = 2;

// The charts' palette gives the latest rebuilt line its green; the older
// versions' colours keep clear of it and of the signal's red.
const QColor kVersionColours[] = {
    QColor(0, 0, 255),    // blue
    QColor(230, 130, 0),  // orange
    QColor(140, 0, 170),  // purple
    QColor(0, 150, 200),  // sky blue
    QColor(140, 90, 40),  // brown
    QColor(220, 0, 170),  // magenta
    QColor(90, 90, 90),   // grey
    QColor(190, 160, 0),  // dark gold
};

}  // namespace

// The slot wraps at the palette's 8 entries: slot 0 is blue, slot 7 dark gold and slot 8 blue
// again.
QColor RebuiltVersionColour(std::size_t slot)
{
    return kVersionColours[slot % std::size(kVersionColours)];
}

// A latest line ignores its ColourSlot. ShowRebuiltLines leaves that line the colour its chart
// gave it and does not ask here, so this green has to stay equal to the chart palette's second
// colour.
QColor RebuiltLineColour(const TRebuiltLine& line)
{
    return line.Latest ? QColor(0, 128, 0) : RebuiltVersionColour(line.ColourSlot);
}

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
    FreeChart(ResidualPanel);
    FreeChart(SignalPanel);
}

// The hook runs before the caller has stored the returned pointer, so TopToBottom called from
// inside it does not list the new chart yet.
TChartPanel* TChartSet::MakeChart(const QString& title, TChartPlace place)
{
    TChartPanel* chart = MakeAnalysisChart(Parent, title, Margins);
    if (Hooks.Placed)
        Hooks.Placed(chart, place);
    return chart;
}

// The line gets the rate held now; a later change reaches the charts through SetSampleRate. The
// chart owns the line, so the returned pointer must be dropped before or together with the chart.
TChartLine* TChartSet::AddLine(TChartPanel* chart, TSharedVector values, const TChartKeys& keys)
{
    TChartLine* line = AddAnalysisLine(chart, std::move(values), keys, Navigator, Rate);
    if (Hooks.LineAdded)
        Hooks.LineAdded(chart, keys);
    return line;
}

void TChartSet::FreeLine(TChartLine*& line)
{
    if (line == nullptr)
        return;
    // The chart is read from the line first, since the line cannot be asked once it is removed.
    // The cast relies on lines being added to TChartPanel charts only, as AddLine does.
    auto* chart = static_cast<TChartPanel*>(line->parentPlot());
    RemoveLine(std::exchange(line, nullptr));
    Navigator.Refit(chart);
}

void TChartSet::FreeChart(TChartPanel*& chart)
{
    // The pointer is nulled before the delete runs, and a null chart is a no-op. Pointers to the
    // chart's lines and marks are not touched here: the caller must free or forget them.
    delete std::exchange(chart, nullptr);
}

// Level 0 with the approximation component stands for the signal itself; the signal, residual,
// rebuilt and kept lines all use it.
TChartKeys TChartSet::LevelKeys(std::int32_t level, TLevelComponent component) const
{
    return AnalysisChartKeys(Family, Order, level, component, SignalLength, LevelsAligned, Mode);
}

TChartKeys TChartSet::ShownLevelKeys(std::int32_t level, TLevelComponent component) const
{
    // A component has one value per signal sample, so while components show, level and component
    // are ignored and each level chart is keyed like the signal.
    return ShowsComponents() ? LevelKeys(0, TLevelComponent::Approximation) : LevelKeys(level, component);
}

void TChartSet::EnsureMemoryFor(std::size_t charts, int height) const
{
    EnsureChartMemory(charts, QSize(Parent->width(), std::max(height, kChartPanelHeight)), Parent->devicePixelRatioF());
}

void TChartSet::ShowSignal(const QString& title, TSharedVector signal)
{
    // Filling the column, as high as it is.
    EnsureMemoryFor(1, Parent->height());
    // The length is taken before the vector is moved into the line, and set before LevelKeys reads
    // it. A null signal counts as length 0.
    SignalLength = signal ? signal->size() : 0;
    SignalPanel = MakeChart(title, TChartPlace::SignalAlone);
    SignalLine = AddLine(SignalPanel, std::move(signal), LevelKeys(0, TLevelComponent::Approximation));
}

// The memory check comes first, for one chart per detail level plus the approximation: 3 levels
// ask for 4 charts. The settings are stored next because the keys depend on them, then the charts
// are made, and the lines come last.
void TChartSet::ShowAnalysis(std::int32_t order, TSharedVector approximation, const std::vector<TSharedVector>& details,
                             TWaveletFamily family, TBoundaryMode mode)
{
    EnsureMemoryFor(details.size() + 1, kChartPanelHeight);
    Order = order;
    Family = family;
    Mode = mode;
    CoefficientApproximation = std::move(approximation);
    CoefficientDetails = details;
    if (SignalPanel != nullptr && Hooks.Placed) {
        // Drawn once, after the charts below it have come and the column
        // has settled, rather than at each size it passes through.
        SignalPanel->replot(QCustomPlot::rpQueuedReplot);
        Hooks.Placed(SignalPanel, TChartPlace::SignalOnTop);
    }
    const auto levels = static_cast<std::int32_t>(details.size());
    // DrawsComponents cannot answer here, as it compares with DetailPanels, which is not filled
    // for this analysis yet; the size of the incoming details is used instead.
    const bool components = ShowsComponents() && ComponentDetails.size() == details.size();
    ApproximationPanel = MakeChart(components ? ApproximationComponentTitle(levels) : ApproximationTitle(levels),
                                   TChartPlace::Approximation);
    // The slots start out null so that, if making a later chart throws, the destructor finds
    // either a chart or null in each one.
    DetailPanels.assign(details.size(), nullptr);
    DetailLines.assign(details.size(), nullptr);
    KeptLines.assign(details.size(), nullptr);
    // Levels are made in rising order because each new detail chart is placed above the ones
    // before it; this leaves level 1 lowest.
    for (std::int32_t k = 1; k <= levels; ++k)
        DetailPanels[static_cast<std::size_t>(k - 1)] =
            MakeChart(components ? DetailsComponentTitle(k) : DetailsTitle(k), TChartPlace::Details);
    ApproximationLine = AddLine(ApproximationPanel, components ? ComponentApproximation : CoefficientApproximation,
                                ShownLevelKeys(levels, TLevelComponent::Approximation));
    for (std::int32_t k = 1; k <= levels; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        DetailLines[index] = AddLine(DetailPanels[index], components ? ComponentDetails[index] : details[index],
                                     ShownLevelKeys(k, TLevelComponent::Details));
    }
    DrawKeptLines();
}

bool TChartSet::DrawsComponents() const
{
    // ShowsComponents only says that components were given. They are drawn only if there is also
    // one per detail chart, which keeps the indexing of ComponentDetails in range.
    return ShowsComponents() && ComponentDetails.size() == DetailPanels.size();
}

void TChartSet::RedrawLevelLines()
{
    // Kept lines go first: DrawKeptLines skips a slot that still holds one, so an old kept line
    // would end up underneath the new whole line.
    RemoveKeptLines();
    const bool components = DrawsComponents();
    const auto redraw = [this](TChartPanel* chart, TChartLine*& line, TSharedVector values, const TChartKeys& keys) {
        FreeLine(line);
        line = AddLine(chart, std::move(values), keys);
    };
    const auto levels = static_cast<std::int32_t>(DetailPanels.size());
    if (ApproximationPanel != nullptr) {
        SetChartTitle(ApproximationPanel,
                      components ? ApproximationComponentTitle(levels) : ApproximationTitle(levels));
        redraw(ApproximationPanel, ApproximationLine, components ? ComponentApproximation : CoefficientApproximation,
               ShownLevelKeys(levels, TLevelComponent::Approximation));
    }
    for (std::int32_t k = 1; k <= levels; ++k) {
        const auto index = static_cast<std::size_t>(k - 1);
        SetChartTitle(DetailPanels[index], components ? DetailsComponentTitle(k) : DetailsTitle(k));
        redraw(DetailPanels[index], DetailLines[index],
               components ? ComponentDetails[index] : CoefficientDetails[index],
               ShownLevelKeys(k, TLevelComponent::Details));
    }
    DrawKeptLines();
    // Marks depend on the view: threshold lines belong to coefficients only, so a switch to
    // components has to take them away and a switch back has to restore them.
    DrawMarks();
}

void TChartSet::ShowKeptComponents(std::vector<TSharedVector> details)
{
    RemoveKeptLines();
    // The parts are stored even when they cannot be drawn now; a later redraw that shows
    // components picks them up. An empty vector leaves nothing to draw.
    KeptDetails = std::move(details);
    DrawKeptLines();
}

void TChartSet::RemoveKeptLines()
{
    for (std::size_t index = 0; index < KeptLines.size(); ++index) {
        if (KeptLines[index] == nullptr)
            continue;
        FreeLine(KeptLines[index]);
        // With its kept part gone, the whole component returns from the pale background look to
        // its normal one.
        if (index < DetailLines.size() && DetailLines[index] != nullptr)
            DetailLines[index]->SetBackground(false);
    }
}

void TChartSet::DrawKeptLines()
{
    // Kept parts make sense only over whole components, and there must be one for each detail
    // chart; otherwise nothing is drawn.
    if (!DrawsComponents() || KeptDetails.size() != DetailPanels.size())
        return;
    KeptLines.resize(DetailPanels.size(), nullptr);
    for (std::size_t index = 0; index < DetailPanels.size(); ++index) {
        TChartLine* whole = DetailLines[index];
        // Skipping filled slots means a repeated call adds no second line.
        if (whole == nullptr || KeptLines[index] != nullptr)
            continue;
        // Drawn after the whole component, so on top of it, in its colour.
        TChartLine* kept =
            AddLine(DetailPanels[index], KeptDetails[index], LevelKeys(0, TLevelComponent::Approximation));
        // The pen is copied while the whole line is still in its normal state, before it is turned
        // into the background.
        kept->setPen(whole->pen());
        whole->SetBackground(true);
        KeptLines[index] = kept;
    }
}

void TChartSet::SetAligned(bool aligned)
{
    LevelsAligned = aligned;
    RedrawLevelLines();
}

void TChartSet::ShowComponents(TSharedVector approximation, std::vector<TSharedVector> details)
{
    ComponentApproximation = std::move(approximation);
    ComponentDetails = std::move(details);
    // The approximation chart exists whenever an analysis is on screen, so it serves as the test.
    // Without one, the components wait for ShowAnalysis.
    if (ApproximationPanel != nullptr)
        RedrawLevelLines();
}

void TChartSet::ShowCoefficients()
{
    // Returning early spares a full redraw when coefficients already show.
    if (!ShowsComponents())
        return;
    ComponentApproximation.reset();
    ComponentDetails.clear();
    if (ApproximationPanel != nullptr)
        RedrawLevelLines();
}

// Only the axes are set again; the lines and their points stay. Each chart must get the same keys
// its line was added with, hence ShownLevelKeys for the level charts and the signal's keys for the
// other two.
void TChartSet::SetSampleRate(double sampleRate)
{
    Rate = sampleRate;
    const auto apply = [this](TChartPanel* chart, const TChartKeys& keys) {
        if (chart == nullptr)
            return;
        KeysOnAxis(chart, keys, Rate);
        chart->replot(QCustomPlot::rpQueuedReplot);
    };
    const TChartKeys signalKeys = LevelKeys(0, TLevelComponent::Approximation);
    apply(SignalPanel, signalKeys);
    apply(ResidualPanel, signalKeys);
    const auto levels = static_cast<std::int32_t>(DetailPanels.size());
    apply(ApproximationPanel, ShownLevelKeys(levels, TLevelComponent::Approximation));
    for (std::int32_t k = 1; k <= levels; ++k)
        apply(DetailPanels[static_cast<std::size_t>(k - 1)], ShownLevelKeys(k, TLevelComponent::Details));
}

void TChartSet::ShowResidual(TSharedVector residual)
{
    // The old residual goes even when there is no signal chart to put a new one under.
    ClearResidual();
    if (SignalPanel == nullptr)
        return;
    EnsureMemoryFor(1, kChartPanelHeight);
    // The text is worked out before the vector is moved into the line. A null residual gives no
    // text.
    const std::string overflow = residual ? ResidualOverflowText(*residual) : std::string();
    ResidualPanel = MakeChart("Residual", TChartPlace::Residual);
    ResidualLine = AddLine(ResidualPanel, std::move(residual), LevelKeys(0, TLevelComponent::Approximation));
    if (!overflow.empty()) {
        // At the top, over the line's gaps rather than its middle; it goes
        // with its chart.
        auto* text = new QCPItemText(ResidualPanel);
        text->setClipToAxisRect(true);
        // Positions are fractions of the plot area, with (0, 0) at its top left, so (0.5, 0) is
        // the middle of the top edge and stays there when the chart is zoomed or resized.
        text->position->setType(QCPItemPosition::ptAxisRectRatio);
        text->position->setCoords(0.5, 0);
        text->setPositionAlignment(Qt::AlignTop | Qt::AlignHCenter);
        text->setPadding(QMargins(3, 1, 3, 1));
        text->setBrush(QColor(255, 255, 255, 210));
        text->setText(QString::fromStdString(overflow));
        text->setColor(Qt::darkRed);
        ResidualPanel->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TChartSet::ClearResidual()
{
    // The line must go first, because FreeLine refits the chart it was on.
    FreeLine(ResidualLine);
    FreeChart(ResidualPanel);
}

void TChartSet::ShowMarks(std::vector<TLevelMark> marks)
{
    // The marks are kept as data so that RedrawLevelLines can draw them again after a change of
    // view.
    Marks = std::move(marks);
    DrawMarks();
}

// This asks each item and line for its chart, so it may run only while those charts are alive.
// ClearAnalysis, which deletes the charts, clears the lists instead.
void TChartSet::RemoveMarks()
{
    for (QCPAbstractItem* item : MarkItems)
        item->parentPlot()->removeItem(item);
    MarkItems.clear();
    // The lines held the value axis open: it fits what remains.
    for (QCPAbstractPlottable* lines : MarkLines) {
        // The chart is fetched before removePlottable, which deletes the line.
        auto* chart = static_cast<TChartPanel*>(lines->parentPlot());
        chart->removePlottable(lines);
        FitChartToLines(chart);
        Navigator.Refit(chart);
    }
    MarkLines.clear();
}

void TChartSet::DrawMarks()
{
    RemoveMarks();
    if (!Marks.empty() && !DetailPanels.empty())
        EnsureHeadroom(kChartPartMemory);
    // Marks and charts may differ in number; the surplus of either is left alone. Index 0 is level
    // 1.
    for (std::size_t index = 0; index < std::min(Marks.size(), DetailPanels.size()); ++index) {
        TChartPanel* chart = DetailPanels[index];
        const TLevelMark& mark = Marks[index];
        const auto level = static_cast<std::int32_t>(index + 1);
        if (mark.Zeroed) {
            auto* text = new QCPItemText(chart);
            text->setClipToAxisRect(true);
            text->position->setType(QCPItemPosition::ptAxisRectRatio);
            text->position->setCoords(0.5, 0.5);
            text->setPositionAlignment(Qt::AlignCenter);
            text->setText("level set to zero");
            text->setColor(Qt::darkGray);
            MarkItems.push_back(text);
        } else if (!DrawsComponents() && std::isfinite(mark.Threshold) && mark.Threshold >= 0) {
            // +-t as the chart draws the coefficients: scaled by the level,
            // the product rounded once, as each coefficient's.
            const TThresholdLabels labels = ThresholdLabels(mark.Threshold, level);
            // The line stands at the scaled threshold while the label is made from the unscaled
            // one: with a level scale of 0.5, a threshold of 3 would be drawn at +-1.5. The
            // plottable registers with the plot of its axes, which then owns it.
            MarkLines.push_back(new TThresholdLines(chart->xAxis, chart->yAxis, mark.Threshold * LevelScale(level),
                                                    QString::fromStdString(labels.Upper),
                                                    QString::fromStdString(labels.Lower)));
            FitChartToLines(chart);
            Navigator.Refit(chart);
        }
        chart->replot(QCustomPlot::rpQueuedReplot);
    }
}

void TChartSet::ShowRebuilt(TSharedVector rebuilt)
{
    // The single line is both latest and selected, so it keeps the chart's own colour and
    // SelectedRebuilt returns its values; slot 0 goes unused.
    ShowRebuiltLines({TRebuiltLine{std::move(rebuilt), true, 0, true}});
}

void TChartSet::ShowRebuiltLines(const std::vector<TRebuiltLine>& lines)
{
    FreeRebuiltLines();
    if (SignalPanel == nullptr)
        return;
    // Later lines are drawn on top, so the latest is moved to the end: given A (latest), B, C, the
    // order is B, C, A. The pointers refer into the caller's vector and last only for this call.
    std::vector<const TRebuiltLine*> order;
    for (const TRebuiltLine& line : lines)
        if (!line.Latest)
            order.push_back(&line);
    for (const TRebuiltLine& line : lines)
        if (line.Latest)
            order.push_back(&line);
    try {
        // Reserving up front means push_back cannot throw after a line is drawn, so no line is
        // left on the chart without being in the list that FreeRebuiltLines clears.
        RebuiltLines.reserve(order.size());
        for (const TRebuiltLine* line : order) {
            // Added after the signal's line, so drawn after it: on top. The
            // latest takes the chart's next colour, as the one line always has.
            TChartLine* drawn = AddLine(SignalPanel, line->Values, LevelKeys(0, TLevelComponent::Approximation));
            RebuiltLines.push_back(drawn);
            QPen pen = drawn->pen();
            pen.setWidth(kRebuiltLineWidth);
            if (!line->Latest)
                pen.setColor(RebuiltVersionColour(line->ColourSlot));
            drawn->setPen(pen);
            // If several lines are marked as selected, the one drawn last wins.
            if (line->Selected)
                SelectedLine = drawn;
        }
    } catch (...) {
        FreeRebuiltLines();
        throw;
    }
}

void TChartSet::FreeRebuiltLines()
{
    // SelectedLine points at one of the lines about to be freed, so it is dropped first.
    SelectedLine = nullptr;
    for (TChartLine*& line : RebuiltLines)
        FreeLine(line);
    RebuiltLines.clear();
}

TSharedVector TChartSet::SelectedRebuilt() const
{
    // The values come from the drawn line itself, as a shared handle, so the caller can hold them
    // after the line is gone.
    return SelectedLine != nullptr ? SelectedLine->Points().SharedValues() : TSharedVector();
}

void TChartSet::ClearRebuilt()
{
    FreeRebuiltLines();
    ClearResidual();
    // Passing empty lists both removes what is drawn and forgets the stored data, so a later
    // redraw does not bring it back.
    ShowMarks({});
    ShowKeptComponents({});
}

void TChartSet::ClearAnalysis()
{
    // The lists can differ in length, for instance when KeptLines was never filled, so each is
    // checked by itself. Within a level the lines go before the chart.
    for (std::size_t k = 0; k < std::max(DetailPanels.size(), DetailLines.size()); ++k) {
        if (k < KeptLines.size())
            FreeLine(KeptLines[k]);
        if (k < DetailLines.size())
            FreeLine(DetailLines[k]);
        if (k < DetailPanels.size())
            FreeChart(DetailPanels[k]);
    }
    // The marks went with their charts.
    MarkItems.clear();
    // These pointers now refer to deleted objects; they are only forgotten, since RemoveMarks
    // would call into them.
    MarkLines.clear();
    Marks.clear();
    KeptDetails.clear();
    KeptLines.clear();
    DetailLines.clear();
    DetailPanels.clear();
    FreeLine(ApproximationLine);
    FreeChart(ApproximationPanel);
    FreeRebuiltLines();
    ClearResidual();
    CoefficientApproximation.reset();
    CoefficientDetails.clear();
    // Without this vector ShowsComponents is false, so the next analysis starts with coefficients
    // unless ShowComponents is called again. Alignment and sample rate stay as they are.
    ComponentApproximation.reset();
    ComponentDetails.clear();
}

void TChartSet::ClearSignal()
{
    // Rebuilt lines lie on the signal chart, so they must be freed while it still exists.
    FreeRebuiltLines();
    ClearResidual();
    FreeLine(SignalLine);
    FreeChart(SignalPanel);
    SignalLength = 0;
}

std::vector<QCustomPlot*> TChartSet::TopToBottom() const
{
    std::vector<QCustomPlot*> charts;
    for (TChartPanel* chart : {SignalPanel, ResidualPanel, ApproximationPanel})
        if (chart != nullptr)
            charts.push_back(chart);
    // Details are stored level 1 first, so walking backwards gives the column's order: with 3
    // levels it adds 3, 2, 1.
    for (auto chart = DetailPanels.rbegin(); chart != DetailPanels.rend(); ++chart)
        if (*chart != nullptr)
            charts.push_back(*chart);
    return charts;
}
