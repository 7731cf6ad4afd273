/*
 * Connects the run history to the main window through a menu and a dialog. The menu title follows
 * the new-row count that the results table reports. The dialog is made on first opening and
 * reused; it reads runs through m_recording, which loads them with the shared m_snapshot.
 */
#include "window-qt/WindowHistory.h"

#include <utility>

#include <QAction>
#include <QMenu>

#include "window-qt/CoreText.h"
#include "window-qt/HistoryDialog.h"
#include "window-qt/MainWindow.h"
#include "window-qt/ResultsTable.h"
#include "history/HistoryTexts.h"

namespace qtwindow {

namespace {

QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

} // namespace

WindowHistory::WindowHistory(MainWindow& window, history::WindowRecording& recording, results::ColumnSnapshot& snapshot,
                             QObject* parent)
    : QObject(parent), m_window(window), m_recording(recording), m_snapshot(snapshot) {
    m_menu = new QMenu(fromCoreText(history::historyMenuCaption(0)), &window);
    m_menu->setObjectName(utf8("historyMenu"));
    QAction* records = m_menu->addAction(fromCoreText(history::recordsMenuEntry()));
    records->setObjectName(utf8("historyRecordsAction"));
    connect(records, &QAction::triggered, this, &WindowHistory::openDialog);
    connect(&window.resultsTable(), &ResultsTable::newRowCountChanged, this, &WindowHistory::showNewRowCount);
}

WindowHistory::~WindowHistory() = default;

QString WindowHistory::problem() const {
    return QString::fromStdString(m_recording.problem());
}

void WindowHistory::openDialog() {
    // Later openings keep the same dialog, so it is refreshed below each time to show the current
    // runs and problem.
    if (m_dialog == nullptr) {
        const auto load = [this](std::int64_t run, std::vector<history::RecordedRow> rows) {
            return m_recording.loadRun(run, std::move(rows), m_snapshot);
        };
        m_dialog = new HistoryDialog(m_recording.file(), m_recording.programDirectory(), load, &m_window);
        // Hands over a driver that was set before the dialog existed.
        m_dialog->setSaveDialogDriver(m_saveDialogDriver);
    }
    m_dialog->refresh(problem());
    m_dialog->open();
}

void WindowHistory::setSaveDialogDriver(SaveFileDialog::Driver driver) {
    // Kept as well as passed on, so the order of setting the driver and opening the dialog does
    // not matter.
    m_saveDialogDriver = driver;
    if (m_dialog != nullptr)
        m_dialog->setSaveDialogDriver(std::move(driver));
}

void WindowHistory::showNewRowCount(int count) {
    m_menu->setTitle(fromCoreText(history::historyMenuCaption(count)));
}

} // namespace qtwindow
