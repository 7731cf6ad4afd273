#include "window-qt/MainWindowPort.h"

#include <QThread>

#include "window-qt/MainWindow.h"
#include "window-qt/QueuedCall.h"
#include "window-qt/ResultsTable.h"

namespace qtwindow {

MainWindowPort::MainWindowPort(MainWindow& window) : WindowPortFor(window) {}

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

void MainWindowPort::showStatusText(int part, const std::string& text, StatusPaint paint) {
    window().setStatusText(part, text, paint == StatusPaint::Soon ? StatusBar::Paint::Soon : StatusBar::Paint::Now);
}

results::ResultsList& MainWindowPort::beginListStep() {
    ResultsTable& model = window().resultsTable();
    model.beginStep();
    return model;
}

void MainWindowPort::endListStep(ListStep step) {
    window().resultsTable().endStep(step == ListStep::AppendsMayWait ? ResultsTable::Appends::MayWait
                                                                     : ResultsTable::Appends::AnnounceNow);
}

} // namespace qtwindow
