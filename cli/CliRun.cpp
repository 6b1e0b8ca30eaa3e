#include "cli/CliRun.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <unistd.h>

#include "command/CommandLine.h"
#include "command/RequestCheck.h"
#include "signal_io/PosixFile.h"
#include "signal_io/SignalFiles.h"
#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"
#include "workflow/Denoising.h"
#include "workflow/EnergyShareText.h"
#include "workflow/FailureExplanation.h"
#include "workflow/FailureText.h"
#include "workflow/LevelEnergy.h"
#include "workflow/SignalSourceText.h"

#ifndef WAVELET_DEMO_VERSION
#define WAVELET_DEMO_VERSION "unknown"
#endif

namespace {

// Loading progress as a bar on a terminal, for files large enough to wait
// for; nothing otherwise, so that scripts and logs stay clean.
class TTerminalProgress : public TStatusSink {
public:
    explicit TTerminalProgress(std::FILE* terminal) : Terminal(::isatty(::fileno(terminal)) ? terminal : nullptr) {}

    void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) override
    {
        if (Terminal == nullptr || size < kLargeFile)
            return;
        const auto now = std::chrono::steady_clock::now();
        if (Shown && now - LastShown < std::chrono::milliseconds(100))
            return;
        LastShown = now;
        Shown = true;
        const int percent = static_cast<int>(100 * position / size);
        const int filled = percent * kBarWidth / 100;
        std::fprintf(Terminal, "\r%s [%-*s] %3d%%", fileName.c_str(), kBarWidth,
                     std::string(static_cast<std::size_t>(filled), '#').c_str(), percent);
        std::fflush(Terminal);
    }

    void Ready() override { Finish(); }

    ~TTerminalProgress() override { Finish(); }

private:
    void Finish()
    {
        if (Shown)
            std::fputc('\n', Terminal);
        Shown = false;
    }

    static constexpr std::int64_t kLargeFile = std::int64_t{16} << 20;
    static constexpr int kBarWidth = 30;
    std::FILE* Terminal;
    bool Shown = false;
    std::chrono::steady_clock::time_point LastShown;
};

// The failure of a write to a stream of the process: the file message, and
// for a descriptor that is not open the plain fact that the stream is closed
// (a script that ran the program with ">&-").
Failure StreamFailure(int errnoValue)
{
    return FileFailure(errnoValue, "", errnoValue == EBADF ? "standard output is closed" : "");
}

// CSV to a stream of the process, failing with the file message on a write error.
TTextSink StreamSink(std::FILE* stream)
{
    return [stream](std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size())
            throw StreamFailure(errno);
    };
}

void WriteTable(const TCliRequest& request, std::FILE* output, const std::function<void(const TTextSink&)>& table)
{
    if (!request.Output) {
        table(StreamSink(output));
        if (std::fflush(output) != 0)
            throw StreamFailure(errno);
        return;
    }
    WriteTextFile(*request.Output, table);
}

// How far the work got, for the line that explains a failure: the scene,
// once past the check that plot can draw at all.
struct TWorkStep {
    bool CheckingPlot = true;
    TFailureScene Scene;
};

// A note on standard error when reading stopped before the end of the file,
// as the window's tooltip says it: a script learns that the signal is
// shorter than its file, while the output stays as it is.
void NoteTextStop(const TSignalSource& source, std::FILE* errors)
{
    if (!source.TextStop)
        return;
    std::fprintf(errors, "Note: %s (%zu %s read)\n", TextStopText(*source.TextStop).c_str(), source.Count,
                 source.Count == 1 ? "number" : "numbers");
}

// A note on standard error when padding inflated some shares, so that a
// script's reader learns what the window's table marks with "*"; the table
// on standard output stays as it is.
void NoteInflatedShares(const std::vector<TEnergyShare>& shares, std::FILE* errors)
{
    // An extension mode pads nothing; its shares need not add up to 100 % all the same.
    if (const std::string note = EnergyModeNote(shares); !note.empty()) {
        std::fprintf(errors, "Note: %s\n", note.c_str());
        return;
    }
    std::string names;
    double sum = 0;
    for (const TEnergyShare& share : shares) {
        sum += share.Percent;
        if (share.InflatedByPadding())
            names += (names.empty() ? "" : ", ") + share.Component;
    }
    if (names.empty())
        return;
    std::fprintf(errors,
                 "Note: %s hold energy of samples added by padding (a level whose input has an odd length adds "
                 "one), so their shares are no part of the signal's energy; the shares add up to %.2f %%.\n",
                 names.c_str(), sum);
}

// Reads what the request chooses from its input. A choice the file cannot
// meet is the command line's fault: it becomes a usage error naming the
// option and what the file has, told from a look at the file (the reader's
// own text where the look shows nothing, a pipe that cannot be read twice).
TSignalSource ReadChosen(const TCliRequest& request, TVector& signal, TStatusSink& progress)
{
    try {
        return ReadSignal(request.Input, signal, progress, request.Read);
    } catch (const Failure& failure) {
        if (failure.Kind() != TFailureKind::Choice)
            throw;
        const TReadChoice& read = request.Read;
        std::optional<std::string> problem;
        try {
            const bool asTable = read.AsTable || read.Column || read.TimeColumn;
            problem = ReadChoiceProblem(read, request.Input, OutlineSignalFile(request.Input, 0, asTable));
        } catch (const std::exception&) {
        }
        throw TUsageError(problem.value_or(failure.what()));
    }
}

