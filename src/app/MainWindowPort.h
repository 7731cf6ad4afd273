#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>

#include <QObject>

#include "results/WindowPort.h"

namespace app {

class MainWindow;

/// The main window as the core sees it. Every operation is carried out on the window's
/// thread: called there, it runs directly; called from another thread (the collection worker)
/// it is posted to the window's thread and the caller waits until it is done.
///
/// Shutdown: once beginShutdown() has been called, stopRequested() answers true, and every
/// operation, pending or new, returns at once without touching the window (withList and
/// runSaveDialog answer false, readers the empty text or -1). Blocked callers are released.
class MainWindowPort : public results::WindowPort {
public:
    explicit MainWindowPort(MainWindow& window);
    /// Begins the shutdown if it has not begun yet.
    ~MainWindowPort() override;
    MainWindowPort(const MainWindowPort&) = delete;
    MainWindowPort& operator=(const MainWindowPort&) = delete;

    std::string boxText(results::Box box) override;
    void setBoxText(results::Box box, const std::string& text) override;
    int shopTypeSelection() override;
    void setStartButtonEnabled(bool enabled) override;
    void setStatusText(int part, const std::string& text) override;
    bool withList(const std::function<void(results::ResultsList&)>& work) override;
    bool stopRequested() const override;
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

    /// On the window's thread, when the window closes: see the class comment.
    void beginShutdown();

private:
    /// Runs `job` on the window's thread and waits for it; false when it did not run because
    /// the shutdown had begun. A job that ran has happened-before this returns true. A job may
    /// outlive a caller released by the shutdown, so it owns what it works on.
    bool runOnWindowThread(std::function<void()> job);
    bool onWindowThread() const;

    MainWindow& m_window;
    QObject m_context; // lives on the window's thread; posted jobs die with it
    std::atomic<bool> m_shutdown{false};
    std::mutex m_mutex;
    std::condition_variable m_jobDone;
};

} // namespace app
