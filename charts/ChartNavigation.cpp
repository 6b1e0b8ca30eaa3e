#include "charts/ChartNavigation.h"

#include <QKeyEvent>

#include <algorithm>
#include <cmath>

#include "charts/ChartPanels.h"

namespace {

void FitValueAxisToView(QCustomPlot* chart)
{
    // Only points inside the key range count; with no point in view the value
    // axis stays where it was. Every plottable counts, a chart's threshold
    // lines too.
    for (int i = 0; i < chart->plottableCount(); ++i)
        chart->plottable(i)->rescaleValueAxis(i > 0, true);
}

}  // namespace

TChartNavigator::TChartNavigator(QObject* parent) : QObject(parent) {}

TChartNavigator::TMember* TChartNavigator::Find(const TChartPanel* chart)
{
    const auto found =
        std::find_if(Members.begin(), Members.end(), [chart](const TMember& m) { return m.Chart == chart; });
    return found != Members.end() ? &*found : nullptr;
}

void TChartNavigator::Join(TChartPanel* chart, const TChartKeys& keys)
{
    TMember* member = Find(chart);
    if (member != nullptr) {
        member->Keys = keys;
    } else {
        Members.push_back({chart, keys});
        member = &Members.back();
        connect(chart, &TChartPanel::ViewMovedByUser, this, &TChartNavigator::UserMoved);
        connect(chart, &TChartPanel::FullViewRequested, this, &TChartNavigator::ShowAll);
        // Compare the pointer only: the chart is half destroyed by then.
        connect(chart, &QObject::destroyed, this, &TChartNavigator::Leave);
    }
    // A level past the signal's ends widens every chart's full view, not
    // only its own.
    if (!View && !keys.Placement().Wraps()) {
        for (const TMember& m : Members)
            Show(m);
        return;
    }
    Show(*member);
}

void TChartNavigator::Refit(TChartPanel* chart)
{
    if (const TMember* member = Find(chart))
        Show(*member);
}

void TChartNavigator::Leave(QObject* chart)
{
    const bool overhung = Overhangs();
    std::erase_if(Members, [chart](const TMember& m) { return static_cast<QObject*>(m.Chart) == chart; });
    if (Members.empty())
        View.reset();
    // The last level past the signal's ends gone, the full view is the
    // signal's own again.
    if (overhung && !Overhangs() && !View)
        for (const TMember& m : Members)
            Show(m);
}

void TChartNavigator::Show(const TMember& member) const
{
    QCustomPlot* chart = member.Chart;
    // Drawn at signal positions, a level's points begin and end a little
    // inside the signal: in the full view the whole signal's extent keeps its
    // time axis under the signal's.
    const bool atPositions = member.Keys.KeysArePositions() && member.Keys.Placement().Level() != 0;
    const std::optional<QCPRange> extent = !View && (atPositions || Overhangs()) ? SignalExtent() : std::nullopt;
    if (View) {
        chart->xAxis->setRange(member.Keys.KeyAt(View->lower), member.Keys.KeyAt(View->upper));
        FitValueAxisToView(chart);
    } else if (extent) {
        chart->xAxis->setRange(member.Keys.KeyAt(extent->lower), member.Keys.KeyAt(extent->upper));
        FitValueAxisToView(chart);
    } else {
        chart->rescaleAxes();
    }
    chart->replot(QCustomPlot::rpQueuedReplot);
}

std::optional<QCPRange> TChartNavigator::SignalExtent() const
{
    const bool haveSignalCharts =
        std::any_of(Members.begin(), Members.end(), [](const TMember& m) { return m.Keys.Placement().Level() == 0; });
    std::optional<QCPRange> extent;
    for (const TMember& member : Members) {
        if (haveSignalCharts && member.Keys.Placement().Level() != 0 && member.Keys.Placement().Wraps())
            continue;
        for (int i = 0; i < member.Chart->graphCount(); ++i) {
            bool found = false;
            const QCPRange keys = member.Chart->graph(i)->getKeyRange(found);
            if (!found)
                continue;
            const QCPRange scaled(member.Keys.PositionAt(keys.lower), member.Keys.PositionAt(keys.upper));
            if (extent)
                extent->expand(scaled);
            else
                extent = scaled;
        }
    }
    return extent;
}

bool TChartNavigator::Overhangs() const
{
    return std::any_of(Members.begin(), Members.end(), [](const TMember& m) { return !m.Keys.Placement().Wraps(); });
}

void TChartNavigator::UserMoved(TChartPanel* chart)
{
    const TMember* member = Find(chart);
    if (member == nullptr)
        return;
    const QCPRange keys = chart->xAxis->range();
    ShowSignalRange(QCPRange(member->Keys.PositionAt(keys.lower), member->Keys.PositionAt(keys.upper)));
}

void TChartNavigator::ShowSignalRange(const QCPRange& range)
{
    const std::optional<QCPRange> extent = SignalExtent();
    if (!extent || range.size() >= extent->size()) {
        ShowAll();
        return;
    }
    // Panning stops at the ends of the signal, keeping the width of the view.
    const double shift = range.lower < extent->lower   ? extent->lower - range.lower
                         : range.upper > extent->upper ? extent->upper - range.upper
                                                       : 0.0;
    View = QCPRange(range.lower + shift, range.upper + shift);
    for (const TMember& member : Members)
        Show(member);
}

void TChartNavigator::ShowAll()
{
    View.reset();
    for (const TMember& member : Members)
        Show(member);
}

void TChartNavigator::Zoom(double factor, std::optional<double> centre)
{
    const std::optional<QCPRange> extent = SignalExtent();
    if (!extent)
        return;
    const QCPRange view = View.value_or(*extent);
    const double middle = centre.value_or(view.center());
    ShowSignalRange(QCPRange(middle + (view.lower - middle) * factor, middle + (view.upper - middle) * factor));
}

void TChartNavigator::Pan(double fraction)
{
    if (!View)
        return;
    const double shift = View->size() * fraction;
    ShowSignalRange(QCPRange(View->lower + shift, View->upper + shift));
}

TChartNavigationKeys::TChartNavigationKeys(QWidget* target, TChartNavigator& navigator, TCentre centre)
    : QObject(target), Navigator(navigator), Centre(std::move(centre))
{
    target->installEventFilter(this);
}

bool TChartNavigationKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    // Shift makes the + of most layouts; the keypad's keys count as the others.
    if (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))
        return QObject::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        Navigator.Zoom(TChartPanel::kZoomStep, Centre());
        break;
    case Qt::Key_Minus:
        Navigator.Zoom(1 / TChartPanel::kZoomStep, Centre());
        break;
    case Qt::Key_Left:
        Navigator.Pan(-kPanStep);
        break;
    case Qt::Key_Right:
        Navigator.Pan(kPanStep);
        break;
    case Qt::Key_Home:
        Navigator.ShowAll();
        break;
    default:
        return QObject::eventFilter(watched, event);
    }
    emit Moved();
    return true;
}
