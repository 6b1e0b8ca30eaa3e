/*
 * Gives the tests a scratch folder, raw file access and ways to run code that may hang or needs
 * another user. Failures travel as plain text: an exception cannot cross from a forked child to
 * its parent, so it is first turned into a string that fits through a pipe. For the permission
 * checks, root gets that text from a child that has given up its privileges, and any other user
 * gets it directly.
 */
#include "tests/signal_io/TestFiles.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <iterator>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void TScratchFolderTest::SetUp()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "signal_io_test.XXXXXX").string();
    // mkdtemp replaces the X's in place, so afterwards pattern holds the real path.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    FFolder = pattern;
    // Reachable by the unprivileged user of the permission tests.
    std::filesystem::permissions(FFolder, std::filesystem::perms::all);
}

void TScratchFolderTest::TearDown()
{
    std::error_code ignored;
    std::filesystem::permissions(FFolder, std::filesystem::perms::all, ignored);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(FFolder, ignored)) {
        // The iterator enters a folder only when it advances, so a locked subfolder is opened up
        // before its entries are listed.
        if (entry.is_directory(ignored))
            std::filesystem::permissions(entry.path(), std::filesystem::perms::all, ignored);
    }
    std::filesystem::remove_all(FFolder, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << path;
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string FailureOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.what();
    }
    return {};
}

std::string CauseOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Failure& failure) {
        return failure.Cause();
    }
    return {};
}

bool RunningAsRoot()
{
    return ::geteuid() == 0;
}

bool AddressSpaceCanBeLimited()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#else
    return true;
#endif
}

std::string RunInChild(const std::function<std::string()>& action, unsigned seconds, std::size_t memoryLimit)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (memoryLimit != 0 && AddressSpaceCanBeLimited()) {
            const rlimit limit{memoryLimit, memoryLimit};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        ::alarm(seconds);
        const std::string result = action();
        const ssize_t ignored = ::write(channel[1], result.data(), result.size());
        (void)ignored;
        ::_exit(0);
    }
    ::close(channel[1]);
    // Reading ends only when no write end is open, hence the close above. Draining before waitpid
    // matters too: a child with more text than the pipe holds would block in write and never exit.
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // SIGALRM ends a child that overruns its time, giving "killed by signal 14" on Linux; text
    // already received is dropped.
    if (WIFSIGNALED(status))
        return "killed by signal " + std::to_string(WTERMSIG(status));
    return result;
}

namespace {

std::string AsNobody(const std::function<std::string()>& action)
{
    if (!RunningAsRoot())
        return action();
    return RunInChild(
        [&] {
            // Groups go first, because a process that has given up the root user ID may no longer
            // change them.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0)
                return std::string(kNoUnprivilegedUser);
            return action();
        },
        60);
}

}  // namespace

std::string FailureAsNobody(const std::function<void()>& action)
{
    return AsNobody([&] { return FailureOf(action); });
}

std::string CauseAsNobody(const std::function<void()>& action)
{
    return AsNobody([&] { return CauseOf(action); });
}

THeldFifo MakeHeldFifo(const std::string& path)
{
    THeldFifo fifo;
    if (::mkfifo(path.c_str(), 0600) != 0)
        return fifo;
    // A non-blocking read open succeeds without a writer, and with that reader present the
    // blocking write open returns at once.
    fifo.Holder = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fifo.Holder >= 0)
        fifo.Writer = ::open(path.c_str(), O_WRONLY);
    return fifo;
}
