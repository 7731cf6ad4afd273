#include "window-win32/MainWindowPort.h"

#include "window-win32/MainWindow.h"
#include "window-win32/ResultsTable.h"

namespace win32window {

MainWindowPort::MainWindowPort(MainWindow& window) : m_window(window), m_windowThread(GetCurrentThreadId()) {}

MainWindowPort::~MainWindowPort() {
    // No message may be posted for this port once it is gone.
    beginShutdown();
}

bool MainWindowPort::onWindowThread() const {
    return GetCurrentThreadId() == m_windowThread;
}

void MainWindowPort::wakeWindowThread() {
    PostMessageW(m_window.handle(), kJobsMessage, 0, 0);
}

std::string MainWindowPort::shownBoxText(results::Box box) const {
    return m_window.boxText(box);
}

void MainWindowPort::showBoxText(results::Box box, const std::string& text) {
    m_window.setBoxText(box, text);
}

int MainWindowPort::shownShopTypeSelection() const {
    return m_window.shopTypeSelection();
}

void MainWindowPort::showStartButtonEnabled(bool enabled) {
    m_window.setStartButtonEnabled(enabled);
}

void MainWindowPort::showStatusText(int part, const std::string& text, StatusPaint paint) {
    // Texts of a run's steps are painted with the window's next paint; all others at once.
    m_window.setStatusText(part, text, paint == StatusPaint::Now);
}

results::ResultsList& MainWindowPort::beginListStep() {
    ResultsTable& view = m_window.resultsTable();
    view.beginStep();
    return view.rows();
}

void MainWindowPort::endListStep(ListStep step) {
    m_window.resultsTable().endStep(step == ListStep::AppendsMayWait ? ResultsTable::Appends::MayWait
                                                                     : ResultsTable::Appends::AnnounceNow);
}

bool MainWindowPort::askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    return m_window.runSaveDialog(startFolder, chosen);
}

} // namespace win32window
