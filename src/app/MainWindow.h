#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include <QString>
#include <QWidget>

#include "app/StatusBar.h"
#include "results/WindowPort.h"

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTableView;

namespace collector {
class CollectionRun;
}

namespace app {

struct AppState;
class MainWindowPort;
class ResultsModel;
class ResultsTableMenu;
class SaveDialog;

/// The program's one window: the list filters, collection settings, filter keywords and
/// search keywords down the left, the results list on the right, the status bar along the
/// bottom. Every widget carries its control name as objectName. Texts cross to the core as GBK
/// through port(); the window itself works in QStrings.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// Client area size.
    static constexpr int kWidth = 1246;
    static constexpr int kHeight = 638;

    /// Opens the save dialog in place of exec(): receives the configured dialog and answers
    /// QDialog::Accepted or QDialog::Rejected (typically by calling its accept() or reject()).
    using SaveDialogDriver = std::function<int(QFileDialog& dialog)>;

    /// `state` must outlive the window. `programDirectory` holds data/filtration.ini and the
    /// files a run writes; `keywordBaseUrl` is the keyword server, `searchBaseUrl` the item search.
    MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
               std::string searchBaseUrl, QWidget* parent = nullptr);
    /// Stops a run or fetch in progress before the widgets go.
    ~MainWindow() override;

    /// Shows the window centred on its screen and runs the start-up sequence: the start-up
    /// status texts around the filter keyword load.
    void startUp();

    /// The window as the collector and the list tools use it.
    results::WindowPort& port();
    ResultsModel& resultsModel();
    /// The results list's right-click menu, copy and double-click behaviour.
    ResultsTableMenu& resultsTableMenu();

    // Operations on the controls, on the window's thread. Core texts are GBK with CR LF.
    std::string boxText(results::Box box) const;
    void setBoxText(results::Box box, const std::string& text);
    int shopTypeSelection() const;
    void setStartButtonEnabled(bool enabled);
    void setStatusText(int part, const std::string& text, StatusBar::Paint paint = StatusBar::Paint::Now);
    QString statusText(int part) const;
    /// Opens 通用对话框2 in `startFolder` proposing the last confirmed path (or the initial
    /// name); true and `chosen` set when a name is confirmed.
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen);
    void setSaveDialogDriver(SaveDialogDriver driver);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void startCollection();
    void exportLinks();
    void runCommissionFilter();
    void runExpenditureFilter();
    void fetchFilterKeywords();

private:
    void buildLayout();
    /// Keeps the port's copies of the boxes and the shop type in step with the controls.
    void watchBoxes();
    void shutDown();
    QWidget* boxWidget(results::Box box) const;

    AppState& m_state;
    std::filesystem::path m_programDirectory;
    std::string m_keywordBaseUrl;

    std::array<QWidget*, results::kBoxCount> m_boxes{}; // by results::Box
    QComboBox* m_shopTypeCombo = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_commissionFilterButton = nullptr;
    QPushButton* m_expenditureFilterButton = nullptr;
    QPushButton* m_keywordFilterButton = nullptr;
    QPushButton* m_fetchButton = nullptr;
    QTableView* m_resultsView = nullptr;
    ResultsModel* m_resultsModel = nullptr;
    ResultsTableMenu* m_resultsTableMenu = nullptr;
    StatusBar* m_statusBar = nullptr;
    SaveDialog* m_saveDialog = nullptr;
    SaveDialogDriver m_saveDialogDriver;

    std::atomic<bool> m_fetchAbort{false};
    bool m_fetching = false;

    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<collector::CollectionRun> m_run;
};

} // namespace app
