#include "os/RunLockAccess.h"

#include <windows.h>

#include <string>

#include "os/LockHolderText.h"

namespace os {

namespace detail {

namespace {

// The lock is one byte far beyond the holder's text: a locked range cannot be read by anyone
// else on Windows, and the waiters must read who holds it.
constexpr DWORD kLockedOffsetHigh = 0x100;

HANDLE handleOf(LockFileNumber file) {
    return reinterpret_cast<HANDLE>(file);
}

OVERLAPPED lockedRange() {
    OVERLAPPED range{};
    range.Offset = 0;
    range.OffsetHigh = kLockedOffsetHigh;
    return range;
}

} // namespace

std::optional<LockFileNumber> openLockFile(const std::filesystem::path& file) {
    // Shared for reading and writing: the waiters read the holder's name through their own
    // handle. Not inheritable, so a program the run starts does not keep the lock.
    const HANDLE handle =
        CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return reinterpret_cast<LockFileNumber>(handle);
}

LockAttempt tryLockOnce(LockFileNumber file) {
    OVERLAPPED range = lockedRange();
    if (LockFileEx(handleOf(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range))
        return LockAttempt::Taken;
    const DWORD error = GetLastError();
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? LockAttempt::Busy : LockAttempt::Failed;
}

LockHolder readHolder(LockFileNumber file) {
    std::string bytes;
    char buffer[256];
    OVERLAPPED at{};
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(handleOf(file), buffer, sizeof buffer, &got, &at) || got == 0 || bytes.size() > 4096)
            break;
        bytes.append(buffer, got);
        at.Offset += got;
    }
    return parseLockHolder(bytes);
}

void writeHolder(LockFileNumber file, const std::string& text) {
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handleOf(file), start, nullptr, FILE_BEGIN) || !SetEndOfFile(handleOf(file)))
        return;
    DWORD written = 0;
    WriteFile(handleOf(file), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void closeLockFile(LockFileNumber file) {
    CloseHandle(handleOf(file));
}

void releaseLockFile(LockFileNumber file) {
    writeHolder(file, {});
    OVERLAPPED range = lockedRange();
    UnlockFileEx(handleOf(file), 0, 1, 0, &range);
    CloseHandle(handleOf(file));
}

} // namespace detail

long long currentProcessId() {
    return static_cast<long long>(GetCurrentProcessId());
}

} // namespace os
