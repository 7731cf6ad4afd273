#include "history/ProcessCheck.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace history {

std::int64_t currentProcessId() {
    return static_cast<std::int64_t>(getpid());
}

bool processAlive(std::int64_t pid) {
    if (pid <= 0)
        return false;
    // EPERM: it runs, as another user's.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

} // namespace history
