#pragma once

#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "window-qt/SaveDialog.h"
#include "history/WindowRecording.h"
#include "settings/Settings.h"

class QMenu;
class QAction;

namespace collector {
class RunObserver;
}
namespace results {
class ColumnSnapshot;
}

namespace app {

class HistoryDialog;
class MainWindow;

/// The window's side of the run history (history::WindowRecording, which both windows share):
/// the 历史 menu with 采集记录…, the dialog that lists, loads, compares and exports runs, new
/// rows shown tinted, and the recorder's answers and failures brought to the window's thread
/// as queued calls. When the file cannot be used (a newer or damaged file) the window runs
/// without recording, and the dialog says why.
class WindowHistory : public QObject, private history::WindowRecording::Window {
    Q_OBJECT

public:
    /// Records with the default settings until applySettings() says otherwise; nothing opens
    /// the history file before a run starts.
    WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot, std::filesystem::path programDirectory,
                  QObject* parent = nullptr);
    ~WindowHistory() override;

    /// The 历史 menu; its caption carries the count of new rows in the list.
    QMenu* menu() const { return m_menu; }
    /// The run observer that records runs; each run goes to the recorder chosen as it starts.
    collector::RunObserver* observer() const { return m_recording.observer(); }

    /// See history::WindowRecording.
    void applySettings(const settings::History& settings) { m_recording.applySettings(settings); }
    bool recording() const { return m_recording.recording(); }
    void runStarting();
    /// The window is closing: the recorder stops waiting for a history file another program
    /// holds, so the close is not held up.
    void shutDown();

    /// Opens 采集记录… (not waiting for it to close).
    void openDialog();
    HistoryDialog* dialog() const { return m_dialog; }
    /// Why there is no history, for the dialog; empty when there is one.
    QString problem() const;

    /// Opens the export's save dialog through `driver` (tests), as SaveDialog::choose does.
    void setSaveDialogDriver(SaveDialog::Driver driver);

private:
    // history::WindowRecording::Window
    results::WindowPort& port() override;
    bool collectionRunning() const override;
    void handOver(std::function<void()> step) override;
    void clearNewLinks() override;
    void addNewLinks(const std::vector<std::string>& links) override;
    void sayFailureAfterRun() override;

    void sayFailureAgainAfterRun();
    void showNewRowCount(int count);

    MainWindow& m_window;
    results::ColumnSnapshot& m_snapshot;
    QTimer m_afterRun;
    QMenu* m_menu = nullptr;
    HistoryDialog* m_dialog = nullptr;
    SaveDialog::Driver m_saveDialogDriver;
    // Last: its recorder's thread hands calls over to the members above until it is joined.
    history::WindowRecording m_recording;
};

} // namespace app
