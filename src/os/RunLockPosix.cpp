#include "os/RunLockAccess.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "os/LockHolderText.h"

namespace os {

namespace detail {

namespace {

int descriptorOf(LockFileNumber file) {
    return static_cast<int>(file);
}

} // namespace

std::optional<LockFileNumber> openLockFile(const std::filesystem::path& file) {
    // O_CLOEXEC: a program the run starts (a channel's command) must not inherit the lock.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return std::nullopt;
    return static_cast<LockFileNumber>(descriptor);
}

LockAttempt tryLockOnce(LockFileNumber file) {
    if (::flock(descriptorOf(file), LOCK_EX | LOCK_NB) == 0)
        return LockAttempt::Taken;
    return errno == EWOULDBLOCK || errno == EINTR ? LockAttempt::Busy : LockAttempt::Failed;
}

LockHolder readHolder(LockFileNumber file) {
    // Read through the descriptor another holder may be writing, a bounded amount.
    std::string bytes;
    char buffer[256];
    off_t at = 0;
    for (;;) {
        const ssize_t got = ::pread(descriptorOf(file), buffer, sizeof buffer, at);
        if (got <= 0 || bytes.size() > 4096)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return parseLockHolder(bytes);
}

void writeHolder(LockFileNumber file, const std::string& text) {
    if (::ftruncate(descriptorOf(file), 0) == 0 && ::pwrite(descriptorOf(file), text.data(), text.size(), 0) < 0) {
        // nothing more to do: the lock is what matters
    }
}

void closeLockFile(LockFileNumber file) {
    ::close(descriptorOf(file));
}

void releaseLockFile(LockFileNumber file) {
    if (::ftruncate(descriptorOf(file), 0) != 0) {
        // the lock goes with the descriptor all the same
    }
    ::close(descriptorOf(file));
}

} // namespace detail

long long currentProcessId() {
    return static_cast<long long>(::getpid());
}

} // namespace os
