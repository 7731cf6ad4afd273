#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace collector {

/// The stop signal of a collection run and the waits that end with it: a pause or retry wait
/// returns as soon as cancel() is called from any thread, not when its time is up.
class RunCancellation {
public:
    /// Before a run starts.
    void reset();
    /// Ends the run: its request in flight (through flag()) and any wait, at once.
    void cancel();
    bool cancelled() const { return m_cancelled.load(); }
    /// For web::ScopedAbortFlag, so the transfers of the run end with it too.
    const std::atomic<bool>* flag() const { return &m_cancelled; }

    /// Waits `duration` unless the run is cancelled first. Wakes at least once a second to ask
    /// `stopRequested` (a stop the window asked for without cancel()) and to hand `tick` the
    /// time still to wait. True when the whole time passed, false when the run stopped.
    bool wait(std::chrono::milliseconds duration, const std::function<bool()>& stopRequested,
              const std::function<void(std::chrono::milliseconds left)>& tick);

private:
    std::atomic<bool> m_cancelled{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
};

} // namespace collector
