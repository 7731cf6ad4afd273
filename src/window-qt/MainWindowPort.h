#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <QObject>

#include "results/WindowPort.h"

namespace app {

class MainWindow;

/// The main window as the core sees it. Every operation is carried out on the window's
/// thread: called there, it runs directly; called from another thread (the collection worker)
/// it is posted to the window's thread and the caller waits until it is done. Two kinds of
/// call from another thread do not wait for the window:
/// - reading a box or the shop type answers the copy the window keeps of what it shows,
///   brought up to date on the window's thread at every change (rememberBox);
/// - postListStep queues the step and returns; the caller waits only while
///   kMaxStepsInFlight steps are queued and not yet done, so a click on the window never
///   waits behind more than that many steps of a run. Status texts set inside such steps are
///   painted at the status bar's pace (StatusBar::Paint::Soon); all others at once.
///
/// Shutdown: once beginShutdown() has been called, stopRequested() answers true, and every
/// operation, pending or new, returns at once without touching the window (withList and
/// runSaveDialog answer false, readers the empty text or -1). Blocked callers are released.
class MainWindowPort : public results::WindowPort {
public:
    explicit MainWindowPort(MainWindow& window);
    /// Begins the shutdown if it has not begun yet, and returns once every caller it released
    /// has left.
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

    /// On the window's thread, whenever a box's content or the shop type selection changes:
    /// what readers on other threads get from then on (GBK, CR LF line breaks).
    void rememberBox(results::Box box, std::string text);
    void rememberShopTypeSelection(int index);

    /// Steps of postListStep that may be queued and not yet done before the caller waits.
    static constexpr int kMaxStepsInFlight = 1;

    /// Calls from other threads blocked now until the window's thread carries them out or a
    /// queued step makes room: a call counted here is pending, and only the window's thread
    /// or the shutdown can release it.
    int waitingCalls() const;

private:
    /// Runs `job` on the window's thread and waits for it; false when it did not run because
    /// the shutdown had begun. A job that ran has happened-before this returns true. A job may
    /// outlive a caller released by the shutdown, so it owns what it works on.
    bool runOnWindowThread(std::function<void()> job);
    bool onWindowThread() const;
    /// On the window's thread: runs the steps queued by postListStep, as one list step.
    void runQueuedSteps();
    /// Waits on `condition` until `released` answers true, counted in m_waitingCalls.
    template <class Released>
    void waitCounted(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Released released);

    // Declared first so they go last; the destructor also waits until no caller waits on them.
    mutable std::mutex m_mutex;
    std::condition_variable m_jobDone;
    std::condition_variable m_stepDone;
    std::condition_variable m_noCallWaiting;
    std::atomic<bool> m_shutdown{false};

    MainWindow& m_window;
    QObject m_context; // lives on the window's thread; posted jobs die with it

    // Under m_mutex.
    int m_waitingCalls = 0;
    std::map<results::Box, std::string> m_boxCopies;
    int m_shopTypeCopy = -1;
    std::vector<std::function<void(results::ResultsList&)>> m_queuedSteps;
    int m_stepsInFlight = 0;         // queued or running
    bool m_stepRunnerPosted = false; // a runQueuedSteps call is on its way to the window's thread
    bool m_inQueuedSteps = false;    // the window's thread is running queued steps (its own flag)
};

} // namespace app
