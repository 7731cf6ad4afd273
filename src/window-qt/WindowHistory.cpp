#include "window-qt/WindowHistory.h"

#include <utility>

#include <QAction>
#include <QMenu>

#include "window-qt/CoreText.h"
#include "window-qt/HistoryDialog.h"
#include "window-qt/MainWindow.h"
#include "window-qt/QueuedCall.h"
#include "window-qt/ResultsModel.h"
#include "history/HistoryTexts.h"

namespace app {

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

WindowHistory::WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot,
                             std::filesystem::path programDirectory, QObject* parent)
    : QObject(parent), m_window(window), m_snapshot(snapshot), m_recording(*this, std::move(programDirectory)) {
    m_menu = new QMenu(fromCoreText(history::historyMenuCaption(0)), &window);
    m_menu->setObjectName(utf8("historyMenu"));
    QAction* records = m_menu->addAction(fromCoreText(history::recordsMenuEntry()));
    records->setObjectName(utf8("historyRecordsAction"));
    connect(records, &QAction::triggered, this, &WindowHistory::openDialog);
    connect(&window.resultsModel(), &ResultsModel::newRowCountChanged, this, &WindowHistory::showNewRowCount);
    m_afterRun.setInterval(200);
    connect(&m_afterRun, &QTimer::timeout, this, &WindowHistory::sayFailureAgainAfterRun);
}

WindowHistory::~WindowHistory() = default;

void WindowHistory::shutDown() {
    m_afterRun.stop();
    m_recording.shutDown();
}

QString WindowHistory::problem() const {
    return QString::fromStdString(m_recording.problem());
}

results::WindowPort& WindowHistory::port() {
    return m_window.port();
}

bool WindowHistory::collectionRunning() const {
    return m_window.collectionRunning();
}

void WindowHistory::handOver(std::function<void()> step) {
    // Dropped with this object if it is gone first.
    postQueuedCall(this, std::move(step));
}

void WindowHistory::runStarting() {
    m_afterRun.stop();
    m_recording.runStarting();
}

void WindowHistory::clearNewLinks() {
    m_window.resultsModel().clearNewLinks();
}

void WindowHistory::addNewLinks(const std::vector<std::string>& links) {
    m_window.resultsModel().addNewLinks(links);
}

void WindowHistory::sayFailureAfterRun() {
    m_afterRun.start();
}

void WindowHistory::sayFailureAgainAfterRun() {
    if (m_window.collectionRunning())
        return;
    m_afterRun.stop();
    m_window.port().setStatusText(0, m_recording.failureSaid());
}

void WindowHistory::openDialog() {
    if (m_dialog == nullptr) {
        const auto load = [this](std::int64_t run, std::vector<results::Row> rows) {
            return m_recording.loadRun(run, std::move(rows), m_snapshot);
        };
        m_dialog = new HistoryDialog(m_recording.file(), m_recording.programDirectory(), load, &m_window);
        m_dialog->setSaveDialogDriver(m_saveDialogDriver);
    }
    m_dialog->refresh(problem());
    m_dialog->open();
}

void WindowHistory::setSaveDialogDriver(SaveDialog::Driver driver) {
    m_saveDialogDriver = driver;
    if (m_dialog != nullptr)
        m_dialog->setSaveDialogDriver(std::move(driver));
}

void WindowHistory::showNewRowCount(int count) {
    m_menu->setTitle(fromCoreText(history::historyMenuCaption(count)));
}

} // namespace app
