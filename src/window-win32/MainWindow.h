#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <windows.h>

#include "window-win32/AppState.h"
#include "window-win32/ResultsView.h"
#include "window-win32/SaveFileDialog.h"
#include "collector/RunProgress.h"
#include "results/WindowPort.h"
#include "settings/Settings.h"
#include "settings/SettingsFile.h"
#include "web/PlainGet.h"
#include "window-core/WindowLayout.h"

namespace collector {
class CollectionRun;
}

namespace win32window {

class MainWindowPort;
class RunFailureNotice;
class WindowHistory;

/// The ids of the window's controls and menu commands (GetDlgItem finds a control by its id).
/// Box b of results::Box has the id kFirstBoxId + b.
enum ControlId : int {
    kFirstBoxId = 1000,
    kShopTypeId = 1100,   // 组合框1
    kStartButtonId,       // 按钮_高佣开始采集
    kExportLinksButtonId, // 按钮_高佣导出网址
    kCommissionFilterButtonId,
    kExpenditureFilterButtonId,
    kKeywordFilterButtonId,  // 按钮_高佣关键词过滤
    kFetchButtonId,          // 按钮_高佣在线获取
    kResultsListId,          // 超级列表框_高佣采集宝贝
    kStatusBarId,            // 状态条1
    kSettingsCommand = 2000, // 设置…
    kHistoryRecordsCommand,  // 历史 → 采集记录…
    kAboutCommand,           // 关于
    kRunProgressItem,        // the run's progress, at the menu bar's right end
    kHistoryMenuItem,        // 历史, the menu bar's entry that opens the history menu
};

/// The id a control of the layout table gets: its box's, its action's or its kind's; 0 for a
/// group box and -1 for a label, which are found by their captions.
int controlId(const windowcore::ControlLayout& control);

/// The program's one window, natively: the menu bar at the top (设置…, 历史, 关于 and the run's
/// progress at its right end); below it the client area of kWidth x kHeight with the list
/// filters, collection settings, filter keywords and search keywords down the left, the results
/// list on the right and the status bar along the bottom. Texts cross to the core as GBK
/// through port(); the controls work in UTF-16. Used on the thread that made it.
class MainWindow {
public:
    static constexpr int kWidth = windowcore::kClientWidth;
    static constexpr int kHeight = windowcore::kClientHeight;

    /// `state` must outlive the window. `programDirectory` holds data/filtration.ini,
    /// data/settings.toml and the files a run writes; `keywordBaseUrl` is the keyword server,
    /// `searchBaseUrl` the item search, unless the settings file names others.
    MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
               std::string searchBaseUrl);
    /// Stops a run or fetch in progress and destroys the window if it is still there.
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Makes the window and its controls, hidden. `quitOnClose`: closing the window ends the
    /// thread's message loop (the program's window; tests make windows without it).
    bool create(bool quitOnClose);
    /// Shows the window centred on the screen's work area and runs the start-up sequence, as
    /// the Qt window's startUp() does.
    void startUp();
    void setUserFolderUnavailable(bool unavailable) { m_userFolderUnavailable = unavailable; }

    HWND handle() const { return m_window; }
    HWND control(int id) const { return GetDlgItem(m_window, id); }
    HWND boxControl(results::Box box) const { return control(kFirstBoxId + static_cast<int>(box)); }
    HMENU menuBar() const { return m_menuBar; }
    /// True once the window has been closed (or was never made).
    bool closed() const { return m_window == nullptr; }

    results::WindowPort& port();
    ResultsView& resultsView() { return m_results; }
    RunFailureNotice& runFailures() { return *m_runFailures; }
    const settings::Settings& currentSettings() const { return m_settings; }
    bool collectionRunning() const;
    /// True while the run's progress shows in the menu bar.
    bool progressShown() const { return m_progressShown; }
    /// The progress text shown now (GBK), empty while hidden.
    const std::string& progressText() const { return m_progressText; }
    /// The caption of the 历史 menu now.
    std::wstring historyMenuCaption() const;
    /// The captions of the menu entries the window draws itself, by command (kHistoryMenuItem
    /// for 历史), as they show now.
    std::wstring menuCaption(UINT command) const;

