#pragma once

// Helpers shared by the signal file tests: a scratch folder per test, raw
// file contents, a status sink that records every call, and running a piece
// of code in a child process: as an unprivileged user (root ignores
// permission bits), or with a time limit for what might hang.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "signal_io/TextFiles.h"

class TScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string PathOf(const std::string& name) const { return FFolder + "/" + name; }
    const std::string& Folder() const { return FFolder; }

private:
    std::string FFolder;
};

void WriteBytes(const std::string& path, const std::string& bytes);

// A FIFO at `path` with both ends open: `holder` reads (without waiting) so
// that what `writer` writes stays in the FIFO until a reader of the test's
// own opens it. Both are -1 when the FIFO cannot be made.
struct THeldFifo {
    int Holder = -1;
    int Writer = -1;
};
THeldFifo MakeHeldFifo(const std::string& path);
std::string ReadBytes(const std::string& path);

// Every Progress() as its formatted text, and Ready() as kReadyText, in order;
// the figures of each Progress() as well.
class TRecordingSink : public TStatusSink {
public:
    void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) override
    {
        Texts.push_back(LoadingProgressText(fileName, position, size));
        Positions.push_back(position);
        Sizes.push_back(size);
    }
    void Ready() override { Texts.push_back(kReadyText); }
    bool EndedReady() const { return !Texts.empty() && Texts.back() == kReadyText; }
    std::vector<std::string> Texts;
    std::vector<std::int64_t> Positions;
    std::vector<std::int64_t> Sizes;
};

// Matches an action that throws Failure with exactly `message`.
inline auto FailsWith(const std::string& message)
{
    return ::testing::ThrowsMessage<Failure>(::testing::StrEq(message));
}

// The Failure message of `action`, or "" when it returns normally: what a
// child process sends back to the test.
std::string FailureOf(const std::function<void()>& action);

// The plain cause (Failure::Cause) of the Failure `action` throws, or ""
// when it returns normally.
std::string CauseOf(const std::function<void()>& action);

// Runs `action` in a child process and returns the text it returned, or
// "killed by signal N" when the child died, for example by SIGALRM after
// `seconds`. A nonzero `memoryLimit` caps the child's address space, except
// under AddressSanitizer, whose shadow memory needs more than any cap.
std::string RunInChild(const std::function<std::string()>& action, unsigned seconds, std::size_t memoryLimit = 0);
bool AddressSpaceCanBeLimited();

// As root, runs `action` in a child process as user and group 65534 and
// returns its FailureOf() text; any other user already meets the permission
// bits, so `action` then runs directly. Returns kNoUnprivilegedUser when
// the child cannot drop its privileges (the caller skips then).
bool RunningAsRoot();
std::string FailureAsNobody(const std::function<void()>& action);
// The same with the failure's CauseOf() text.
std::string CauseAsNobody(const std::function<void()>& action);
inline constexpr const char* kNoUnprivilegedUser = "cannot switch to an unprivileged user";
