#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "os/RunLock.h"

// What RunLock.cpp needs of the operating system, in a file pair of its own that the build picks:
// RunLockPosix.cpp (flock) or RunLockWindows.cpp (LockFileEx). Private to the os module.
namespace os::detail {

/// An open lock file: a descriptor on Linux, a HANDLE on Windows, carried as a number so the
/// shared code never sees the system's headers.
using LockFileNumber = std::intptr_t;

/// What one attempt at the lock came to.
enum class LockAttempt {
    Taken,  // this handle holds the lock now
    Busy,   // another holder has it; worth trying again
    Failed, // the system refused for another reason; trying again will not help
};

/// Opens `file` for reading and writing, creating it when missing, not inherited by programs the
/// holder starts; nothing when it cannot be created or opened.
std::optional<LockFileNumber> openLockFile(const std::filesystem::path& file);

/// One attempt at the exclusive lock, without waiting.
LockAttempt tryLockOnce(LockFileNumber file);

/// The holder the file names, read through this handle while another holds the lock.
LockHolder readHolder(LockFileNumber file);

/// Replaces the file's content by `text` (the holder's name); a failed write is let go, since
/// the lock, not the name, is what matters.
void writeHolder(LockFileNumber file, const std::string& text);

/// Closes a handle that does not hold the lock.
void closeLockFile(LockFileNumber file);

/// Empties the file (a later waiter never names a holder that has gone), gives up the lock and
/// closes the handle.
void releaseLockFile(LockFileNumber file);

} // namespace os::detail
