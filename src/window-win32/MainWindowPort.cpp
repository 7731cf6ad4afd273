#include "window-win32/MainWindowPort.h"

#include "window-win32/MainWindow.h"
#include "window-win32/ResultsTable.h"

namespace win32window {

MainWindowPort::MainWindowPort(MainWindow& window) : WindowPortFor(window), m_windowThread(GetCurrentThreadId()) {}

MainWindowPort::~MainWindowPort() {
    // No message may be posted for this port once it is gone.
    beginShutdown();
}

bool MainWindowPort::onWindowThread() const {
    return GetCurrentThreadId() == m_windowThread;
}

void MainWindowPort::wakeWindowThread() {
    PostMessageW(window().handle(), kJobsMessage, 0, 0);
}

} // namespace win32window
