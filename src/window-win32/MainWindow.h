#pragma once

#include <array>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "window-win32/AppState.h"
#include "window-win32/ResultsTable.h"
#include "window-win32/ResultsTableMenu.h"
#include "window-win32/SaveFileDialog.h"
#include "results/WindowPort.h"
#include "settings/Settings.h"
#include "window-core/SaveFlows.h"
#include "window-core/WindowLayout.h"
#include "window-core/WindowSession.h"
#include "window-core/WindowView.h"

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
    kStopCommand,            // 停止采集
    kTemplatesCommand,       // 文案模板…
    kSaveWatchCommand,       // 保存为定时采集…
    kWatchesCommand,         // 定时采集
};

/// The id a control of the layout table gets: its box's, its action's or its kind's; 0 for a
/// group box and -1 for a label, which are found by their captions.
int controlId(const windowcore::ControlLayout& control);

/// The program's one window, natively: the menu bar at the top (设置…, 文案模板…, 历史, 关于 and the run's
/// progress at its right end); below it the client area of kWidth x kHeight with the list
/// filters, collection settings, filter keywords and search keywords down the left, the results
/// list on the right and the status bar along the bottom. Texts cross to the core as GBK
/// through port(); the controls work in UTF-16. Used on the thread that made it. What a click
/// or a run's event does is the session's decision (windowcore::WindowSession); the window draws
/// it as its WindowView.
class MainWindow : private windowcore::WindowView {
public:
    static constexpr int kWidth = windowcore::kClientWidth;
    static constexpr int kHeight = windowcore::kClientHeight;

    /// `state` must outlive the window. `programDirectory` holds data/filtration.ini,
    /// data/settings.toml and the files a run writes; `keywordBaseUrl` is the keyword server,
    /// `searchBaseUrl` the item search, unless the settings file names others.
    MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
               std::string searchBaseUrl);
    /// Stops a run or fetch in progress and destroys the window if it is still there.
    ~MainWindow() override;
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    /// Makes the window and its controls, hidden. `quitOnClose`: closing the window ends the
    /// thread's message loop (the program's window; tests make windows without it).
    bool create(bool quitOnClose);
    /// Shows the window centred on the screen's work area and runs the session's start-up.
    void startUp();
    void setUserFolderUnavailable(bool unavailable) { m_userFolderUnavailable = unavailable; }

    HWND handle() const { return m_window; }
    HWND control(int id) const { return GetDlgItem(m_window, id); }
    HWND boxControl(results::Box box) const { return control(kFirstBoxId + static_cast<int>(box)); }
    HMENU menuBar() const { return m_menuBar; }
    /// True once the window has been closed (or was never made).
    bool closed() const { return m_window == nullptr; }

    results::WindowThreadPort& port() override;
    /// The window's decisions.
    windowcore::WindowSession& session() { return *m_session; }
    ResultsTable& resultsTable() { return m_results; }
    RunFailureNotice& runFailures() { return *m_runFailures; }
    const settings::Settings& currentSettings() const { return m_session->currentSettings(); }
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
    /// Hands a row's link to `opener` in place of the browser (tests); empty: the browser.
    void setLinkOpener(std::function<bool(const std::wstring& link)> opener) { m_linkOpener = std::move(opener); }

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
    void shutDown();
    /// Runs the calls post() queued, on the window's thread.
    void runPostedCalls();
    int px(int value) const { return MulDiv(value, m_dpi, 96); }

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
    void showAbout() override;
    void clearNewLinks() override;
    void addNewLinks(const std::vector<std::string>& links) override;
    void showRowMarks(const windowcore::RowMarks& marks) override;
    /// The results list as its menu's actions use it.
    ListView listView();
    void startTimer(Timer timer, int intervalMs) override;
    void stopTimer(Timer timer) override;
    void post(std::function<void()> call) override;

    AppState& m_state;
    std::filesystem::path m_programDirectory;
    settings::Addresses m_builtInAddresses;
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
    ResultsTable m_results;
    std::array<std::wstring, results::kStatusPartCount> m_statusTexts;
    SaveFileDialog m_saveDialog; // 通用对话框2
    windowcore::SaveFlow m_linkExport{windowcore::Export::Links};
    std::function<bool(const std::wstring& link)> m_linkOpener;

    // The run's progress in the menu bar, as the session last showed it.
    bool m_progressShown = false;
    double m_progressShare = 0;
    std::string m_progressText;

    // What post() queued for the window's thread; kept until the window is gone.
    std::mutex m_postedMutex;
    std::deque<std::function<void()>> m_posted;

    std::unique_ptr<MainWindowPort> m_port;
    std::unique_ptr<RunFailureNotice> m_runFailures;
    std::unique_ptr<windowcore::WindowSession> m_session;
    std::unique_ptr<WindowHistory> m_history;
};

/// Runs the thread's message loop until WM_QUIT, with the dialog keys (Tab, Shift+Tab) of
/// `window`; answers the exit code WM_QUIT carried.
int runMessageLoop(HWND window);

/// Handles the messages waiting on this thread, the dialog keys of `window` included; false
/// once WM_QUIT was among them.
bool handleWaitingMessages(HWND window);

} // namespace win32window
