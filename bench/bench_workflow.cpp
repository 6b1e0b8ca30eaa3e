// The whole window workflow against the bare work it wraps, on 10^6 and 10^7
// samples (and 10^8 with --include_1e8), in one process and on the same file.
//
// The window part drives the real main window, shown at 1024x768 on the
// offscreen platform, as a user would: File > Load... and File > Save... are
// triggered with the dialog seam answering the file names, order 10 and level
// 9 are set in the spin controls before Analyze, and the buttons are clicked.
// A step is timed from the trigger until every chart the step touched (a new
// chart, or one whose lines or size changed) has replotted since the step
// began and, where any of it is on screen, painted after that replot: the
// charts only mark themselves for a queued replot while the handler runs, so
// the handler's return alone would leave most of the drawing out.
//
// After Save, the charts are moved as a user moves them, starting from the
// whole signal in view: a wheel turn out (which keeps the whole signal in
// view), a wheel turn in, a drag and a double click back to the whole signal.
// Each gesture redraws every chart; `redraw_max_ms` is the longest single
// chart's replot (QCustomPlot's own replot time) over all gestures.
//
// The bare part is what the window cannot do without: ReadSignalFile with a
// sink that does nothing, Decompose, ReconstructApproximation, and
// WriteSignalFile of the rebuilt signal, each timed on its own to compare
// with Load, Analyze, Synthesize and Save. Its file must equal the window's saved
// file byte for byte, which also proves that the window did the whole work.
//
// Each size starts with an untimed pass of both parts: the first touch of
// fresh memory costs more here than the work done with it, and the sample
// allocator keeps the blocks a step frees for the next step that asks for the
// same sizes, so the window's first pass would otherwise pay for pages that
// the bare work, run after it, finds kept. The timed passes that follow find
// both in the same state. What the first pass's window steps took, with their
// page faults and system time, is reported as `first_<step>_s`,
// `first_<step>_minor_faults` and `first_<step>_sys_s`.
//
// Counters are means over the timed iterations, in seconds; `ratio` is window/bare,
// and `drawing_s` is the part of the window's time spent after the handlers
// had returned, waiting for the queued replots and paints.
// `peak_rss_mib` is the process's peak resident memory so far, so a size's own
// figure needs a process of its own (bench/workflow_report.py runs one per size).
// What fresh memory costs each step shows in `<step>_minor_faults`,
// `<step>_major_faults` and `<step>_sys_s` (getrusage of the whole process around
// the step, means per iteration), for the window's steps (load, analyze,
// synthesize, save) and the bare ones (read, decompose, reconstruct, write).
// The input file /tmp/wavelet_workflow_<n>.txt is made once and kept; the
// saved files are removed at the end.
//
// BM_LineDrawing times one chart line's polyline on its own, BM_Denoise
// denoising's bare work with one shift and with all, BM_DenoiseRule each
// threshold rule over all shifts, BM_OwnShrinkage the rules of their own
// shrinkage (whole and on one level), BM_ComponentsViews the decimated
// components against the undecimated ones (see there).

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcustomplot.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchSignals.h"
#include "chart_math/LevelGeometry.h"
#include "charts/ChartPanels.h"
#include "signal_io/TextFiles.h"
#include "ui/SpinEdit.h"
#include "ui/unMain.h"
#include "wavelet/WavUtils.h"
#include "workflow/Components.h"
#include "workflow/Denoising.h"
#include "workflow/Shrinkage.h"

namespace {

constexpr std::int32_t kOrder = 10;
constexpr std::int32_t kLevel = 9;
constexpr std::chrono::seconds kStepTimeout{120};

using TClock = std::chrono::steady_clock;

double SecondsSince(TClock::time_point start)
{
    return std::chrono::duration<double>(TClock::now() - start).count();
}

bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream first(a, std::ios::binary);
    std::ifstream second(b, std::ios::binary);
    if (!first || !second || FileSize(a) != FileSize(b))
        return false;
    std::vector<char> blockA(1 << 20), blockB(1 << 20);
    while (first && second) {
        first.read(blockA.data(), static_cast<std::streamsize>(blockA.size()));
        second.read(blockB.data(), static_cast<std::streamsize>(blockB.size()));
        if (first.gcount() != second.gcount() ||
            !std::equal(blockA.begin(), blockA.begin() + first.gcount(), blockB.begin()))
            return false;
    }
    return first.eof() && second.eof();
}

