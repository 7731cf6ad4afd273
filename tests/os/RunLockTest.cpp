// The run lock between two real processes: a second program holds it, this one waits its
// bounded time, reads who holds it, and takes it once the holder is killed.
#include "os/RunLock.h"

#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "ChildProcess.h"
#include "os/LockHolderText.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;
using os::RunLock;

// The holder program is looked for beside the test's own executable, so both must be built into
// one folder. The name without an ending is tried first, then ".exe" is added.
std::string holderProgram() {
    const std::filesystem::path folder = os::executablePath().parent_path();
    std::filesystem::path program = folder / "os_lock_holder";
    if (!std::filesystem::exists(program))
        program += ".exe";
    return program.string();
}

// "taken 1234" → 1234; 0 for anything else.
long long takenBy(const std::string& line) {
    // rfind with position 0 can match at the start alone, which makes it a prefix test; the number
    // begins at index 6, after "taken ". "refused" and the empty line of a holder that ended early
    // both give 0.
    return line.rfind("taken ", 0) == 0 ? std::stoll(line.substr(6)) : 0;
}

TEST(RunLockTest, OneHolderAtATimeWithinOneProcess) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "history.lock";
    RunLock first;
    ASSERT_EQ(first.acquire(file, "first", 0ms), RunLock::Outcome::Taken);
    EXPECT_TRUE(first.held());
    // While held, the file names its holder as process id, space, program and line end.
    EXPECT_EQ(os::readWholeFile(file).value_or(""), std::to_string(os::currentProcessId()) + " first\n");
    first.release();
    EXPECT_FALSE(first.held());
    // The fallback text tells an emptied file from a removed one: release clears the content but
    // leaves the file in place.
    EXPECT_EQ(os::readWholeFile(file).value_or("<missing>"), "");
    RunLock second;
    EXPECT_EQ(second.acquire(file, "second", 0ms), RunLock::Outcome::Taken);
}

TEST(RunLockTest, AnotherProcessHoldsItUntilItIsKilled) {
    testsupport::TempDir dir;
    const auto file = dir.path() / "history.lock";
    ostest::ChildProcess holder(holderProgram(), file.string());
    // readLine blocks until the holder reports, so the lock is already taken when the waiter first
    // tries. Without this the two processes would race for it.
    const long long holderId = takenBy(holder.readLine());
    ASSERT_GT(holderId, 0) << "the holder did not take the lock";

    RunLock waiter;
    const auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(waiter.acquire(file, "waiter", 300ms), RunLock::Outcome::Held);
    const auto waited = std::chrono::steady_clock::now() - started;
    // The refusal may not come before the time allowed has passed.
    EXPECT_GE(waited, 300ms);
    // A refused acquire still fills in who holds the lock, read from the other process's text.
    EXPECT_EQ(waiter.holder().processId, holderId);
    EXPECT_EQ(waiter.holder().program, "lock-holder");
    EXPECT_FALSE(waiter.held());

    // Killed, not ended in order: the system itself gives the lock up.
    holder.kill(holderId);
    // The same object that was refused can try again; the 10 seconds are an upper bound.
    EXPECT_EQ(waiter.acquire(file, "waiter", 10s), RunLock::Outcome::Taken);
    EXPECT_TRUE(waiter.held());
}

TEST(RunLockTest, AFolderThatCannotHoldTheFileIsUnusable) {
    testsupport::TempDir dir;
    RunLock lock;
    // Unusable is kept apart from Held, so a caller can tell a bad path from a busy lock.
    EXPECT_EQ(lock.acquire(dir.path() / "no-such-folder" / "history.lock", "x", 0ms), RunLock::Outcome::Unusable);
    EXPECT_FALSE(lock.held());
}

TEST(RunLockTest, HolderTextReadsBack) {
    struct Case {
        std::string content;
        long long processId;
        std::string program;
    };
    // Text that does not start with a positive number and a space gives 0 and no name: "12x y" is
    // not read as 12. The line end is optional, and a control byte in the name turns into "?". The
    // last literal is split because "\x01b" in one piece would be the single byte 0x1b.
    const Case cases[] = {
        {"1234 kestrava-collect\n", 1234, "kestrava-collect"},
        {"77 kestrava", 77, "kestrava"},
        {"", 0, ""},
        {"garbled", 0, ""},
        {"-5 x\n", 0, ""},
        {"12x y\n", 0, ""},
        {"9 a\x01"
         "b\r\n",
         9, "a?b"},
    };
    for (const Case& c : cases) {
        const os::LockHolder holder = os::parseLockHolder(c.content);
        EXPECT_EQ(holder.processId, c.processId) << c.content;
        EXPECT_EQ(holder.program, c.program) << c.content;
    }
    EXPECT_EQ(os::parseLockHolder(os::lockHolderText(42, "kestrava-collect")).program, "kestrava-collect");
}

} // namespace
