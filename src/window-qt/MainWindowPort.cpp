#include "window-qt/MainWindowPort.h"

#include <QThread>

#include "window-qt/MainWindow.h"
#include "window-qt/QueuedCall.h"
#include "window-qt/ResultsTable.h"

namespace qtwindow {

MainWindowPort::MainWindowPort(MainWindow& window) : m_window(window) {}

MainWindowPort::~MainWindowPort() {
    // No wake may reach m_context once it is gone.
    beginShutdown();
}

bool MainWindowPort::onWindowThread() const {
    return QThread::currentThread() == m_context.thread();
}

void MainWindowPort::wakeWindowThread() {
    postQueuedCall(&m_context, [this] { runQueuedCalls(); });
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
    m_window.setStatusText(part, text, paint == StatusPaint::Soon ? StatusBar::Paint::Soon : StatusBar::Paint::Now);
}

results::ResultsList& MainWindowPort::beginListStep() {
    ResultsTable& model = m_window.resultsTable();
    model.beginStep();
    return model;
}

void MainWindowPort::endListStep(ListStep step) {
    m_window.resultsTable().endStep(step == ListStep::AppendsMayWait ? ResultsTable::Appends::MayWait
                                                                     : ResultsTable::Appends::AnnounceNow);
}

bool MainWindowPort::askForSaveFile(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    return m_window.runSaveDialog(startFolder, chosen);
}

} // namespace qtwindow
