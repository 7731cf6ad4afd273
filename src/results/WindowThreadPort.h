#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

#include "results/WindowPort.h"

namespace results {

/// A window as the core sees it, for a window that lives on one thread (both desktop windows
/// derive from it and only say how to reach that thread and how to show each thing). Every
/// operation is carried out on the window's thread: called there, it runs directly; called
/// from another thread (the collection worker) it is queued, the window's thread is woken
/// (wakeWindowThread) and the caller waits until it is done. Queued calls run in the order they
/// were made. Two kinds of call from another thread do not wait for the window:
/// - reading a box or the shop type answers the copy the window keeps of what it shows,
///   brought up to date on the window's thread at every change (rememberBox);
/// - postListStep queues the step and returns; the caller waits only while kMaxStepsInFlight
///   steps are queued and not yet done, so a click on the window never waits behind more than
///   that many steps of a run. Status texts set inside such steps are painted at the window's
///   pace (StatusPaint::Soon); all others at once.
///
/// Shutdown: once beginShutdown() has been called, stopRequested() answers true, and every
/// operation, pending or new, returns at once without touching the window (withList and
/// runSaveDialog answer false, readers the empty text or -1). Blocked callers are released,
/// and calls still queued are dropped.
class WindowThreadPort : public WindowPort {
public:
    /// Steps of postListStep that may be queued and not yet done before the caller waits.
    static constexpr int kMaxStepsInFlight = 1;

    /// Begins the shutdown if it has not begun, and returns once every released caller has left.
    ~WindowThreadPort() override;
    WindowThreadPort(const WindowThreadPort&) = delete;
    WindowThreadPort& operator=(const WindowThreadPort&) = delete;

    std::string boxText(Box box) override;
    void setBoxText(Box box, const std::string& text) override;
    int shopTypeSelection() override;
    void setStartButtonEnabled(bool enabled) override;
    void setStatusText(int part, const std::string& text) override;
    bool withList(const std::function<void(ResultsList&)>& work) override;
    bool postListStep(std::function<void(ResultsList&)> work) override;
    bool stopRequested() const override;
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

    /// On the window's thread, when the window closes: see the class comment.
    void beginShutdown();
    /// On the window's thread, once woken: runs the calls queued so far.
    void runQueuedCalls();

    /// On the window's thread, whenever a box's content or the shop type selection changes:
    /// what readers on other threads get from then on (GBK, CR LF line breaks).
    void rememberBox(Box box, std::string text);
    void rememberShopTypeSelection(int index);

    /// Calls from other threads blocked now until the window's thread carries them out or a
    /// queued step makes room: a call counted here is pending, and only the window's thread
    /// or the shutdown can release it.
    int waitingCalls() const;

protected:
    WindowThreadPort() = default;

    enum class StatusPaint { Now, Soon };
    enum class ListStep { AnnounceNow, AppendsMayWait };

    /// True on the window's thread.
    virtual bool onWindowThread() const = 0;
    /// From any thread, with the port's lock held: makes the window's thread call
    /// runQueuedCalls() soon. It must not wait, nor call back into the port.
    virtual void wakeWindowThread() = 0;

    // What the window shows, on the window's thread.
    virtual std::string shownBoxText(Box box) const = 0;
    virtual void showBoxText(Box box, const std::string& text) = 0;
    virtual int shownShopTypeSelection() const = 0;
    virtual void showStartButtonEnabled(bool enabled) = 0;
    virtual void showStatusText(int part, const std::string& text, StatusPaint paint) = 0;
    /// Starts a batch of list changes; endListStep tells the list's view of them once.
    virtual ResultsList& beginListStep() = 0;
    virtual void endListStep(ListStep step) = 0;
    virtual bool askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) = 0;

private:
    /// Runs `job` on the window's thread and waits for it; false when it did not run because
    /// the shutdown had begun. The job owns what it works on: it may outlive a released caller.
    bool runOnWindowThread(std::function<void()> job);
    /// Queues `job` and wakes the window's thread when the queue was empty; false after the
    /// shutdown began.
    bool queue(std::function<void()> job);
    void runListStep(const std::function<void(ResultsList&)>& work, ListStep step);
    /// Waits on `condition` until `released` answers true, counted in m_waitingCalls.
    template <class Released>
    void waitCounted(std::unique_lock<std::mutex>& lock, std::condition_variable& condition, Released released);

    mutable std::mutex m_mutex;
    std::condition_variable m_jobDone;
    std::condition_variable m_stepDone;
    std::condition_variable m_noCallWaiting;
    std::atomic<bool> m_shutdown{false};

    // Under m_mutex.
    int m_waitingCalls = 0;
    std::array<std::string, kBoxCount> m_boxCopies;
    int m_shopTypeCopy = -1;
    std::deque<std::function<void()>> m_queued;
    bool m_woken = false; // the window's thread has been woken and has not yet taken the queue
    int m_stepsInFlight = 0;

    // The window's thread's own: true while a posted list step runs.
    bool m_inPostedStep = false;
};

} // namespace results
