#pragma once

// Helpers shared by the signal file tests: a scratch folder per test, raw
// file contents, a status sink that records every call, and running a piece
// of code as an unprivileged user (root ignores permission bits).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "SignalFiles.h"

class TScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }
    const std::string& Folder() const { return folder_; }

private:
    std::string folder_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);

// Every Progress() as its formatted text, and Ready() as kReadyText, in order.
class TRecordingSink : public TStatusSink {
public:
    void Progress(const std::string& fileName, std::int64_t position, std::int64_t size) override
    {
        texts.push_back(LoadingProgressText(fileName, position, size));
    }
    void Ready() override { texts.push_back(kReadyText); }
    std::vector<std::string> texts;
};

// The Failure message of `action`, or "" when it returns normally.
std::string FailureOf(const std::function<void()>& action);

// As root, runs `action` in a child process as user and group 65534 and
// returns its FailureOf() text; any other user already meets the permission
// bits, so `action` then runs directly. Returns kNoUnprivilegedUser when
// the child cannot drop its privileges (the caller skips then).
bool RunningAsRoot();
std::string FailureAsNobody(const std::function<void()>& action);
inline constexpr const char* kNoUnprivilegedUser = "cannot switch to an unprivileged user";
