#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QDialog>

#include "window-qt/SaveFileDialog.h"
#include "window-core/HistoryDialogModel.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace qtwindow {

/// 采集记录…: draws windowcore::HistoryDialogModel (the runs, 载入, 比较, 导出CSV and what they
/// say, the alerts of the selected or the last run) and forwards the buttons and the selection
/// to it.
class HistoryDialog : public QDialog {
    Q_OBJECT

public:
    using LoadRun = windowcore::HistoryDialogModel::LoadRun;

    HistoryDialog(std::filesystem::path historyFile, std::filesystem::path programDirectory, LoadRun loadRun,
                  QWidget* parent = nullptr);
    ~HistoryDialog() override;

    /// Reads the runs again; a file that cannot be read is said in the message line.
    void refresh(const QString& problem = {});
    void setSaveDialogDriver(SaveFileDialog::Driver driver);
    /// Selects the runs shown at these rows of the run table (0-based).
    void selectRuns(const std::vector<int>& tableRows);

    QTableWidget* runsTable() const { return m_runsTable; }
    QTableWidget* diffTable() const { return m_diffTable; }
    QTableWidget* alertsTable() const { return m_alertsTable; }
    QString alertsCaption() const;
    QString message() const;

public slots:
    void loadSelectedRun();
    void compareSelectedRuns();
    void exportCsv();

private:
    /// The rows of the runs table selected, 0-based.
    std::vector<int> selectedRows() const;
    /// Shows the model's line.
    void showMessage();
    void showDiff();
    void showAlerts();

    windowcore::HistoryDialogModel m_model;
    std::filesystem::path m_programDirectory; // its export opens in windowcore::exportStartFolder()
    QTableWidget* m_runsTable = nullptr;
    QTableWidget* m_diffTable = nullptr;
    QLabel* m_alertsCaption = nullptr;
    QTableWidget* m_alertsTable = nullptr;
    QLabel* m_message = nullptr;
    SaveFileDialog* m_saveDialog = nullptr;
    windowcore::SaveFlow m_export{windowcore::Export::History};
};

} // namespace qtwindow
