#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QString>
#include <QTimer>
#include <QWidget>

#include "window-qt/StatusBar.h"
#include "results/WindowPort.h"
#include "window-core/SaveFlows.h"
#include "settings/Settings.h"
#include "window-core/WindowLayout.h"
#include "window-core/WindowSession.h"
#include "window-core/WindowView.h"

class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QAction;
class QPushButton;
class QTableView;

namespace qtwindow {

struct AppState;
class MainWindowPort;
class ResultsTable;
class ResultsTableMenu;
class RunFailureNotice;
class RunProgressBar;
class SaveFileDialog;
class SettingsDialog;
class WatchDialog;
class WatchListDialog;
class WindowHistory;

/// The program's one window: the menu bar at the top; below it the client area with the list
/// filters, collection settings, filter keywords and search keywords down the left, the
/// results list on the right, the status bar along the bottom. Every control carries its
/// control name as objectName. Texts cross to the core as GBK
/// through port(); the window itself works in QStrings. What a click or a run's event does is the
/// session's decision (windowcore::WindowSession); the window draws it as its WindowView.
class MainWindow : public QWidget, private windowcore::WindowView {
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
    /// Opens 保存为定时采集… (and 编辑… of 定时采集) in place of exec(), and 定时采集 itself (tests).
    using WatchDialogDriver = std::function<int(WatchDialog& dialog)>;
    using WatchListDriver = std::function<int(WatchListDialog& dialog)>;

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
    const settings::Settings& currentSettings() const { return m_session->currentSettings(); }
    void setSettingsDialogDriver(SettingsDialogDriver driver);
    void setWatchDialogDrivers(WatchDialogDriver watchDriver, WatchListDriver listDriver);

    /// The window as the collector and the list tools use it.
    results::WindowThreadPort& port() override;
    /// The window's decisions.
    windowcore::WindowSession& session() { return *m_session; }
    ResultsTable& resultsTable();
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
    /// Sets a status part's text; `paintNow` paints it before returning, otherwise it shows at the
    /// status bar's pace (StatusBar::Paint::Soon).
    void setStatusText(int part, const std::string& text, bool paintNow = true);
    QString statusText(int part) const;
    /// Opens 通用对话框2 in `startFolder` proposing the last confirmed path (or the initial
    /// name); true and `chosen` set when a name is confirmed.
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen);
    void setSaveDialogDriver(SaveDialogDriver driver);

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    /// 在线获取 (also reached by name, as a second click would while the button is off).
    void fetchFilterKeywords();
    void showAbout() override;

private:
    void buildMenuBar();
    void buildLayout();
    QTableView* buildResultsList(QWidget* parent);
    /// Keeps the port's copies of the boxes and the shop type in step with the controls.
    void watchBoxes();
    QWidget* boxWidget(results::Box box) const;

    // windowcore::WindowView
    void enableControl(Control control, bool enabled) override;
    void showShopType(int selection) override;
    void showSortIndicator(int column, listtools::SortOrder order) override;
    void showProgress(double doneShare, const std::string& text) override;
    void hideProgress() override;
    void showNotice(const std::vector<std::string>& lines) override;
    void hideNotice() override;
    std::optional<settings::Settings> askSettings(const settings::Settings& current) override;
    void showHistory() override;
    bool askWatch(windowcore::WatchForm& form) override;
    void showWatches(windowcore::WatchListModel& list) override;
    void clearNewLinks() override;
    void addNewLinks(const std::vector<std::string>& links) override;
    void showRowMarks(const windowcore::RowMarks& marks) override;
    void startTimer(Timer timer, int intervalMs) override;
    void stopTimer(Timer timer) override;
    void post(std::function<void()> call) override;
    QTimer& timer(Timer which);

    AppState& m_state;
    std::filesystem::path m_programDirectory;
    SettingsDialogDriver m_settingsDialogDriver;
    WatchDialogDriver m_watchDialogDriver;
    WatchListDriver m_watchListDriver;

    QMenuBar* m_menuBar = nullptr;
    QAction* m_stopAction = nullptr;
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
    ResultsTable* m_resultsTable = nullptr;
    ResultsTableMenu* m_resultsTableMenu = nullptr;
    WindowHistory* m_history = nullptr;
    RunProgressBar* m_runProgress = nullptr;
    RunFailureNotice* m_runFailures = nullptr;
    StatusBar* m_statusBar = nullptr;
    SaveFileDialog* m_saveDialog = nullptr;
    windowcore::SaveFlow m_linkExport{windowcore::Export::Links};

    bool m_userFolderUnavailable = false;
    QTimer m_progressTimer;
    QTimer m_afterRunTimer;

    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<windowcore::WindowSession> m_session;
};

} // namespace qtwindow
