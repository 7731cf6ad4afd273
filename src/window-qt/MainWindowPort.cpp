#include "window-qt/MainWindowPort.h"

#include <QThread>

#include "window-qt/MainWindow.h"
#include "window-qt/QueuedCall.h"
#include "window-qt/ResultsModel.h"

namespace app {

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
    ResultsModel& model = window().resultsModel();
    model.beginStep();
    return model;
}

void MainWindowPort::endListStep(ListStep step) {
    window().resultsModel().endStep(step == ListStep::AppendsMayWait ? ResultsModel::Appends::MayWait
                                                                     : ResultsModel::Appends::AnnounceNow);
}

} // namespace app
