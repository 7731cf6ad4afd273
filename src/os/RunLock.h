#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

// One run at a time on one history: a lock file that the system releases when its holder ends,
// however it ends.
namespace os {

/// Who holds a run lock, as its holder wrote it into the lock file.
struct LockHolder {
    long long processId = 0; // 0 when the file named none (a holder that is just starting)
    std::string program;     // the holder's program name as it gave it ("kestrava-collect")
};

/// An exclusive lock on a lock file (flock on Linux, LockFileEx on Windows), held from a
/// successful acquire() until the object goes or its process ends. While held, the file names
/// the holder: "<process id> <program>\n".
class RunLock {
public:
    RunLock();
    ~RunLock();
    RunLock(RunLock&&) noexcept;
    RunLock& operator=(RunLock&&) noexcept;
    RunLock(const RunLock&) = delete;
    RunLock& operator=(const RunLock&) = delete;

    /// What trying to take the lock came to.
    enum class Outcome {
        Taken,    // the lock is this object's until it goes
        Held,     // another holder kept it for the whole wait; holder() names it
        Unusable, // the lock file cannot be created or opened (no folder, no permission)
    };

    /// Tries to take the lock on `file` (created when missing), retrying until `wait` has
    /// passed; a zero wait tries once. `program` is written into the file as the holder's name.
    /// Never waits longer than `wait` plus one retry interval (50 ms).
    Outcome acquire(const std::filesystem::path& file, const std::string& program, std::chrono::milliseconds wait);

    /// Whether this object holds the lock.
    bool held() const;

    /// The holder the lock file names, after acquire() answered Held; what reading it found.
    const LockHolder& holder() const;

    /// Gives the lock up (the file stays, for the next holder).
    void release();

private:
    struct Handle;
    std::unique_ptr<Handle> m_handle;
    LockHolder m_holder;
};

/// The process id of the running program, as the lock file states it.
long long currentProcessId();

} // namespace os
