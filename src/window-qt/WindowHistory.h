#pragma once

#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "window-qt/SaveFileDialog.h"
#include "history/WindowRecording.h"

class QMenu;
class QAction;

namespace results {
class ColumnSnapshot;
}

namespace qtwindow {

class HistoryDialog;
class MainWindow;

/// The window's side of the run history (history::WindowRecording, which the window session
/// owns): the 历史 menu with 采集记录… and the dialog that lists, loads, compares and exports
/// runs. When the file cannot be used (a newer or damaged file) the window runs without
/// recording, and the dialog says why.
class WindowHistory : public QObject {
    Q_OBJECT

public:
    /// `recording` must outlive this.
    WindowHistory(MainWindow& window, history::WindowRecording& recording, results::ColumnSnapshot& snapshot,
                  QObject* parent = nullptr);
    ~WindowHistory() override;

    /// The 历史 menu; its caption carries the count of new rows in the list.
    QMenu* menu() const { return m_menu; }

    /// True when the next run will be recorded.
    bool recording() const { return m_recording.recording(); }

    /// Opens 采集记录… (not waiting for it to close).
    void openDialog();
    HistoryDialog* dialog() const { return m_dialog; }
    /// Why there is no history, for the dialog; empty when there is one.
    QString problem() const;

    /// Opens the export's save dialog through `driver` (tests), as SaveFileDialog::choose does.
    void setSaveDialogDriver(SaveFileDialog::Driver driver);

private:
    void showNewRowCount(int count);

    MainWindow& m_window;
    history::WindowRecording& m_recording;
    results::ColumnSnapshot& m_snapshot;
    QMenu* m_menu = nullptr;
    HistoryDialog* m_dialog = nullptr;
    SaveFileDialog::Driver m_saveDialogDriver;
};

} // namespace qtwindow