    // Operations on the controls, on the window's thread. Core texts are GBK with CR LF.
    std::string boxText(results::Box box) const;
    void setBoxText(results::Box box, const std::string& text);
    int shopTypeSelection() const;
    void setStartButtonEnabled(bool enabled);
    /// Sets a status part's text; `paintNow` paints it before returning.
    void setStatusText(int part, const std::string& text, bool paintNow = true);
    /// The tooltip of a status part: part 0's whole text while the part cuts it, else empty.
    std::wstring statusTip(int part) const;
    /// The text of a status part as the status bar holds it.
    std::wstring statusText(int part) const;
    bool runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen);
    void setSaveDialogDriver(SaveFileDialog::Driver driver) { m_saveDialog.setDriver(std::move(driver)); }

    // The handlers, on the window's thread (a click calls them; tests may call them directly).
    void startCollection();
    void exportLinks();
    void runCommissionFilter();
    void runExpenditureFilter();
    void runKeywordFilter();
    void fetchFilterKeywords();
    void editSettings();
    /// A click on a column header: sorts by it ascending; the next click on it, descending.
    void sortByColumn(int column);
    /// Applies settings as 设置… does after 确定: saves nothing.
    void applySettings(const settings::Settings& values);

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void buildMenuBar();
    void buildLayout();
    void addShopTypeCombo(RECT area, int id);
    void addStatusBar(int id);
    /// True when status part `part` is too narrow for `text`.
    bool statusPartCuts(int part, const std::wstring& text) const;
    HWND addControl(const wchar_t* type, const std::wstring& text, DWORD style, DWORD exStyle, RECT place, int id);
    void onCommand(int id, int code, HWND from);
    bool onNotify(const NMHDR& header, LRESULT& result);
    void onContextMenu(HWND from, POINT at);
    LRESULT colourStatic(HDC dc, HWND control);
    void addMenuItem(HMENU menu, UINT command, HMENU submenu, const std::wstring& caption);
    void measureMenuItem(MEASUREITEMSTRUCT& item);
    void drawMenuItem(const DRAWITEMSTRUCT& item);
    void drawProgress(const DRAWITEMSTRUCT& item);
    void refreshProgress();
    void progressOver();
    std::optional<settings::FileProblem> readSettings();
    void finishFilterKeywordFetch();
    void shutDown();
    int px(int value) const { return MulDiv(value, m_dpi, 96); }

    AppState& m_state;
    std::filesystem::path m_programDirectory;
    settings::Settings m_defaultSettings;
    settings::Settings m_settings;
    bool m_userFolderUnavailable = false;
    bool m_quitOnClose = false;
    bool m_shutDown = false;

    HWND m_window = nullptr;
    HMENU m_menuBar = nullptr;
    HMENU m_historyMenu = nullptr;
    HWND m_statusBar = nullptr;
    HFONT m_font = nullptr;
    HFONT m_listFont = nullptr;
    int m_dpi = 96;
    std::vector<HWND> m_groupBoxes;
    std::map<UINT, std::wstring> m_menuCaptions; // by command, the entries drawn by the window
    ResultsView m_results;
    std::array<std::wstring, results::kStatusPartCount> m_statusTexts;
    SaveFileDialog m_saveDialog; // 通用对话框2
    windowcore::SaveFlow m_linkExport{windowcore::Export::Links};

    // The filter keyword fetch under way: the helper downloading, its answer, the abort flag.
    std::thread m_fetchHelper;
    web::PlainGetResult m_fetchAnswer;
    std::atomic<bool> m_fetchAbort{false};
    bool m_fetching = false;

    int m_sortColumn = -1;
    bool m_sortDescending = false;

    // The run's progress in the menu bar.
    collector::RunProgressTracker m_progress;
    std::chrono::steady_clock::time_point m_runStart{};
    bool m_progressShown = false;
    double m_progressShare = 0;
    std::string m_progressText;

    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<RunFailureNotice> m_runFailures;
    std::unique_ptr<WindowHistory> m_history;
    std::unique_ptr<collector::CollectionRun> m_run;
};

/// Runs the thread's message loop until WM_QUIT, with the dialog keys (Tab, Shift+Tab) of
/// `window`; answers the exit code WM_QUIT carried.
int runMessageLoop(HWND window);

/// Handles the messages waiting on this thread, the dialog keys of `window` included; false
/// once WM_QUIT was among them.
bool handleWaitingMessages(HWND window);

} // namespace win32window
