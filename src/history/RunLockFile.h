#pragma once

#include <chrono>
#include <filesystem>
#include <string>

#include "os/RunLock.h"

// The lock every run takes before it touches the history, so two runs (window, command line,
// scheduler) never go at once on one program directory.
namespace history {

/// data/history.lock, beside the history file.
std::filesystem::path runLockFile(const std::filesystem::path& programDirectory);

/// How long a run waits for another run to finish before it gives up: a few seconds, so a run
/// that has just ended lets the next go, and a run that goes on for minutes is not waited for.
inline constexpr std::chrono::milliseconds kRunLockWait{3000};

/// Takes the run lock of `programDirectory` into `lock`, waiting at most `wait`. `program` names
/// the taker for those who wait ("kestrava-collect", "kestrava"). The data/ folder must exist.
os::RunLock::Outcome takeRunLock(os::RunLock& lock, const std::filesystem::path& programDirectory,
                                 const std::string& program, std::chrono::milliseconds wait = kRunLockWait);

/// Why a run did not start, for the user (GBK): 另一次采集正在进行（进程 1234，kestrava-collect），本次未开始。
/// A holder that named nobody is said without its name.
std::string runLockHeldText(const os::LockHolder& holder);

/// The same in English, for the command line's messages.
std::string runLockHeldMessage(const os::LockHolder& holder);

} // namespace history
