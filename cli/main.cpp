// wavelet-cli: the analysis of the window, without a window, for scripts.
//
// `plot` draws with Qt, whose libraries would cost every other command its
// start-up time (some 20 ms a run, three times the whole of a short energy
// run). It is drawn by a program of its own, wavelet-cli-plot, that takes
// this process's place with the same arguments; this one never loads Qt.
#include "cli/CliRun.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <unistd.h>

namespace {

#ifdef WAVELET_CLI_PLOT_HELPER_DIR
// Runs wavelet-cli-plot from beside this program (the build tree) or from
// the installed helper folder, relative to this program's own folder, so an
// install moved as a whole still finds it. Returns only when neither starts.
int RunPlotProgram(char* argv[])
{
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    int startError = ENOENT;
    for (const std::filesystem::path& folder : {self.parent_path(), self.parent_path() / WAVELET_CLI_PLOT_HELPER_DIR}) {
        const std::string program = (folder / "wavelet-cli-plot").string();
        ::execv(program.c_str(), argv);
        if (errno != ENOENT || startError == ENOENT)
            startError = errno;
    }
    std::fprintf(stderr, "The plot program wavelet-cli-plot cannot be started: %s.\n", std::strerror(startError));
    return 1;
}
#endif

}  // namespace

int main(int argc, char* argv[])
{
#ifdef WAVELET_CLI_PLOT_HELPER_DIR
    if (argc > 1 && std::string_view(argv[1]) == "plot")
        return RunPlotProgram(argv);
#endif
    return RunWaveletCli(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
}
