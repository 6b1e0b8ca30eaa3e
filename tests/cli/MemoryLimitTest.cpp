// Every wavelet-cli command under a sweep of address-space limits (RLIMIT_AS)
// from the program's start-up size up to what the command needs: each run
// ends in success or in "Out of memory." with exit status 1, never a signal,
// and a failed run leaves the output file as it was.
//
// Both ends are measured at run time, as the most address space a run
// without a limit ever held (VmPeak, read while the program stops on its way
// out under ptrace): the start-up size is that of the command asked only for
// the version (for plot, its own program with Qt started), the need that of
// the command's work. Each run under a limit is a child process of its own
// that sets the limit and then runs the built program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string Slurp(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<char*> Argv(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    return argv;
}

// The child's side: standard output to nothing, standard error to `errors`
// (or nothing), a minute at most, then the program.
[[noreturn]] void StartProgram(std::vector<std::string> words, int errors)
{
    const int nothing = ::open("/dev/null", O_WRONLY);
    ::dup2(nothing, 1);
    ::dup2(errors >= 0 ? errors : nothing, 2);
    ::alarm(60);
    std::vector<char*> argv = Argv(words);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

long VmPeakKb(pid_t process)
{
    std::ifstream status("/proc/" + std::to_string(process) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmPeak:", 0) == 0)
            return std::stol(line.substr(7));
    return -1;
}

// The most address space a run without a limit held, in kB; -1 when the run
// could not be followed (ptrace refused) or did not end with status 0.
long PeakOfRun(const std::vector<std::string>& words)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        StartProgram(words, -1);
    }
    int status = 0;
    // Stopped at the start of the program.
    if (::waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        ::waitpid(child, &status, 0);
        return -1;
    }
    ::ptrace(PTRACE_SETOPTIONS, child, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_CONT, child, nullptr, nullptr);
    long peak = -1;
    for (;;) {
        if (::waitpid(child, &status, 0) != child)
            return -1;
        if (WIFEXITED(status) || WIFSIGNALED(status))
            break;
        int passOn = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8)))
            peak = VmPeakKb(child);
        else if (status >> 8 != (SIGTRAP | (PTRACE_EVENT_EXEC << 8)))
            passOn = WSTOPSIG(status);
        ::ptrace(PTRACE_CONT, child, nullptr, passOn);
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? peak : -1;
}

struct TLimitedRun {
    int Signal = 0;  // the signal that ended it, 0 for none
    int Status = -1;
    std::string Errors;
};

TLimitedRun RunUnderLimit(const std::vector<std::string>& words, long limitKb)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        rlimit limit{};
        ::getrlimit(RLIMIT_AS, &limit);
        limit.rlim_cur = static_cast<rlim_t>(limitKb) << 10;
        ::setrlimit(RLIMIT_AS, &limit);
        StartProgram(words, pipeEnds[1]);
    }
    ::close(pipeEnds[1]);
    TLimitedRun run;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        run.Errors.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (WIFSIGNALED(status))
        run.Signal = WTERMSIG(status);
    else if (WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    return run;
}

struct TCommand {
    const char* Name;
    std::vector<std::string> Arguments;  // before the input; "-o OUTPUT" follows it
    const char* Suffix;
};

// Each command at the largest order and level, so that its work and memory
// are the most a signal of this length asks for.
const TCommand kCommands[] = {
    {"Decompose", {"decompose", "-n", "10", "-l", "9"}, ".csv"},
    {"Energy", {"energy", "-n", "10", "-l", "9"}, ".csv"},
    {"Components", {"components", "-n", "10", "-l", "9"}, ".csv"},
    {"SynthesizeKeptLevels", {"synthesize", "-n", "10", "-l", "9", "--keep", "1,3"}, ".txt"},
    // Every one of the 2^L shifts of an odd length is a rebuild of its own: at level 4.
    {"SynthesizeAllShifts", {"synthesize", "-n", "10", "-l", "4", "--threshold", "soft", "--shifts", "all"}, ".txt"},
#ifdef WAVELET_CLI_PLOTS
    {"Plot", {"plot", "-n", "10", "-l", "9"}, ".png"},
    {"PlotComponents", {"plot", "-n", "10", "-l", "9", "--components"}, ".png"},
    {"PlotRebuiltPdf", {"plot", "-n", "10", "-l", "9", "--keep", "all", "--threshold", "hard"}, ".pdf"},
#endif
};

