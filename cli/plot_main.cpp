// wavelet-cli-plot: wavelet-cli with its plot command drawn, the one part of
// it that needs Qt. wavelet-cli hands `plot` over to it.
#include "cli/CliRun.h"
#include "cli/PlotDrawing.h"

int main(int argc, char* argv[])
{
    return RunWaveletCli(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr, DrawPlotPicture);
}