rusage ProcessUsage()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage;
}

long PeakResidentKiB()
{
    return ProcessUsage().ru_maxrss;
}

// The kernel's share of a step: page faults (a minor one maps a fresh or cached
// page, a major one waits for the disk) and system CPU seconds of every thread.
struct TKernelCost {
    double MinorFaults = 0, MajorFaults = 0, System = 0;
    void Add(const TKernelCost& other)
    {
        MinorFaults += other.MinorFaults;
        MajorFaults += other.MajorFaults;
        System += other.System;
    }
};

TKernelCost KernelCostSince(const rusage& start)
{
    const rusage now = ProcessUsage();
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return {static_cast<double>(now.ru_minflt - start.ru_minflt), static_cast<double>(now.ru_majflt - start.ru_majflt),
            seconds(now.ru_stime) - seconds(start.ru_stime)};
}

// Watches the charts of one window across a step: which ones replotted since
// the step began, and which painted after their latest replot.
class TDrawWatch : public QObject {
public:
    explicit TDrawWatch(QWidget* window) : Window(window) { qApp->installEventFilter(this); }
    ~TDrawWatch() override { qApp->removeEventFilter(this); }

    // Call just before the trigger.
    void Begin()
    {
        for (auto& [chart, trace] : Traces)
            trace = TTrace{};
        Before.clear();
        for (QCustomPlot* chart : Window->findChildren<QCustomPlot*>()) {
            Follow(chart);
            Before[chart] = Signature(chart);
        }
    }

    // Call once the handler has returned: runs the event loop until the step
    // is on screen: every chart it touched, or with `everyChart` every chart
    // of the window. False (with `error` set) if it never gets there.
    bool WaitUntilDrawn(std::string& error, bool everyChart = false)
    {
        std::vector<QPointer<QCustomPlot>> touched;
        for (QCustomPlot* chart : Window->findChildren<QCustomPlot*>()) {
            Follow(chart);
            const auto before = Before.find(chart);
            if (everyChart || before == Before.end() || before->second != Signature(chart))
                touched.emplace_back(chart);
        }
        const TClock::time_point start = TClock::now();
        for (;;) {
            Drain();
            if (Drawn(touched))
                break;
            if (TClock::now() - start > kStepTimeout) {
                error = "charts were not drawn within the time limit";
                return false;
            }
        }
        // What the paints themselves posted (scroll bars, layout) belongs to the step too.
        Drain();
        return true;
    }

    int ChartsDrawn() const { return LastDrawnCount; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            const auto trace = Traces.find(watched);
            if (trace != Traces.end())
                trace->second.Painted = true;
        }
        return false;
    }

private:
    // A chart repaints itself at the end of a replot, before it reports the
    // replot as done, so a paint counts from the replot's start.
    struct TTrace {
        bool Replotted = false;
        bool Painted = false;
    };
    // What a step may change about a chart: its size and its lines.
    using TSignature = std::vector<std::intptr_t>;

    QWidget* Window;
    std::map<QObject*, TTrace> Traces;
    std::map<QObject*, TSignature> Before;
    int LastDrawnCount = 0;

    static TSignature Signature(QCustomPlot* chart)
    {
        TSignature signature{chart->width(), chart->height(), chart->graphCount()};
        for (int i = 0; i < chart->graphCount(); ++i) {
            signature.push_back(reinterpret_cast<std::intptr_t>(chart->graph(i)));
            signature.push_back(chart->graph(i)->dataCount());
        }
        return signature;
    }

    void Follow(QCustomPlot* chart)
    {
        if (Traces.count(chart) != 0)
            return;
        Traces[chart] = TTrace{};
        QObject::connect(chart, &QCustomPlot::beforeReplot, this, [this, chart] { Traces[chart].Painted = false; });
        QObject::connect(chart, &QCustomPlot::afterReplot, this, [this, chart] { Traces[chart].Replotted = true; });
        QObject::connect(chart, &QObject::destroyed, this, [this, chart] {
            Traces.erase(chart);
            Before.erase(chart);
        });
    }

    static bool OnScreen(const QCustomPlot* chart) { return chart->isVisible() && !chart->visibleRegion().isEmpty(); }

    bool Drawn(const std::vector<QPointer<QCustomPlot>>& touched)
    {
        int drawn = 0;
        for (const QPointer<QCustomPlot>& chart : touched) {
            if (chart.isNull())
                continue;  // freed by the step itself
            const TTrace& trace = Traces[chart.data()];
            if (!trace.Replotted || (OnScreen(chart) && !trace.Painted))
                return false;
            ++drawn;
        }
        LastDrawnCount = drawn;
        return true;
    }

    static void Drain()
    {
        for (int round = 0; round < 2; ++round) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
    }
};

