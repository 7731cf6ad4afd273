#pragma once

#include <array>
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <QString>
#include <QWidget>

#include "window-qt/StatusBar.h"
#include "listtools/RowSort.h"
#include "results/WindowPort.h"
#include "window-core/SaveFlows.h"
#include "web/PlainGet.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "window-core/WindowLayout.h"

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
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
class RunFailureNotice;
class RunProgressBar;
class SaveDialog;
class SettingsDialog;
class WindowHistory;

/// The program's one window: the menu bar at the top; below it the client area with the list
/// filters, collection settings, filter keywords and search keywords down the left, the
/// results list on the right, the status bar along the bottom. Every control carries its
/// control name as objectName. Texts cross to the core as GBK
/// through port(); the window itself works in QStrings.
class MainWindow : public QWidget {
    Q_OBJECT

public:
    /// Client area size: the area below the menu bar that holds every control.
    static constexpr int kWidth = windowcore::kClientWidth;
    static constexpr int kHeight = windowcore::kClientHeight;

    /// Opens the save dialog in place of exec(): receives the configured dialog and answers
    /// QDialog::Accepted or QDialog::Rejected (typically by calling its accept() or reject()).
    using SaveDialogDriver = std::function<int(QFileDialog& dialog)>;
    /// Opens the settings dialog in place of exec(), as SaveDialogDriver does.
    using SettingsDialogDriver = std::function<int(SettingsDialog& dialog)>;

    /// `state` must outlive the window. `programDirectory` holds data/filtration.ini,
    /// data/settings.toml and the files a run writes; `keywordBaseUrl` is the keyword server,
    /// `searchBaseUrl` the item search, unless the settings file names others.
    MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
               std::string searchBaseUrl, QWidget* parent = nullptr);
    /// Stops a run or fetch in progress before the widgets go.
    ~MainWindow() override;

    /// Shows the window centred on its screen and runs the start-up sequence: the start-up
    /// status texts around the filter keyword load, then the settings file. Status part 0 ends by
    /// naming what went wrong on the way (a keyword file that cannot be read, no user folder, a
    /// settings file with an error, which is left as it is while the window works with the
    /// defaults), if anything did.
    void startUp();

    /// Tells startUp() that the per-user folder could not be made, so the program directory is
    /// the executable's folder, where files usually cannot be saved.
    void setUserFolderUnavailable(bool unavailable);

    /// The area below the menu bar that holds every control, kWidth x kHeight.
    QWidget* clientArea() const { return m_clientArea; }
    /// The menu bar above the client area: 设置… first, later menus after it.
    QMenuBar* menuBar() const { return m_menuBar; }
    /// The settings in force: later runs and fetches use them.
    const settings::Settings& currentSettings() const { return m_settings; }
    void setSettingsDialogDriver(SettingsDialogDriver driver);

    /// The window as the collector and the list tools use it.
    results::WindowPort& port();
    ResultsModel& resultsModel();
    /// The results list's right-click menu, copy and double-click behaviour.
    ResultsTableMenu& resultsTableMenu();
    /// The run history: recording, new rows tinted, the 历史 menu.
    WindowHistory& history();
    /// The run's progress in the menu bar's right corner, shown while a run is active.
    RunProgressBar& runProgress();
    /// What a run that ended with failed pages says about them, beside the window.
    RunFailureNotice& runFailures();
    /// True while a collection run is active.
    bool collectionRunning() const;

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
    /// 设置…: opens the settings dialog; OK saves the file and applies the values.
    void editSettings();
    void runKeywordFilter();
    /// A click on a column header: sorts the list by that column, ascending; a second click on
    /// the same column sorts it descending, and so on.
    void sortByColumn(int column);
    void showAbout();

private:
    void buildMenuBar();
    void buildLayout();
    QTableView* buildResultsList(QWidget* parent);
    /// Reads data/settings.toml over the defaults, the proxy password from the environment;
    /// answers the file's problem, if it has one (the window then works with the defaults).
    std::optional<settings::FileProblem> readSettings();
    void applySettings(const settings::Settings& values);
    /// Keeps the port's copies of the boxes and the shop type in step with the controls.
    void watchBoxes();
    /// The end of a filter keyword fetch, queued by the download's helper thread.
    void finishFilterKeywordFetch();
    void shutDown();
    QWidget* boxWidget(results::Box box) const;

    AppState& m_state;
    std::filesystem::path m_programDirectory;
    // The values without a settings file: the addresses the window was made with.
    settings::Settings m_defaultSettings;
    settings::Settings m_settings;
    SettingsDialogDriver m_settingsDialogDriver;

    QMenuBar* m_menuBar = nullptr;
    QWidget* m_clientArea = nullptr;

    std::array<QWidget*, results::kBoxCount> m_boxes{}; // by results::Box
    QComboBox* m_shopTypeCombo = nullptr;
    QPushButton* m_startButton = nullptr;
    QPushButton* m_exportButton = nullptr;
    QPushButton* m_commissionFilterButton = nullptr;
    QPushButton* m_expenditureFilterButton = nullptr;
    QPushButton* m_keywordFilterButton = nullptr;
    QPushButton* m_fetchButton = nullptr;
    // The buttons by the action they run (windowcore::Action).
    std::array<QPushButton*, static_cast<std::size_t>(windowcore::Action::ExportLinks) + 1> m_buttons{};
    QTableView* m_resultsView = nullptr;
    ResultsModel* m_resultsModel = nullptr;
    ResultsTableMenu* m_resultsTableMenu = nullptr;
    WindowHistory* m_history = nullptr;
    RunProgressBar* m_runProgress = nullptr;
    RunFailureNotice* m_runFailures = nullptr;
    StatusBar* m_statusBar = nullptr;
    SaveDialog* m_saveDialog = nullptr;
    windowcore::SaveFlow m_linkExport{windowcore::Export::Links};

    bool m_userFolderUnavailable = false;

    // The filter keyword fetch under way, if any: the helper downloading, the answer it
    // leaves for finishFilterKeywordFetch(), and the flag that aborts it.
    std::thread m_fetchHelper;
    web::PlainGetResult m_fetchAnswer;
    std::atomic<bool> m_fetchAbort{false};
    bool m_fetching = false;

    int m_sortColumn = -1; // the column the list was sorted by last, -1 for none
    listtools::SortOrder m_sortOrder = listtools::SortOrder::Ascending;

    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<collector::CollectionRun> m_run;
};

} // namespace app