void Run(const TCliRequest& request, std::FILE* output, std::FILE* errors, const TPlotDrawer& drawPlot, TWorkStep& step)
{
    // A build that cannot draw says so before a long read.
    if (request.Command == TCliCommand::Plot && !drawPlot)
        throw Failure(kNoPlotDrawing);
    step.CheckingPlot = false;
    step.Scene = ReadingScene(request.Input);
    step.Scene.OnCommandLine = true;
    TVector signal;
    TSignalSource source;
    {
        TTerminalProgress progress(errors);
        source = ReadChosen(request, signal, progress);
    }
    step.Scene =
        WorkingScene(signal.size(), request.Family, request.Order, request.Level, request.Mode, source.TextStop);
    step.Scene.OnCommandLine = true;
    const TFailureScene writing = WritingScene(request.Output.value_or(""), request.Command == TCliCommand::Plot);
    // The rate given on the command line, else the input's (an audio
    // file's, a time column's); 0 for none.
    const double rate = request.Rate ? *request.Rate : SourceSampleRate(source).value_or(0);
    switch (request.Command) {
    case TCliCommand::Decompose: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record, request.Mode);
        // What the denoiser keeps of the analysis, the approximation as it is.
        if (request.DetailsAfterRule)
            ChangeDetails(record, request.Choice);
        step.Scene = writing;
        WriteTable(request, output,
                   [&](const TTextSink& sink) { WriteCoefficientTable(record, request.Aligned, sink, rate); });
        break;
    }
    case TCliCommand::Energy: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record, request.Mode);
        const std::vector<TEnergyShare> shares = EnergyShares(signal, record);
        step.Scene = writing;
        WriteTable(request, output, [&](const TTextSink& sink) { WriteEnergyTable(shares, sink, rate); });
        NoteInflatedShares(shares, errors);
        break;
    }
    case TCliCommand::Components: {
        TComponents components;
        if (request.Undecimated) {
            components = UndecimatedComponents(signal, request.Family, request.Order, request.Level, request.Mode);
        } else {
            TDecomposition record;
            Decompose(signal, request.Family, request.Order, request.Level, record, request.Mode);
            components = LevelComponents(record);
        }
        step.Scene = writing;
        WriteTable(request, output, [&](const TTextSink& sink) { WriteComponentTable(components, rate, sink); });
        break;
    }
    case TCliCommand::Synthesize: {
        const TVector rebuilt =
            RebuildSignal(signal, request.Family, request.Order, request.Level, request.Choice, request.Mode).Signal;
        step.Scene = writing;
        WriteSignal(*request.Output, rebuilt, SaveSampleRate(source));
        break;
    }
    case TCliCommand::Plot: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record, request.Mode);
        std::optional<TVector> rebuilt;
        std::vector<double> thresholds;
        if (request.PlotRebuilt) {
            // The record the charts show is the one the rebuild starts from.
            TRebuilt made = RebuildFromRecord(signal, record, request.Choice);
            rebuilt = std::move(made.Signal);
            thresholds = std::move(made.Thresholds);
        }
        step.Scene = writing;
        drawPlot(TPlotContent{request, signal, record, rebuilt ? &*rebuilt : nullptr, rate, std::move(thresholds)});
        break;
    }
    case TCliCommand::Help:
    case TCliCommand::Version:
        break;
    }
    NoteTextStop(source, errors);
}

// A command line that cannot be used: why, and where to read how.
int UsageFailure(const TUsageError& usage, std::FILE* errors)
{
    std::fprintf(errors, "wavelet-cli: %s\nTry 'wavelet-cli --help' for more information.\n", usage.what());
    return 2;
}

}  // namespace

int RunWaveletCli(const std::vector<std::string>& arguments, std::FILE* output, std::FILE* errors,
                  const TPlotDrawer& drawPlot)
{
    TCliRequest request;
    try {
        request = ParseCommandLine(arguments);
    } catch (const TUsageError& usage) {
        return UsageFailure(usage, errors);
    }
    if (request.Command == TCliCommand::Help) {
        std::fputs(UsageText().c_str(), output);
        return std::fflush(output) == 0 ? 0 : 1;
    }
    if (request.Command == TCliCommand::Version) {
        std::fprintf(output, "wavelet-cli (Wavelet Demo) %s\n", WAVELET_DEMO_VERSION);
        return std::fflush(output) == 0 ? 0 : 1;
    }
    TWorkStep step;
    try {
        Run(request, output, errors, drawPlot, step);
        return 0;
    } catch (const TUsageError& usage) {
        return UsageFailure(usage, errors);
    } catch (const std::exception& failure) {
        const std::string message = FailureMessage(failure);
        const std::string explanation =
            step.CheckingPlot ? kNoPlotDrawingExplained : FailureExplanation(failure, step.Scene);
        std::fprintf(errors, "%s\n%s\n", FailureText(message).c_str(), explanation.c_str());
        return 1;
    }
}
