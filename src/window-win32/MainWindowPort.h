#pragma once

#include <filesystem>
#include <string>

#include <windows.h>

#include "results/WindowThreadPort.h"

namespace win32window {

class MainWindow;

/// The main window as the core sees it: calls from the collection worker are queued and the
/// window's thread is told by a posted message, kJobsMessage (see results::WindowThreadPort
/// for the rules they follow).
class MainWindowPort : public results::WindowThreadPort {
public:
    /// The message that tells the window's thread to run the queued calls (runQueuedCalls).
    static constexpr UINT kJobsMessage = WM_APP + 1;

    /// Made on the window's thread.
    explicit MainWindowPort(MainWindow& window);
    ~MainWindowPort() override;

protected:
    bool onWindowThread() const override;
    void wakeWindowThread() override;
    std::string shownBoxText(results::Box box) const override;
    void showBoxText(results::Box box, const std::string& text) override;
    int shownShopTypeSelection() const override;
    void showStartButtonEnabled(bool enabled) override;
    void showStatusText(int part, const std::string& text, StatusPaint paint) override;
    results::ResultsList& beginListStep() override;
    void endListStep(ListStep step) override;
    bool askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) override;

private:
    MainWindow& m_window;
    const DWORD m_windowThread;
};

} // namespace win32window
