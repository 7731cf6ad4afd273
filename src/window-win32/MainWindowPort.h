#pragma once

#include <windows.h>

#include "results/WindowPortFor.h"

namespace win32window {

class MainWindow;

/// The main window as the core sees it: calls from the collection worker are queued and the
/// window's thread is told by a posted message, kJobsMessage (see results::WindowThreadPort
/// for the rules they follow).
class MainWindowPort : public results::WindowPortFor<MainWindow> {
public:
    /// The message that tells the window's thread to run the queued calls (runQueuedCalls).
    static constexpr UINT kJobsMessage = WM_APP + 1;

    /// Made on the window's thread.
    explicit MainWindowPort(MainWindow& window);
    ~MainWindowPort() override;

protected:
    bool onWindowThread() const override;
    void wakeWindowThread() override;

private:
    const DWORD m_windowThread;
};

} // namespace win32window
