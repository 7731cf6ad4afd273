/*
 * Takes an exclusive lock by repeating a single non-waiting attempt until it succeeds, fails or
 * the wait runs out. A taken lock's file number goes into m_handle, whose presence alone means the
 * lock is held; when the lock is not taken, acquire() closes the file itself. m_holder is read
 * from the file only when the wait ends with the lock still busy.
 */
#include "os/RunLock.h"

#include <thread>

#include "os/LockHolderText.h"
#include "os/RunLockAccess.h"

namespace os {

struct RunLock::Handle {
    detail::LockFileNumber file = 0;
};

namespace {

constexpr std::chrono::milliseconds kRetryInterval(50);

} // namespace

RunLock::RunLock() = default;
RunLock::~RunLock() {
    release();
}
RunLock::RunLock(RunLock&&) noexcept = default;
RunLock& RunLock::operator=(RunLock&& other) noexcept {
    if (this != &other) {
        // Handle has no destructor that closes the file, so the lock held so far must be given up
        // before m_handle is overwritten.
        release();
        m_handle = std::move(other.m_handle);
        m_holder = std::move(other.m_holder);
    }
    return *this;
}

RunLock::Outcome RunLock::acquire(const std::filesystem::path& file, const std::string& program,
                                  std::chrono::milliseconds wait) {
    release();
    const auto opened = detail::openLockFile(file);
    if (!opened)
        return Outcome::Unusable;
    const detail::LockFileNumber lockFile = *opened;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const detail::LockAttempt attempt = detail::tryLockOnce(lockFile);
        if (attempt == detail::LockAttempt::Taken)
            break;
        if (attempt == detail::LockAttempt::Failed) {
            detail::closeLockFile(lockFile);
            return Outcome::Unusable;
        }
        // Checked after an attempt, so a zero wait still tries once; a wait of 120 ms tries at
        // about 0, 50, 100 and 150 ms, then answers Held.
        if (std::chrono::steady_clock::now() >= deadline) {
            m_holder = detail::readHolder(lockFile);
            detail::closeLockFile(lockFile);
            return Outcome::Held;
        }
        // Another process holds it: nothing here can say when it lets go, so poll.
        std::this_thread::sleep_for(kRetryInterval);
    }
    detail::writeHolder(lockFile, lockHolderText(currentProcessId(), program));
    m_handle = std::make_unique<Handle>();
    m_handle->file = lockFile;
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
    detail::releaseLockFile(m_handle->file);
    m_handle.reset();
}

} // namespace os
