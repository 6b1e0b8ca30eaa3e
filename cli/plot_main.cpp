// wavelet-cli-plot: wavelet-cli with its plot command drawn, the one part of
// it that needs Qt. wavelet-cli hands `plot` over to it.
#include <cstdio>
#include <exception>
#include <optional>

#include "cli/CliRun.h"
#include "cli/PlotDrawing.h"
#include "workflow/FailureText.h"

int main(int argc, char* argv[])
{
    // Qt starts first, while memory is plentiful (TPlotApplication); where
    // even that much is not there, the command fails as any other would.
    std::optional<TPlotApplication> qt;
    try {
        qt.emplace();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\nNothing was read or written: the plot program could not start its drawing.\n",
                     FailureText(FailureMessage(failure)).c_str());
        return 1;
    }
    return RunWaveletCli(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr, DrawPlotPicture);
}
