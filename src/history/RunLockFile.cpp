/*
 * Names the one lock file that the runs of a program directory share and says in words who holds
 * it; the waiting and locking are left to os::RunLock.
 */
#include "history/RunLockFile.h"

#include "os/ProgramDirectory.h"
#include "text/Codepage.h"

namespace history {

std::filesystem::path runLockFile(const std::filesystem::path& programDirectory) {
    return os::dataFolder(programDirectory) / "history.lock";
}

os::RunLock::Outcome takeRunLock(os::RunLock& lock, const std::filesystem::path& programDirectory,
                                 const std::string& program, std::chrono::milliseconds wait) {
    return lock.acquire(runLockFile(programDirectory), program, wait);
}

std::string runLockHeldText(const os::LockHolder& holder) {
    std::string who;
    // An id of 0 or below stands for a holder that named nobody; the parentheses are then left out
    // whole.
    if (holder.processId > 0)
        who = text::gbk("（进程 ") + std::to_string(holder.processId) + text::gbk("，") + holder.program +
              text::gbk("）");
    return text::gbk("另一次采集正在进行") + who + text::gbk("，本次未开始。");
}

std::string runLockHeldMessage(const os::LockHolder& holder) {
    std::string who = "another run";
    // The same test as in runLockHeldText(), so both languages name a holder in the same cases.
    if (holder.processId > 0)
        who += " (process " + std::to_string(holder.processId) + ", " + holder.program + ")";
    return who + " holds the history's run lock; this run did not start";
}

} // namespace history