void PrintTo(const TCommand& command, std::ostream* out)
{
    *out << command.Name;
}

class MemoryLimits : public testing::TestWithParam<TCommand> {
protected:
    void SetUp() override
    {
        Folder = fs::temp_directory_path() / ("wavelet-cli-limits-" + std::to_string(::getpid()));
        fs::create_directories(Folder);
    }
    void TearDown() override { fs::remove_all(Folder); }

    fs::path Signal(const std::string& name, int count) const
    {
        std::ofstream file(Folder / name, std::ios::binary);
        for (int i = 0; i < count; ++i)
            file << std::sin(i * 0.01) + ((i * 37) % 17 - 8) * 0.01 << '\n';
        return Folder / name;
    }

    // The command's program, started and asked for its version alone.
    std::vector<std::string> StartUpWords() const
    {
        return {std::string(WAVELET_CLI_DIR) + "/wavelet-cli", GetParam().Arguments.front(), "--version"};
    }

    std::vector<std::string> Words(const fs::path& input, const fs::path& output) const
    {
        std::vector<std::string> words{std::string(WAVELET_CLI_DIR) + "/wavelet-cli"};
        words.insert(words.end(), GetParam().Arguments.begin(), GetParam().Arguments.end());
        words.push_back(input.string());
        words.push_back("-o");
        words.push_back(output.string());
        return words;
    }

    fs::path Folder;
};

TEST_P(MemoryLimits, EveryLimitEndsInSuccessOrOutOfMemory)
{
    if (kSanitized)
        GTEST_SKIP() << "a sanitizer's shadow memory leaves no address-space limit meaningful";
    // An odd length, so that levels pad.
    const fs::path input = Signal("signal.txt", 50001);
    const fs::path output = Folder / (std::string("out") + GetParam().Suffix);
    const long start = PeakOfRun(StartUpWords());
    const long need = PeakOfRun(Words(input, output));
    if (start < 0 || need < 0)
        GTEST_SKIP() << "the runs without a limit could not be followed (ptrace)";
    ASSERT_LT(start, need);

    // Limits spread over [start, need], the last one at the need itself.
    constexpr int kLimits = 8;
    std::ostringstream outcomes;
    for (int i = 1; i <= kLimits; ++i) {
        const long limit = start + (need - start) * i / kLimits;
        const std::string before = "before the run under " + std::to_string(limit) + " kB\n";
        std::ofstream(output, std::ios::binary) << before;
        const TLimitedRun run = RunUnderLimit(Words(input, output), limit);
        outcomes << limit << " kB: "
                 << (run.Signal != 0 ? "signal " + std::to_string(run.Signal) : "status " + std::to_string(run.Status))
                 << "\n";
        const std::string firstLine = run.Errors.substr(0, run.Errors.find('\n'));
        EXPECT_EQ(run.Signal, 0) << limit << " kB:\n" << run.Errors;
        if (run.Status == 0)
            continue;
        EXPECT_EQ(run.Status, 1) << limit << " kB:\n" << run.Errors;
        EXPECT_EQ(firstLine, "Out of memory.") << limit << " kB:\n" << run.Errors;
        // Under it, the English line that explains it.
        EXPECT_GT(run.Errors.size(), firstLine.size() + 2) << limit << " kB";
        EXPECT_EQ(Slurp(output), before) << limit << " kB";
    }
    RecordProperty("outcomes", outcomes.str());
    std::printf("%s from %ld kB to %ld kB:\n%s", GetParam().Name, start, need, outcomes.str().c_str());
}

INSTANTIATE_TEST_SUITE_P(Commands, MemoryLimits, testing::ValuesIn(kCommands),
                         [](const testing::TestParamInfo<TCommand>& info) { return std::string(info.param.Name); });

}  // namespace
