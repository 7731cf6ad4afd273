/*
 * Answers by process number through Win32, holding a handle only while it reads the exit code.
 */
#include "history/ProcessCheck.h"

#include <windows.h>

namespace history {

std::int64_t currentProcessId() {
    return static_cast<std::int64_t>(GetCurrentProcessId());
}

bool processAlive(std::int64_t pid) {
    if (pid <= 0)
        return false;
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return false;
    DWORD code = 0;
    // An ended process can still be opened while other handles to it remain, so the exit code
    // decides.
    const bool alive = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return alive;
}

} // namespace history