struct TTimes {
    double Load = 0, Analyze = 0, Synthesize = 0, Save = 0;
    double Drawing = 0;    // of the window steps, the part after the handler returned
    double RedrawMax = 0;  // the longest replot of one chart in a gesture, seconds
    double Read = 0, Decompose = 0, Reconstruct = 0, Write = 0;
    TKernelCost LoadKernel, AnalyzeKernel, SynthesizeKernel, SaveKernel;
    TKernelCost ReadKernel, DecomposeKernel, ReconstructKernel, WriteKernel;
    double Window() const { return Load + Analyze + Synthesize + Save; }
    double Bare() const { return Read + Decompose + Reconstruct + Write; }
    void Add(const TTimes& other)
    {
        Load += other.Load;
        Analyze += other.Analyze;
        Synthesize += other.Synthesize;
        Save += other.Save;
        Drawing += other.Drawing;
        RedrawMax = std::max(RedrawMax, other.RedrawMax);
        Read += other.Read;
        Decompose += other.Decompose;
        Reconstruct += other.Reconstruct;
        Write += other.Write;
        LoadKernel.Add(other.LoadKernel);
        AnalyzeKernel.Add(other.AnalyzeKernel);
        SynthesizeKernel.Add(other.SynthesizeKernel);
        SaveKernel.Add(other.SaveKernel);
        ReadKernel.Add(other.ReadKernel);
        DecomposeKernel.Add(other.DecomposeKernel);
        ReconstructKernel.Add(other.ReconstructKernel);
        WriteKernel.Add(other.WriteKernel);
    }
};

// Moves the charts' time axis from the whole signal in view, as a user does
// with the wheel and the mouse over the signal chart, and keeps the longest
// replot of a single chart. False (with `error` set) on any failure.
bool MoveCharts(QWidget& window, TDrawWatch& watch, double& longest, std::string& error)
{
    QCustomPlot* signalChart = nullptr;
    for (QCustomPlot* chart : window.findChildren<QCustomPlot*>())
        if (chart->graphCount() == 2)
            signalChart = chart;
    if (signalChart == nullptr) {
        error = "no chart holds the signal and the rebuilt signal";
        return false;
    }
    const QPointF centre = signalChart->axisRect()->rect().center();
    const QPointF global = signalChart->mapToGlobal(centre);
    const auto wheel = [&](int notches) {
        QWheelEvent event(centre, global, QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(signalChart, &event);
    };
    const auto mouse = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, signalChart->mapToGlobal(at), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(signalChart, &event);
    };
    const QPointF left = centre - QPointF(100, 0);
    const std::vector<std::pair<const char*, std::function<void()>>> gestures{
        {"wheel out", [&] { wheel(-1); }},
        {"wheel in", [&] { wheel(1); }},
        {"drag",
         [&] {
             mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseMove, left, Qt::NoButton, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, left, Qt::LeftButton, Qt::NoButton);
         }},
        {"double click",
         [&] {
             mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
             mouse(QEvent::MouseButtonDblClick, centre, Qt::LeftButton, Qt::LeftButton);
             mouse(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
         }},
    };
    for (const auto& [name, gesture] : gestures) {
        watch.Begin();
        gesture();
        if (!watch.WaitUntilDrawn(error, true)) {
            error = std::string(name) + ": " + error;
            return false;
        }
        for (QCustomPlot* chart : window.findChildren<QCustomPlot*>())
            longest = std::max(longest, chart->replotTime() / 1000.0);
    }
    return true;
}

