#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include <QObject>
#include <QString>
#include <QTimer>

#include "window-qt/SaveDialog.h"
#include "settings/Settings.h"

class QMenu;
class QAction;

namespace collector {
class RunObserver;
}
namespace history {
class HistoryStore;
class RecorderRelay;
class RunRecorder;
} // namespace history
namespace results {
class ColumnSnapshot;
}

namespace app {

class HistoryDialog;
class MainWindow;

/// The window's side of the run history: records every run (when the settings keep them),
/// tells the results list which links earlier runs recorded so new rows show tinted, and
/// offers the 历史 menu with 采集记录…, the dialog that lists, loads, compares and exports runs.
/// The window's thread never touches the history file for a run: the recorder's thread opens
/// it (making it as the first recorded run begins), writes, and reads the known links, which
/// come back queued. A failure of the history is said in status part 0 (采集记录写入失败：…)
/// while the run goes on; when the file cannot be used (a newer or damaged file) the window
/// runs without recording, and the dialog says why.
class WindowHistory : public QObject {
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
    collector::RunObserver* observer() const;

    /// Takes the [history] settings. Turned off, the next run is not recorded (one under way
    /// still is); turned on, the next run is (the file itself is first opened then).
    void applySettings(const settings::History& settings);
    /// True when the next run will be recorded.
    bool recording() const;

    /// Before a run starts: hands the new run's record to the recorder, which answers batch by
    /// batch which of the run's links earlier runs recorded; returns at once. A row is marked
    /// new when the answer for its link arrives (queued to the window's thread).
    void runStarting();
    /// The window is closing: the recorder stops waiting for a history file another program
    /// holds (what it cannot write at once is not recorded), so the close is not held up.
    void shutDown();

    /// Opens 采集记录… (not waiting for it to close).
    void openDialog();
    HistoryDialog* dialog() const { return m_dialog; }
    /// Why there is no history, for the dialog; empty when there is one.
    const QString& problem() const { return m_problem; }

    /// Opens the export's save dialog through `driver` (tests), as SaveDialog::choose does.
    void setSaveDialogDriver(SaveDialog::Driver driver);

private:

    void makeRecorder();
    // Reads the recorder's failures and says them in status part 0.
    void sayFailures();
    void sayFailureAgainAfterRun();
    void showNewRowCount(int count);

    MainWindow& m_window;
    results::ColumnSnapshot& m_snapshot;
    std::filesystem::path m_programDirectory;
    settings::History m_settings;
    std::unique_ptr<history::RunRecorder> m_recorder;
    std::unique_ptr<history::RecorderRelay> m_relay;
    QString m_problem;
    std::uint64_t m_linksQuestion = 0; // the known-link question asked last; older answers are dropped
    // A failure said during a run, said again once the run's own end texts are shown.
    std::string m_failureSaid;
    QTimer m_afterRun;
    QMenu* m_menu = nullptr;
    HistoryDialog* m_dialog = nullptr;
    SaveDialog::Driver m_saveDialogDriver;
};

} // namespace app
