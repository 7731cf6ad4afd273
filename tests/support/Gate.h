#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

/// A gate that a server handler waits at until the test opens it (or a generous limit passes,
/// so that a broken build fails instead of hanging).
class Gate {
public:
    void open() {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void wait() {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_open; });
    }
    bool isOpen() {
        std::lock_guard lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace testsupport
