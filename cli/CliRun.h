#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "TVector.h"
#include "WavUtils.h"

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
};
using TPlotDrawer = std::function<void(const TPlotContent&)>;

// Runs wavelet-cli with argv[1 ..] and returns its exit status: 0 when the
// work is done, 1 when it failed (the failure's text on `errors`, as the
// window's failure box shows it), 2 for a command line that cannot be used
// (the reason and the usage on `errors`). CSV without -o goes to `output`.
// `plot` checks the picture's suffix before reading the input and then draws
// with `drawPlot`; without one it fails with kNoPlotDrawing.
int RunWaveletCli(const std::vector<std::string>& arguments, std::FILE* output, std::FILE* errors,
                  const TPlotDrawer& drawPlot = {});

inline constexpr const char* kNoPlotDrawing = "This wavelet-cli was built without charts: plot is not available";
