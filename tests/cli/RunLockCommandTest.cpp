// kestrava-collect and the history's run lock, with real second processes: another program
// holding it, and a second kestrava-collect while a first one runs.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "ProgramRun.h"
#include "SamplePlatform.h"
#include "os/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::RunningProgram;

constexpr int kExitLocked = 75;

struct Platform {
    explicit Platform(int delayMs) {
        sampleplatform::Options options;
        options.port = 0;
        options.pages = 3;
        options.delayMs = delayMs;
        port = server.start(options);
    }
    std::string base() const { return "http://127.0.0.1:" + std::to_string(port); }
    sampleplatform::SamplePlatform server;
    int port = -1;
};

TEST(RunLockCommand, ARunWhileAnotherProgramHoldsTheLockSendsNothingAndExits75) {
    ProgramCopy program;
    Platform platform(0);
    ASSERT_GT(platform.port, 0);
    const fs::path lockFile = program.directory / "data" / "history.lock";
    RunningProgram holder(LOCK_HOLDER_PATH, {lockFile.string()});
    ASSERT_TRUE(clitest::waitUntil([&] {
        return os::readWholeFile(lockFile).value_or("").find("lock-holder") != std::string::npos;
    })) << "the holder did not take the lock";
    const std::string holderText = os::readWholeFile(lockFile).value_or("");
    const std::string holderId = holderText.substr(0, holderText.find(' '));

    const auto started = std::chrono::steady_clock::now();
    const ProgramResult result = clitest::runProgram(program.executable, {"--search-base", platform.base(), "连衣裙"});
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_EQ(result.exitCode, kExitLocked) << result.err;
    EXPECT_NE(result.err.find("process " + holderId + ", lock-holder"), std::string::npos) << result.err;
    EXPECT_TRUE(platform.server.requests().empty());
    EXPECT_FALSE(fs::exists(program.directory / "data" / "history.sqlite"));
    // The bound of the wait, with room for a loaded machine's start-up.
    EXPECT_LT(waited, std::chrono::seconds(20));
    holder.signal(SIGKILL);
    holder.wait();

    // Killed, the holder leaves the lock to the next run.
    const ProgramResult after = clitest::runProgram(program.executable, {"--search-base", platform.base(), "连衣裙"});
    EXPECT_EQ(after.exitCode, 0) << after.err;
    EXPECT_FALSE(platform.server.requests().empty());
}

TEST(RunLockCommand, ASecondRunOnOneHistoryWaitsAndEndsNamingTheFirst) {
    ProgramCopy program;
    Platform platform(1500);
    ASSERT_GT(platform.port, 0);
    RunningProgram first(program.executable, {"--search-base", platform.base(), "--pages", "3", "连衣裙", "衬衫"});
    ASSERT_TRUE(clitest::waitUntil([&] { return !platform.server.requests().empty(); }))
        << "the first run sent nothing: " << first.errorSoFar();
    const std::string holderText = os::readWholeFile(program.directory / "data" / "history.lock").value_or("");
    ASSERT_NE(holderText.find(" kestrava-collect"), std::string::npos) << holderText;

    const ProgramResult second = clitest::runProgram(program.executable, {"--search-base", platform.base(), "短裤"});
    EXPECT_EQ(second.exitCode, kExitLocked) << second.err;
    EXPECT_NE(second.err.find("process " + holderText.substr(0, holderText.find(' ')) + ", kestrava-collect"),
              std::string::npos)
        << second.err;
    first.signal(SIGINT);
    EXPECT_EQ(first.wait().exitCode, 130);
}

} // namespace
