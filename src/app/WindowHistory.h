#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include <QObject>
#include <QString>

#include "app/SaveDialog.h"
#include "settings/Settings.h"

class QMenu;
class QAction;

namespace collector {
class RunObserver;
}
namespace history {
class HistoryStore;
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
/// When the history file cannot be used (a newer or damaged file) the window runs without
/// recording, and the dialog says why.
class WindowHistory : public QObject {
    Q_OBJECT

public:
    /// Records with the default settings until applySettings() says otherwise; the history
    /// file is opened when settings are applied or the first run starts.
    WindowHistory(MainWindow& window, results::ColumnSnapshot& snapshot, std::filesystem::path programDirectory,
                  QObject* parent = nullptr);
    ~WindowHistory() override;

    /// The 历史 menu; its caption carries the count of new rows in the list.
    QMenu* menu() const { return m_menu; }
    /// The run observer that records runs; each run goes to the recorder chosen as it starts.
    collector::RunObserver* observer() const;

    /// Takes the [history] settings. Turned off, the next run is not recorded (one under way
    /// still is); turned on, the history file is opened now, so the dialog can say why it
    /// cannot be.
    void applySettings(const settings::History& settings);
    /// True when the next run will be recorded.
    bool recording() const;

    /// Before a run starts: writes what is still waiting of the last run, marks the links
    /// recorded so far as known to the list, and opens the new run's record.
    void runStarting();

    /// Opens 采集记录… (not waiting for it to close).
    void openDialog();
    HistoryDialog* dialog() const { return m_dialog; }
    /// Why there is no history, for the dialog; empty when there is one.
    const QString& problem() const { return m_problem; }

    /// Opens the export's save dialog through `driver` (tests), as SaveDialog::choose does.
    void setSaveDialogDriver(SaveDialog::Driver driver);

private:
    class Relay;

    void openRecorder();
    void showNewRowCount(int count);

    MainWindow& m_window;
    results::ColumnSnapshot& m_snapshot;
    std::filesystem::path m_programDirectory;
    settings::History m_settings;
    std::unique_ptr<history::RunRecorder> m_recorder;
    std::unique_ptr<Relay> m_relay;
    QString m_problem;
    QMenu* m_menu = nullptr;
    HistoryDialog* m_dialog = nullptr;
    SaveDialog::Driver m_saveDialogDriver;
};

} // namespace app
