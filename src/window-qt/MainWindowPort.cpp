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

// A QObject belongs to the thread that constructs it, so the port must be constructed on the
// window's thread for this comparison to mean anything.
bool MainWindowPort::onWindowThread() const {
    return QThread::currentThread() == m_context.thread();
}

void MainWindowPort::wakeWindowThread() {
    postQueuedCall(&m_context, [this] { runQueuedCalls(); });
}

} // namespace qtwindow