// One pass of the window workflow; false (with `error` set) on any failure.
bool RunWindow(const std::string& input, const std::string& saved, TTimes& times, std::string& error)
{
    std::deque<std::string> answers{input, saved};
    std::vector<QString> failures;
    TUserDialogs dialogs;
    const auto answer = [&answers]() -> std::optional<std::string> {
        if (answers.empty())
            return std::nullopt;
        std::string name = answers.front();
        answers.pop_front();
        return name;
    };
    dialogs.AskOpenFileName = [answer](QWidget*) { return answer(); };
    dialogs.AskSaveFileName = [answer](QWidget*, const std::string&) { return answer(); };
    dialogs.ShowFailure = [&failures](QWidget*, const QString&, const QString& text, const QString&) {
        failures.push_back(text);
    };

    TfmMain window(dialogs);
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        error = "the window was never exposed";
        return false;
    }
    auto* analyze = window.findChild<QPushButton*>("Analyze");
    auto* synthesize = window.findChild<QPushButton*>("Synthesize");
    auto* orderEdit = window.findChild<TSpinEdit*>("OrderEdit");
    auto* levelEdit = window.findChild<TSpinEdit*>("LevelEdit");
    auto* load = window.findChild<QAction*>("mniLoad");
    auto* save = window.findChild<QAction*>("mniSave");
    if (!analyze || !synthesize || !orderEdit || !levelEdit || !load || !save) {
        error = "a control of the window is missing";
        return false;
    }

    TDrawWatch watch(&window);
    const auto step = [&](const char* name, double& seconds, TKernelCost& kernel, auto&& trigger) {
        watch.Begin();
        const rusage usage = ProcessUsage();
        const TClock::time_point start = TClock::now();
        trigger();
        const TClock::time_point returned = TClock::now();
        if (!watch.WaitUntilDrawn(error)) {
            error = std::string(name) + ": " + error;
            return false;
        }
        seconds = SecondsSince(start);
        kernel = KernelCostSince(usage);
        times.Drawing += SecondsSince(returned);
        if (!failures.empty()) {
            error = std::string(name) + " failed: " + failures.front().toStdString();
            return false;
        }
        return true;
    };

    if (!step("Load", times.Load, times.LoadKernel, [&] { load->trigger(); }))
        return false;
    orderEdit->SetValue(kOrder);
    levelEdit->SetValue(kLevel);
    QCoreApplication::processEvents();
    if (orderEdit->Value() != kOrder || levelEdit->Value() != kLevel || !analyze->isEnabled()) {
        error = "the order and level could not be set, or Analyze stayed disabled";
        return false;
    }
    if (!step("Analyze", times.Analyze, times.AnalyzeKernel, [&] { analyze->click(); }))
        return false;
    if (watch.ChartsDrawn() != kLevel + 2) {
        error = "Analyze drew " + std::to_string(watch.ChartsDrawn()) + " charts";
        return false;
    }
    if (!synthesize->isEnabled()) {
        error = "Synthesize stayed disabled after Analyze";
        return false;
    }
    if (!step("Synthesize", times.Synthesize, times.SynthesizeKernel, [&] { synthesize->click(); }))
        return false;
    if (!step("Save", times.Save, times.SaveKernel, [&] { save->trigger(); }))
        return false;
    return MoveCharts(window, watch, times.RedrawMax, error);
}

void RunBare(const std::string& input, const std::string& written, TTimes& times)
{
    rusage usage = ProcessUsage();
    TClock::time_point start = TClock::now();
    TVector signal;
    TQuietStatus quiet;
    ReadSignalFile(input, signal, quiet);
    times.Read = SecondsSince(start);
    times.ReadKernel = KernelCostSince(usage);

    usage = ProcessUsage();
    start = TClock::now();
    TDecomposition decomposition;
    Decompose(signal, kOrder, kLevel, decomposition);
    times.Decompose = SecondsSince(start);
    times.DecomposeKernel = KernelCostSince(usage);

    usage = ProcessUsage();
    start = TClock::now();
    TVector rebuilt;
    ReconstructApproximation(decomposition, rebuilt);
    times.Reconstruct = SecondsSince(start);
    times.ReconstructKernel = KernelCostSince(usage);

    usage = ProcessUsage();
    start = TClock::now();
    WriteSignalFile(written, rebuilt);
    times.Write = SecondsSince(start);
    times.WriteKernel = KernelCostSince(usage);
}

