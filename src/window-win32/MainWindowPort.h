#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>

#include <windows.h>

#include "results/WindowPort.h"

namespace win32window {

class MainWindow;

/// The main window as the core sees it. Every operation is carried out on the window's
/// thread: called there, it runs directly; called from another thread (the collection worker)
/// it is queued, the window is told by a posted message (kJobsMessage), and the caller waits
/// until it is done. Queued calls run in the order they were made. Two kinds of call from
/// another thread do not wait for the window:
/// - reading a box or the shop type answers the copy the window keeps of what it shows,
///   brought up to date on the window's thread at every change (rememberBox);
/// - postListStep queues the step and returns; the caller waits only while
///   kMaxStepsInFlight steps are queued and not yet done, so a click on the window never
///   waits behind more than that many steps of a run.
///
/// Shutdown: once beginShutdown() has been called, stopRequested() answers true, and every
/// operation, pending or new, returns at once without touching the window (withList and
/// runSaveDialog answer false, readers the empty text or -1). Blocked callers are released.
class MainWindowPort : public results::WindowPort {
public:
    /// The message that tells the window's thread to run the queued calls.
    static constexpr UINT kJobsMessage = WM_APP + 1;
    /// Steps of postListStep that may be queued and not yet done before the caller waits.
    static constexpr int kMaxStepsInFlight = 1;

    /// Made on the window's thread.
    explicit MainWindowPort(MainWindow& window);
    /// Begins the shutdown if it has not begun, and returns once every released caller has left.
    ~MainWindowPort() override;
    MainWindowPort(const MainWindowPort&) = delete;
    MainWindowPort& operator=(const MainWindowPort&) = delete;

    std::string boxText(results::Box box) override;
    void setBoxText(results::Box box, const std::string& text) override;
    int shopTypeSelection() override;
    void setStartButtonEnabled(bool enabled) override;
    void setStatusText(int part, const std::string& text) override;
    bool withList(const std::function<void(results::ResultsList&)>& work) override;
    bool postListStep(std::function<void(results::ResultsList&)> work) override;
    bool stopRequested() const override;
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

    /// On the window's thread, when the window closes: see the class comment.
    void beginShutdown();
    /// On the window's thread, for kJobsMessage: runs the calls queued so far.
    void runQueuedCalls();

    /// On the window's thread, whenever a box's content or the shop type selection changes.
    void rememberBox(results::Box box, std::string text);
    void rememberShopTypeSelection(int index);

    /// Calls from other threads blocked now (tests).
    int waitingCalls() const;

private:
    bool onWindowThread() const;
    /// Runs `job` on the window's thread and waits for it; false when it did not run because
    /// the shutdown had begun. The job owns what it works on: it may outlive a released caller.
    bool runOnWindowThread(std::function<void()> job);
    /// Queues `job` and posts kJobsMessage when the queue was empty; false after the shutdown.
    bool queue(std::function<void()> job);
    template <class Released>
    void waitCounted(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Released released);

    mutable std::mutex m_mutex;
    std::condition_variable m_jobDone;
    std::condition_variable m_stepDone;
    std::condition_variable m_noCallWaiting;
    std::atomic<bool> m_shutdown{false};

    MainWindow& m_window;
    const DWORD m_windowThread;

    // Under m_mutex.
    int m_waitingCalls = 0;
    std::array<std::string, results::kBoxCount> m_boxCopies;
    int m_shopTypeCopy = -1;
    std::deque<std::function<void()>> m_queued;
    bool m_messagePosted = false;
    int m_stepsInFlight = 0;
    // The window's thread's own: true while a queued list step runs.
    bool m_inStep = false;
};

} // namespace win32window
