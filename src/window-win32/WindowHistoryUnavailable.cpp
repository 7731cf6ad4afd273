// The window's history in a build without it: nothing is recorded, and 采集记录… says why.
#include "window-win32/WindowHistory.h"

#include "window-win32/MainWindow.h"
#include "window-win32/WideText.h"

namespace win32window {

class WindowHistory::Relay {};

WindowHistory::WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory)
    : m_window(window), m_snapshot(snapshot), m_programDirectory(std::move(programDirectory)),
      m_problem(wide("此版本不记录采集历史。")) {}

WindowHistory::~WindowHistory() = default;

collector::RunObserver* WindowHistory::observer() const {
    // Constant null, since this class creates no recorder that could watch a run.
    return nullptr;
}

void WindowHistory::applySettings(const settings::History& settings) {
    m_settings = settings;
}

bool WindowHistory::recording() const {
    return false;
}

// Without a recorder there is no timer to cancel, no thread to stop and no queued step to run, so
// these four bodies stay empty.
void WindowHistory::runStarting() {}
void WindowHistory::shutDown() {}
void WindowHistory::runHandedOver() {}
void WindowHistory::timer(UINT_PTR) {}

void WindowHistory::openDialog() {
    // The text was fixed at construction. Passing the window as owner keeps it disabled until the
    // box is closed.
    MessageBoxW(m_window.handle(), m_problem.c_str(), L"Kestrava", MB_OK | MB_ICONINFORMATION);
}

} // namespace win32window