void BM_Workflow(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string input = InputFile(count);
    const std::string saved = "/tmp/wavelet_workflow_" + std::to_string(count) + ".window-saved.txt";
    const std::string written = "/tmp/wavelet_workflow_" + std::to_string(count) + ".bare-written.txt";

    // The saved files go however the benchmark ends (at 10^8 each is 2.5 GB).
    struct TRemoveAtEnd {
        const std::string& Saved;
        const std::string& Written;
        ~TRemoveAtEnd()
        {
            ::unlink(Saved.c_str());
            ::unlink(Written.c_str());
        }
    } removeAtEnd{saved, written};
    // One pass of the window and then the bare work; false once the benchmark
    // has been stopped with the reason. The window is gone before the bare
    // work starts, so the two never hold their vectors at the same time and
    // the peak memory is the larger of the two.
    const auto pass = [&](TTimes& times) {
        std::string error;
        if (!RunWindow(input, saved, times, error)) {
            state.SkipWithError(error.c_str());
            return false;
        }
        try {
            RunBare(input, written, times);
        } catch (const Failure& failure) {
            state.SkipWithError(failure.what());
            return false;
        }
        return true;
    };

    // A first pass, untimed: the window's steps map fresh memory, which its
    // later passes and the bare work then find kept (the sample allocator
    // keeps freed blocks). Timing from the second pass on compares the two in
    // the same state; what the fresh memory costs shows in the first pass's
    // own counters. It also proves that the window did the whole work: its
    // saved file must equal the bare written file byte for byte.
    TTimes first;
    if (!pass(first))
        return;
    if (!SameBytes(saved, written)) {
        state.SkipWithError("the window's saved file differs from the bare written file");
        return;
    }

    TTimes sum;
    for (auto _ : state) {
        TTimes times;
        if (!pass(times))
            break;
        state.SetIterationTime(times.Window());
        sum.Add(times);
    }

    const auto n = static_cast<double>(state.iterations());
    if (n == 0)
        return;
    state.counters["samples"] = static_cast<double>(count);
    state.counters["load_s"] = sum.Load / n;
    state.counters["analyze_s"] = sum.Analyze / n;
    state.counters["synthesize_s"] = sum.Synthesize / n;
    state.counters["save_s"] = sum.Save / n;
    state.counters["window_s"] = sum.Window() / n;
    state.counters["drawing_s"] = sum.Drawing / n;
    state.counters["read_s"] = sum.Read / n;
    state.counters["decompose_s"] = sum.Decompose / n;
    state.counters["reconstruct_s"] = sum.Reconstruct / n;
    state.counters["engine_s"] = (sum.Decompose + sum.Reconstruct) / n;
    state.counters["write_s"] = sum.Write / n;
    state.counters["bare_s"] = sum.Bare() / n;
    state.counters["ratio"] = sum.Window() / sum.Bare();
    state.counters["redraw_max_ms"] = sum.RedrawMax * 1000.0;
    state.counters["peak_rss_mib"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
    const std::pair<const char*, const TKernelCost&> kernelCosts[] = {
        {"load", sum.LoadKernel},
        {"analyze", sum.AnalyzeKernel},
        {"synthesize", sum.SynthesizeKernel},
        {"save", sum.SaveKernel},
        {"read", sum.ReadKernel},
        {"decompose", sum.DecomposeKernel},
        {"reconstruct", sum.ReconstructKernel},
        {"write", sum.WriteKernel},
    };
    for (const auto& [name, kernel] : kernelCosts) {
        const std::string prefix(name);
        state.counters[prefix + "_minor_faults"] = kernel.MinorFaults / n;
        state.counters[prefix + "_major_faults"] = kernel.MajorFaults / n;
        state.counters[prefix + "_sys_s"] = kernel.System / n;
    }
    // The window's first pass, on fresh memory.
    const std::tuple<const char*, double, const TKernelCost&> firstSteps[] = {
        {"load", first.Load, first.LoadKernel},
        {"analyze", first.Analyze, first.AnalyzeKernel},
        {"synthesize", first.Synthesize, first.SynthesizeKernel},
        {"save", first.Save, first.SaveKernel},
    };
    for (const auto& [name, seconds, kernel] : firstSteps) {
        const std::string prefix = std::string("first_") + name;
        state.counters[prefix + "_s"] = seconds;
        state.counters[prefix + "_minor_faults"] = kernel.MinorFaults;
        state.counters[prefix + "_sys_s"] = kernel.System;
    }
}

BENCHMARK(BM_Workflow)
    ->ArgName("samples")
    ->Arg(1'000'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Workflow)
    ->ArgName("samples")
    ->Arg(10'000'000)
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Turning "Show Levels as Components" on over an analysis of 10^7 samples
// at order 10, level 9, in the window as BM_Workflow drives it: each
// iteration loads and analyzes untimed, then times the menu entry's toggle
// until every level chart has replotted and painted; it is turned off again
// untimed. `minor_faults` and `sys_s` are the fresh pages the toggle touched
// and the system time they cost, per iteration. `peak_rss_mib` is the
// process's peak, so run it in a process of its own
// (--benchmark_filter=ComponentsView).
void BM_ComponentsView(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string input = InputFile(count);
    std::vector<QString> failures;
    TUserDialogs dialogs;
    dialogs.AskOpenFileName = [&input](QWidget*) { return std::optional<std::string>(input); };
    dialogs.ShowFailure = [&failures](QWidget*, const QString&, const QString& text, const QString&) {
        failures.push_back(text);
    };
    TfmMain window(dialogs);
    window.resize(1024, 768);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) {
        state.SkipWithError("the window was never exposed");
        return;
    }
    auto* components = window.findChild<QAction*>("mniLevelComponents");
    components->setChecked(false);
    window.findChild<QAction*>("mniLoad")->trigger();
    window.findChild<TSpinEdit*>("OrderEdit")->SetValue(kOrder);
    window.findChild<TSpinEdit*>("LevelEdit")->SetValue(kLevel);
    QCoreApplication::processEvents();
    TDrawWatch watch(&window);
    TKernelCost kernel;
    for (auto _ : state) {
        window.findChild<QPushButton*>("Analyze")->click();
        std::string error;
        watch.Begin();
        if (!watch.WaitUntilDrawn(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        watch.Begin();
        const rusage usage = ProcessUsage();
        const TClock::time_point start = TClock::now();
        components->setChecked(true);
        if (!watch.WaitUntilDrawn(error) || !failures.empty()) {
            state.SkipWithError(failures.empty() ? error.c_str() : failures.front().toStdString().c_str());
            return;
        }
        state.SetIterationTime(SecondsSince(start));
        kernel.Add(KernelCostSince(usage));
        components->setChecked(false);
        QCoreApplication::processEvents();
    }
    state.counters["peak_rss_mib"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
    const auto n = static_cast<double>(state.iterations());
    state.counters["minor_faults"] = kernel.MinorFaults / n;
    state.counters["sys_s"] = kernel.System / n;
}
BENCHMARK(BM_ComponentsView)
    ->ArgName("samples")
    ->Arg(10'000'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Drawing one chart line of the first level of 10^7 samples (5 * 10^6 points)
// in a 1024-pixel chart: the polyline a replot draws (TChartLine::PixelLine),
// with the whole signal in view and zoomed to a hundredth of it, for the line
// at its indices and for the same values placed at their aligned positions,
// so the cost of the placement shows beside the plain line.
void BM_LineDrawing(benchmark::State& state)
{
    constexpr std::size_t kSignalLength = 10'000'000;
    constexpr std::int32_t kLineLevel = 1;
    const bool placed = state.range(0) != 0;
    const bool zoomed = state.range(1) != 0;
    static const TSharedVector values = SharedCopy(NoisySignal(kSignalLength / 2));

    QCustomPlot chart;
    chart.resize(1024, 300);
    const double length = static_cast<double>(kSignalLength);
    TChartLine* line = nullptr;
    if (placed) {
        const auto placement = TLevelPlacement::Aligned(kOrder, kLineLevel, TLevelComponent::Details, kSignalLength);
        line = AddLine(&chart, values, kLineLevel, TKeyLayout(placement, values->size()));
    } else {
        line = AddLine(&chart, values, kLineLevel);
    }
    // The unplaced keys are indices, half the signal's positions: the same
    // stretch of values in view either way.
    const double extent = placed ? length : length / 2;
    chart.xAxis->setRange(zoomed ? QCPRange(extent * 0.5, extent * 0.51) : QCPRange(0, extent));
    chart.replot();  // lays out the axes so pixels map to keys
    std::size_t points = 0;
    for (auto _ : state) {
        const QVector<QPointF> pixels = line->PixelLine();
        points = static_cast<std::size_t>(pixels.size());
        benchmark::DoNotOptimize(pixels.data());
    }
    state.counters["line_points"] = static_cast<double>(values->size());
    state.counters["drawn_points"] = static_cast<double>(points);
}

BENCHMARK(BM_LineDrawing)
    ->ArgNames({"placed", "zoomed"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// Denoising's bare work, RebuildSignal of a signal in memory at order 4,
// level 9, soft BayesShrink thresholds: one shift against all 512 of them,
// on 999,936 samples (10^6 rounded down to a multiple of 2^9: one undecimated
// pass), 10^6 (2^6 * 15625: six levels in one pass, three per shift) and 2^20.
// `ratio_to_one_shift` is each row's time over the one-shift time of its
// length, measured in the same process just before.
void BM_Denoise(benchmark::State& state)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    const bool allShifts = state.range(1) != 0;
    const TVector signal = NoisySignal(samples);
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Threshold = TThresholdKind::Soft;
    choice.Rule = TThresholdRule::BayesShrink;
    const auto timeOnce = [&] {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RebuildSignal(signal, 4, 9, choice).Signal.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    double oneShift = 0;
    if (allShifts) {
        timeOnce();  // the first touch of fresh memory
        for (int i = 0; i < 3; ++i)
            oneShift += timeOnce() / 3;
        choice.Shifts = kAllShifts;
    }
    double total = 0;
    for (auto _ : state) {
        const double seconds = timeOnce();
        state.SetIterationTime(seconds);
        total += seconds;
    }
    if (allShifts)
        state.counters["ratio_to_one_shift"] = total / static_cast<double>(state.iterations()) / oneShift;
}

BENCHMARK(BM_Denoise)
    ->ArgNames({"samples", "all_shifts"})
    ->ArgsProduct({{999'936, 1'000'000, 1 << 20}, {0, 1}})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The threshold rules over all shifts: RebuildSignal at order 4, level 9,
// soft thresholds, all 2^9 shifts of 10^6 samples (six levels in one
// undecimated pass, three per shift), by rule: Universal (the reference
// row), Minimax, SURE and FDR; SURE and FDR sort each phase class of each
// level, Universal and Minimax only threshold it. noise_each takes each
// level's own sigma (each phase class's median).
void BM_DenoiseRule(benchmark::State& state)
{
    constexpr TThresholdRule kRules[] = {TThresholdRule::Universal, TThresholdRule::Minimax, TThresholdRule::Sure,
                                         TThresholdRule::Fdr};
    const TVector signal = NoisySignal(1'000'000);
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Threshold = TThresholdKind::Soft;
    choice.Rule = kRules[state.range(0)];
    choice.Noise = state.range(1) != 0 ? TNoiseEstimate::EachLevel : TNoiseEstimate::Finest;
    choice.Shifts = kAllShifts;
    RebuildSignal(signal, 4, 9, choice);  // the first touch of fresh memory
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(RebuildSignal(signal, 4, 9, choice).Signal.data());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

BENCHMARK(BM_DenoiseRule)
    ->ArgNames({"rule", "noise_each"})
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->Args({2, 1})
    ->Iterations(3)
    ->UseManualTime();

// The rules of their own shrinkage on 10^6 samples, one shift: RebuildSignal
// at order 4, level 9 (`whole` 1), and the rule alone on a level of 10^6
// coefficients (`whole` 0: noise of sigma 1 with every 50th coefficient
// strong, the pilot of Wiener the same level). `rule` counts from 0 in the
// order NeighCoeff, BlockJS, Empirical Bayes, Wiener.
void BM_OwnShrinkage(benchmark::State& state)
{
    constexpr std::size_t kSamples = 1'000'000;
    const auto rule = static_cast<int>(state.range(0));
    const bool whole = state.range(1) != 0;
    const TThresholdRule rules[] = {TThresholdRule::NeighCoeff, TThresholdRule::BlockJs, TThresholdRule::EmpiricalBayes,
                                    TThresholdRule::Wiener};
    const TVector signal = NoisySignal(kSamples);
    TVector level(kSamples);
    std::mt19937_64 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    for (std::size_t i = 0; i < kSamples; ++i)
        level[i] = noise(random) + (i % 50 == 0 ? 8.0 : 0.0);
    TDetailChoice choice;
    choice.Kept = TKeptDetails::All;
    choice.Rule = rules[rule];
    const auto runOnce = [&] {
        if (whole) {
            benchmark::DoNotOptimize(RebuildSignal(signal, 4, 9, choice).Signal.data());
            return;
        }
        TVector details = level;
        switch (rule) {
        case 0:
            NeighCoeffShrink(details, 1.0, kSamples);
            break;
        case 1:
            BlockJsShrink(details, 1.0, kSamples);
            break;
        case 2:
            EmpiricalBayesShrink(details, 1.0);
            break;
        default:
            WienerShrink(details, level, 1.0);
        }
        benchmark::DoNotOptimize(details.data());
    };
    try {
        runOnce();  // the first touch of fresh memory
    } catch (const Failure& failure) {
        state.SkipWithError(failure.what());
        return;
    }
    for (auto _ : state)
        runOnce();
}

BENCHMARK(BM_OwnShrinkage)
    ->ArgNames({"rule", "whole"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The components view's bare work at order 10, level 9: the decimated
// components (Decompose, then LevelComponents) against the undecimated ones
// (UndecimatedComponents, from the signal), both on the engine's threads as
// the setting gives them. 10^7 = 2^7 * 78125 samples takes levels 8 and 9
// through each phase class's rotations; 9,999,872 (10^7 rounded down to a
// multiple of 2^9) is undecimated throughout. `ratio_to_decimated` is each
// undecimated row's time over the decimated time of its length, measured in
// the same process just before; `peak_rss_mib` the process's peak so far (run
// one row per process, --benchmark_filter, for a row's own figure). The CPU
// column and `cpu_ratio_to_decimated` count the whole process's CPU time,
// every thread's: on a loaded machine the steadier figures.
void BM_ComponentsViews(benchmark::State& state)
{
    const auto samples = static_cast<std::size_t>(state.range(0));
    const bool undecimated = state.range(1) != 0;
    const TVector signal = NoisySignal(samples);
    constexpr std::int32_t kOrder = 10;
    constexpr std::int32_t kLevel = 9;
    // The process's CPU seconds so far, every thread counted.
    const auto cpuSeconds = [] {
        timespec now{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    };
    struct TSeconds {
        double Wall = 0;
        double Cpu = 0;
    };
    const auto timeOnce = [&](bool shiftInvariant) {
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = cpuSeconds();
        TComponents components;
        if (shiftInvariant) {
            components = UndecimatedComponents(signal, TWaveletFamily::Daubechies, kOrder, kLevel);
        } else {
            TDecomposition analysis;
            Decompose(signal, kOrder, kLevel, analysis);
            components = LevelComponents(analysis);
        }
        benchmark::DoNotOptimize(components.Signals.back().data());
        return TSeconds{std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                        cpuSeconds() - cpuStart};
    };
    TSeconds decimated;
    if (undecimated) {
        timeOnce(false);  // the first touch of fresh memory
        for (int i = 0; i < 2; ++i) {
            const TSeconds once = timeOnce(false);
            decimated.Wall += once.Wall / 2;
            decimated.Cpu += once.Cpu / 2;
        }
    }
    timeOnce(undecimated);
    TSeconds total;
    for (auto _ : state) {
        const TSeconds once = timeOnce(undecimated);
        state.SetIterationTime(once.Wall);
        total.Wall += once.Wall;
        total.Cpu += once.Cpu;
    }
    if (undecimated) {
        const auto iterations = static_cast<double>(state.iterations());
        state.counters["ratio_to_decimated"] = total.Wall / iterations / decimated.Wall;
        state.counters["cpu_ratio_to_decimated"] = total.Cpu / iterations / decimated.Cpu;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_mib"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

BENCHMARK(BM_ComponentsViews)
    ->ArgNames({"samples", "undecimated"})
    ->ArgsProduct({{10'000'000, 9'999'872}, {0, 1}})
    ->Iterations(3)
    ->UseManualTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// 10^8 samples: a 2.5 GB input file, kept in /tmp like the others, and as
// much again for each of the two saved files while they exist.
constexpr const char* kInclude1e8 = "--include_1e8";

}  // namespace

int main(int argc, char** argv)
{
    // Only on request: the largest size takes minutes and 7.5 GB of /tmp.
    const auto end = std::remove_if(argv + 1, argv + argc, [](const char* a) { return std::string(a) == kInclude1e8; });
    if (end != argv + argc) {
        argc = static_cast<int>(end - argv);
        benchmark::RegisterBenchmark("BM_Workflow", BM_Workflow)
            ->ArgName("samples")
            ->Arg(100'000'000)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
