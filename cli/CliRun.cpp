#include "cli/CliRun.h"

#include <cerrno>
#include <chrono>
#include <optional>
#include <unistd.h>

#include "chart_math/PictureType.h"
#include "command/CommandLine.h"
#include "signal_io/AudioFiles.h"
#include "signal_io/PosixFile.h"
#include "signal_io/SignalFiles.h"
#include "workflow/CoefficientTable.h"
#include "workflow/Components.h"
#include "workflow/Denoising.h"
#include "workflow/FailureText.h"
#include "workflow/LevelEnergy.h"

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

// CSV to a stream of the process, failing with the file message on a write error.
TTextSink StreamSink(std::FILE* stream)
{
    return [stream](std::string_view text) {
        if (std::fwrite(text.data(), 1, text.size(), stream) != text.size())
            throw Failure(FileErrorMessage(FileErrorNumber(errno, "")));
    };
}

void WriteTable(const TCliRequest& request, std::FILE* output, const std::function<void(const TTextSink&)>& table)
{
    if (!request.Output) {
        table(StreamSink(output));
        if (std::fflush(output) != 0)
            throw Failure(FileErrorMessage(FileErrorNumber(errno, "")));
        return;
    }
    WriteTextFile(*request.Output, table);
}

// How far the work got, for the line that explains a failure.
struct TWorkStep {
    enum { CheckingPicture, Reading, Working, Writing } Step = CheckingPicture;
    std::size_t SignalLength = 0;
};

// A note on standard error when padding inflated some shares, so that a
// script's reader learns what the window's table marks with "*"; the table
// on standard output stays as it is.
void NoteInflatedShares(const std::vector<TEnergyShare>& shares, std::FILE* errors)
{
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

void Run(const TCliRequest& request, std::FILE* output, std::FILE* errors, const TPlotDrawer& drawPlot, TWorkStep& step)
{
    // A picture that cannot be written fails before a long read.
    if (request.Command == TCliCommand::Plot) {
        PictureTypeOf(*request.Output);
        if (!drawPlot)
            throw Failure(kNoPlotDrawing);
    }
    step.Step = TWorkStep::Reading;
    TVector signal;
    TSignalSource source;
    {
        TTerminalProgress progress(errors);
        source = ReadSignal(request.Input, signal, progress);
    }
    step.Step = TWorkStep::Working;
    step.SignalLength = signal.size();
    // The rate given on the command line, else an audio input's; 0 for none.
    const double rate = request.Rate ? *request.Rate : source.Audio ? source.Audio->SampleRate : 0;
    switch (request.Command) {
    case TCliCommand::Decompose: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record);
        step.Step = TWorkStep::Writing;
        WriteTable(request, output,
                   [&](const TTextSink& sink) { WriteCoefficientTable(record, request.Aligned, sink, rate); });
        break;
    }
    case TCliCommand::Energy: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record);
        step.Step = TWorkStep::Writing;
        WriteTable(request, output, [&](const TTextSink& sink) { WriteEnergyTable(signal, record, sink, rate); });
        NoteInflatedShares(EnergyShares(signal, record), errors);
        break;
    }
    case TCliCommand::Components: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record);
        const TComponents components = LevelComponents(record);
        step.Step = TWorkStep::Writing;
        WriteTable(request, output, [&](const TTextSink& sink) { WriteComponentTable(components, rate, sink); });
        break;
    }
    case TCliCommand::Synthesize: {
        const TVector rebuilt =
            RebuildSignal(signal, request.Family, request.Order, request.Level, request.Choice).Signal;
        step.Step = TWorkStep::Writing;
        WriteSignal(*request.Output, rebuilt, SaveSampleRate(source));
        break;
    }
    case TCliCommand::Plot: {
        TDecomposition record;
        Decompose(signal, request.Family, request.Order, request.Level, record);
        std::optional<TVector> rebuilt;
        std::vector<double> thresholds;
        if (request.PlotRebuilt) {
            TRebuilt made = RebuildSignal(signal, request.Family, request.Order, request.Level, request.Choice);
            rebuilt = std::move(made.Signal);
            thresholds = std::move(made.Thresholds);
        }
        step.Step = TWorkStep::Writing;
        drawPlot(TPlotContent{request, signal, record, rebuilt ? &*rebuilt : nullptr, rate, std::move(thresholds)});
        break;
    }
    case TCliCommand::Help:
    case TCliCommand::Version:
        break;
    }
}

// The English line under a failure's text: which file, or the numbers that
// made the work fail.
std::string FailureExplanation(const std::string& message, const TCliRequest& request, const TWorkStep& step)
{
    const bool plots = request.Command == TCliCommand::Plot;
    switch (step.Step) {
    case TWorkStep::CheckingPicture:
        if (message == kNoPlotDrawing)
            return kNoPlotDrawingExplained;
        return "Nothing was read or written; the picture file was " + MessageQuoted(*request.Output) + ".";
    case TWorkStep::Reading:
        return "Reading the input file " + MessageQuoted(request.Input) + " failed.";
    case TWorkStep::Working: {
        const std::string signal = "The signal has " + std::to_string(step.SignalLength) + " samples";
        const TOrderRange orders = OrderRange(request.Family);
        const bool orderInRange = request.Order >= orders.Min && request.Order <= orders.Max;
        // "order 8", or "order 8 of --family sym" beside the default family.
        const std::string order =
            "order " + std::to_string(request.Order) +
            (request.Family == TWaveletFamily::Daubechies ? ""
                                                          : std::string(" of --family ") + FamilyWord(request.Family));
        if (message == kSignalShorterThanFilter && orderInRange) {
            const std::int32_t deepest = DeepestLevel(step.SignalLength, request.Family, request.Order);
            return signal + ", and level " + std::to_string(request.Level) + " was asked for: at " + order +
                   (deepest == 0 ? " it is too short for any level."
                                 : " the deepest level it allows is " + std::to_string(deepest) + ".");
        }
        return signal + "; the work at " + order + " and level " + std::to_string(request.Level) + " failed on it.";
    }
    case TWorkStep::Writing:
        if (!request.Output)
            return "Writing to standard output failed.";
        return std::string(plots ? "Writing the picture " : "Writing the output file ") +
               MessageQuoted(*request.Output) + " failed.";
    }
    return {};
}

}  // namespace

int RunWaveletCli(const std::vector<std::string>& arguments, std::FILE* output, std::FILE* errors,
                  const TPlotDrawer& drawPlot)
{
    TCliRequest request;
    try {
        request = ParseCommandLine(arguments);
    } catch (const TUsageError& usage) {
        std::fprintf(errors, "wavelet-cli: %s\nTry 'wavelet-cli --help' for more information.\n", usage.what());
        return 2;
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
    } catch (const std::exception& failure) {
        const std::string message = FailureMessage(failure);
        std::fprintf(errors, "%s\n%s\n", FailureText(message).c_str(),
                     FailureExplanation(message, request, step).c_str());
        return 1;
    }
}
