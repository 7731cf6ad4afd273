#include "os/RunLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "os/LockHolderText.h"

namespace os {

struct RunLock::Handle {
    int descriptor = -1;
};

namespace {

constexpr std::chrono::milliseconds kRetryInterval(50);

// The lock file's whole content, read through the descriptor another holder may be writing.
std::string contentOf(int descriptor) {
    std::string bytes;
    char buffer[256];
    off_t at = 0;
    for (;;) {
        const ssize_t got = pread(descriptor, buffer, sizeof buffer, at);
        if (got <= 0 || bytes.size() > 4096)
            break;
        bytes.append(buffer, static_cast<std::size_t>(got));
        at += got;
    }
    return bytes;
}

} // namespace

RunLock::RunLock() = default;
RunLock::~RunLock() {
    release();
}
RunLock::RunLock(RunLock&&) noexcept = default;
RunLock& RunLock::operator=(RunLock&& other) noexcept {
    if (this != &other) {
        release();
        m_handle = std::move(other.m_handle);
        m_holder = std::move(other.m_holder);
    }
    return *this;
}

RunLock::Outcome RunLock::acquire(const std::filesystem::path& file, const std::string& program,
                                  std::chrono::milliseconds wait) {
    release();
    // O_CLOEXEC: a program the run starts (a channel's command) must not inherit the lock.
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (descriptor < 0)
        return Outcome::Unusable;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ::close(descriptor);
            return Outcome::Unusable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_holder = parseLockHolder(contentOf(descriptor));
            ::close(descriptor);
            return Outcome::Held;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    // The holder's name is for the waiters' message only; a failed write keeps the lock.
    const std::string text = lockHolderText(currentProcessId(), program);
    if (::ftruncate(descriptor, 0) == 0 && ::pwrite(descriptor, text.data(), text.size(), 0) < 0) {
        // nothing more to do: the lock is what matters
    }
    m_handle = std::make_unique<Handle>();
    m_handle->descriptor = descriptor;
    m_holder = {};
    return Outcome::Taken;
}

bool RunLock::held() const {
    return m_handle != nullptr;
}

const LockHolder& RunLock::holder() const {
    return m_holder;
}

void RunLock::release() {
    if (!m_handle)
        return;
    // Emptied first, so a later waiter never names a holder that has gone.
    if (::ftruncate(m_handle->descriptor, 0) != 0) {
        // the lock goes with the descriptor all the same
    }
    ::close(m_handle->descriptor);
    m_handle.reset();
}

long long currentProcessId() {
    return static_cast<long long>(::getpid());
}

} // namespace os
