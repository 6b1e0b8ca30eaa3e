#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "command/CommandLine.h"
#include "common/TVector.h"
#include "wavelet/WavUtils.h"

// What `plot` draws: the request, the signal read from its input, the
// analysis at its order and level, and the rebuilt signal when it asks for
// one (null otherwise). The drawer writes the picture to *request.Output and
// throws Failure; it is the only part of wavelet-cli that needs Qt, so the
// program hands it in and this library stays free of it.
struct TPlotContent {
    // The drawer may take the vectors: they are of no further use.
    const TCliRequest& Request;
    TVector& Signal;
    TDecomposition& Analysis;
    TVector* Rebuilt;
    // The signal's rate (--rate, else an audio input's or a time column's), 0 for none.
    double SampleRate = 0;
    // The thresholds the rebuilt signal used, per level (NaN where none).
    std::vector<double> Thresholds;
};
using TPlotDrawer = std::function<void(const TPlotContent&)>;

// Runs wavelet-cli with argv[1 ..] and returns its exit status: 0 when the
// work is done; 1 when it failed, with two lines on `errors`: the failure's
// text as the window's failure box shows it (scripts may match it), then the
// English line the window's box shows under it (FailureExplanation: the
// file's name and the plain cause for a file that failed; the signal's
// length, the order, the level asked for, the deepest level the signal
// allows and where reading stopped short of the file's end, when it is too
// short); 2 for a command line that cannot be used, with one line saying why
// and one pointing to --help, also when the input lacks the column or the
// channel it asks for (the line lists what the input has). A table that
// cannot be read (a cell that is no number, a gap in its times) is a failure
// of the work. CSV without -o goes to `output`.
// Work done on a text input whose reading stopped before the end of its file
// (a token that is not a number, the end-of-data mark) adds one line on
// `errors`, as the window's tooltip says it: "Note: reading stopped at byte 6
// of 20: 'nan' is not a number (3 numbers read)".
// `plot` draws with `drawPlot`; without one it fails with kNoPlotDrawing
// before reading the input.
int RunWaveletCli(const std::vector<std::string>& arguments, std::FILE* output, std::FILE* errors,
                  const TPlotDrawer& drawPlot = {});

inline constexpr const char* kNoPlotDrawing = "This wavelet-cli was built without charts: plot is not available";
inline constexpr const char* kNoPlotDrawingExplained =
    "Nothing was read or written: plot needs a build with the window (WAVELET_DEMO_BUILD_UI).";
