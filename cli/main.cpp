// wavelet-cli: the analysis of the window, without a window, for scripts.
#include "CliRun.h"

int main(int argc, char* argv[])
{
    return RunWaveletCli(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
