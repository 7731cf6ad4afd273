#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "window-qt/SaveDialog.h"
#include "history/RunDiff.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace history {
class HistoryStore;
}

namespace app {

/// 采集记录…: the recorded runs (as kestrava-collect history lists them). 载入 puts the selected
/// run's rows into the results list as a run fills it; 比较 shows what changed from the earlier
/// to the later of two selected runs; 导出CSV saves the comparison shown, or else the selected
/// run's rows, as CSV. The history file is opened for reading each time the dialog is.
class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    /// Receives a run's rows to put into the results list, with the run's number; false when
    /// the list cannot take them now (a run is filling it).
    using LoadRun = std::function<bool(std::int64_t run, std::vector<history::RecordedRow> rows)>;

    HistoryDialog(std::filesystem::path historyFile, std::filesystem::path exportFolder, LoadRun loadRun,
                  QWidget* parent = nullptr);
    ~HistoryDialog() override;

    /// Reads the runs again; a file that cannot be read is said in the message line.
    void refresh(const QString& problem = {});
    void setSaveDialogDriver(SaveDialog::Driver driver);
    /// Selects the runs shown at these rows of the run table (0-based).
    void selectRuns(const std::vector<int>& tableRows);

    QTableWidget* runsTable() const { return m_runsTable; }
    QTableWidget* diffTable() const { return m_diffTable; }
    QString message() const;

public slots:
    void loadSelectedRun();
    void compareSelectedRuns();
    void exportCsv();

private:
    std::vector<std::int64_t> selectedRuns() const;
    void say(const QString& text);

    std::filesystem::path m_historyFile;
    std::filesystem::path m_exportFolder;
    LoadRun m_loadRun;
    std::unique_ptr<history::HistoryStore> m_store;
    QTableWidget* m_runsTable = nullptr;
    QTableWidget* m_diffTable = nullptr;
    QLabel* m_message = nullptr;
    SaveDialog* m_saveDialog = nullptr;
    SaveDialog::Driver m_saveDialogDriver;
    // The comparison shown, for the export; empty lines and no runs when none is.
    std::vector<history::DiffLine> m_diff;
    bool m_diffShown = false;
};

} // namespace app
