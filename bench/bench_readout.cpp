// The read-out cursor over the real main window: 10^7 samples analyzed at
// order 10, level 9 (the signal, the approximation and nine detail charts),
// the window shown at 1280x1024 on the offscreen platform.
//
// One move is what the pointer sends as it crosses a chart: a mouse move
// event to a detail chart, then the event loop until the window has painted
// it. That covers the cursor on all eleven charts, the label on the chart
// under the pointer, and the paints of the charts on screen. The moves sweep
// the plot area a few pixels at a time, both ways, with the level charts as
// they are and aligned in time.
//
// `full_replots` counts the charts' full redraws during the moves: it must
// stay 0, since only the cursor layer is to be redrawn. Besides the mean, the
// first move (the label is made then), the 99th percentile and the longest.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSignals.h"
#include "ui/SpinEdit.h"
#include "ui/unMain.h"

namespace {

constexpr std::size_t kSamples = 10'000'000;

struct TAnalyzedWindow {
    std::unique_ptr<TfmMain> Window;
    std::vector<QCustomPlot*> Charts;
    std::string Error;
};

// The window with the analysis shown and drawn, made once per mode.
TAnalyzedWindow& AnalyzedWindow(bool aligned)
{
    static TAnalyzedWindow windows[2];
    TAnalyzedWindow& made = windows[aligned ? 1 : 0];
    if (made.Window)
        return made;
    const std::string input = InputFile(kSamples);
    TUserDialogs dialogs;
    dialogs.AskOpenFileName = [input](QWidget*) { return std::optional<std::string>(input); };
    dialogs.AskSaveFileName = [](QWidget*, const std::string&) { return std::optional<std::string>(); };
    dialogs.ShowFailure = [&made](QWidget*, const QString&, const QString& text, const QString&) {
        made.Error = text.toStdString();
    };
    made.Window = std::make_unique<TfmMain>(dialogs);
    made.Window->resize(1280, 1024);
    made.Window->show();
    auto* align = made.Window->findChild<QAction*>("mniAlignLevels");
    if (align->isChecked() != aligned)
        align->trigger();
    made.Window->findChild<QAction*>("mniLoad")->trigger();
    made.Window->findChild<TSpinEdit*>("OrderEdit")->SetValue(10);
    made.Window->findChild<TSpinEdit*>("LevelEdit")->SetValue(9);
    made.Window->findChild<QPushButton*>("Analyze")->click();
    for (QCustomPlot* chart : made.Window->findChildren<QCustomPlot*>())
        made.Charts.push_back(chart);
    // Everything drawn once, as it is long before a user moves the pointer.
    for (QCustomPlot* chart : made.Charts)
        chart->replot();
    QCoreApplication::processEvents();
    return made;
}

void BM_ReadoutMove(benchmark::State& state)
{
    const bool aligned = state.range(0) != 0;
    TAnalyzedWindow& analyzed = AnalyzedWindow(aligned);
    if (!analyzed.Error.empty() || analyzed.Charts.size() != 11) {
        state.SkipWithError(analyzed.Error.empty() ? "the analysis did not show eleven charts"
                                                   : analyzed.Error.c_str());
        return;
    }
    // A detail chart on screen: the second from the top after the signal and
    // the approximation is the deepest level's.
    std::vector<QCustomPlot*> byTop = analyzed.Charts;
    std::sort(byTop.begin(), byTop.end(), [](QCustomPlot* a, QCustomPlot* b) { return a->y() < b->y(); });
    QCustomPlot* pointed = byTop[2];
    const QRect area = pointed->axisRect()->rect();

    int fullReplots = 0;
    std::vector<QMetaObject::Connection> counting;
    for (QCustomPlot* chart : analyzed.Charts)
        counting.push_back(QObject::connect(chart, &QCustomPlot::beforeReplot, [&fullReplots] { ++fullReplots; }));

    int x = area.left();
    int step = 3;
    std::vector<double> moves;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QPointF at(x, area.center().y());
        QMouseEvent move(QEvent::MouseMove, at, pointed->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(pointed, &move);
        QCoreApplication::processEvents();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(seconds);
        moves.push_back(seconds);
        if (x + step > area.right() || x + step < area.left())
            step = -step;
        x += step;
    }
    for (const auto& connection : counting)
        QObject::disconnect(connection);
    state.counters["full_replots"] = fullReplots;
    if (moves.empty())
        return;
    state.counters["first_ms"] = moves.front() * 1000.0;
    std::sort(moves.begin(), moves.end());
    state.counters["p99_ms"] = moves[moves.size() * 99 / 100] * 1000.0;
    state.counters["longest_ms"] = moves.back() * 1000.0;
}

BENCHMARK(BM_ReadoutMove)
    ->ArgName("aligned")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The alignment choice is a remembered setting: keep the user's own apart.
    qputenv("XDG_CONFIG_HOME", "/tmp/wavelet_bench_config");
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
