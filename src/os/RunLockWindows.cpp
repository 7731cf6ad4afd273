#include "os/RunLock.h"

#include <windows.h>

#include <string>
#include <thread>

#include "os/LockHolderText.h"

namespace os {

struct RunLock::Handle {
    HANDLE file = INVALID_HANDLE_VALUE;
};

namespace {

constexpr std::chrono::milliseconds kRetryInterval(50);

// The lock is one byte far beyond the holder's text: a locked range cannot be read by anyone
// else on Windows, and the waiters must read who holds it.
constexpr DWORD kLockedOffsetHigh = 0x100;

OVERLAPPED lockedRange() {
    OVERLAPPED range{};
    range.Offset = 0;
    range.OffsetHigh = kLockedOffsetHigh;
    return range;
}

std::string contentOf(HANDLE file) {
    std::string bytes;
    char buffer[256];
    OVERLAPPED at{};
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof buffer, &got, &at) || got == 0 || bytes.size() > 4096)
            break;
        bytes.append(buffer, got);
        at.Offset += got;
    }
    return bytes;
}

void replaceContent(HANDLE file, const std::string& text) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(file, start, nullptr, FILE_BEGIN) || !SetEndOfFile(file))
        return;
    DWORD written = 0;
    WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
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
    // Shared for reading and writing: the waiters read the holder's name through their own
    // handle. Not inheritable, so a program the run starts does not keep the lock.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return Outcome::Unusable;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED range = lockedRange();
        if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
            break;
        const DWORD error = GetLastError();
        if (error != ERROR_LOCK_VIOLATION && error != ERROR_IO_PENDING) {
            CloseHandle(handle);
            return Outcome::Unusable;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_holder = parseLockHolder(contentOf(handle));
            CloseHandle(handle);
            return Outcome::Held;
        }
        std::this_thread::sleep_for(kRetryInterval);
    }
    replaceContent(handle, lockHolderText(currentProcessId(), program));
    m_handle = std::make_unique<Handle>();
    m_handle->file = handle;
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
    replaceContent(m_handle->file, {});
    OVERLAPPED range = lockedRange();
    UnlockFileEx(m_handle->file, 0, 1, 0, &range);
    CloseHandle(m_handle->file);
    m_handle.reset();
}

long long currentProcessId() {
    return static_cast<long long>(GetCurrentProcessId());
}

} // namespace os
