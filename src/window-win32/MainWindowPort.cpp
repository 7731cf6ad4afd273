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

void MainWindowPort::showStatusText(int part, const std::string& text, StatusPaint paint) {
    // Texts of a run's steps are painted with the window's next paint; all others at once.
    window().setStatusText(part, text, paint == StatusPaint::Now);
}

results::ResultsList& MainWindowPort::beginListStep() {
    ResultsTable& view = window().resultsTable();
    view.beginStep();
    return view.rows();
}

void MainWindowPort::endListStep(ListStep step) {
    window().resultsTable().endStep(step == ListStep::AppendsMayWait ? ResultsTable::Appends::MayWait
                                                                     : ResultsTable::Appends::AnnounceNow);
}

} // namespace win32window
