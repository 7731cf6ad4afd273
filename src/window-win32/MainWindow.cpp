#include "window-win32/MainWindow.h"

#include <utility>

#include <commctrl.h>
#include <uxtheme.h>

#include "window-win32/AboutBox.h"
#include "window-win32/Fonts.h"
#include "window-win32/ListActions.h"
#include "window-win32/ListSorting.h"
#include "window-win32/MainWindowPort.h"
#include "window-win32/RunFailureNotice.h"
#include "window-win32/SettingsDialog.h"
#include "window-win32/WideText.h"
#include "window-win32/WindowHistory.h"
#include "history/HistoryTexts.h"
#include "results/WindowTexts.h"

namespace win32window {

using results::Box;

namespace {

constexpr wchar_t kWindowClass[] = L"KestravaMainWindow";
// Tells the window's thread that post() queued calls.
constexpr UINT kPostedCallMessage = WM_APP + 3;
constexpr UINT_PTR kProgressTimer = 0x4B02;
constexpr UINT_PTR kAfterRunTimer = 0x4B03;
constexpr COLORREF kGroupCaptionColour = RGB(0, 0, 255);

enum class Align { Left, Centre, Right };

RECT place(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

bool registerWindowClass(WNDPROC procedure) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = kWindowClass;
    return RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

MainWindow::MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
                       std::string searchBaseUrl)
    : m_state(state), m_programDirectory(std::move(programDirectory)), m_builtInAddresses{std::move(searchBaseUrl),
                                                                                          std::move(keywordBaseUrl)} {}

MainWindow::~MainWindow() {
    shutDown();
    if (m_window != nullptr) {
        m_quitOnClose = false;
        DestroyWindow(m_window);
    }
    m_history.reset();
    m_session.reset();
    m_runFailures.reset();
    m_port.reset();
    if (m_menuBar != nullptr && m_window == nullptr)
        m_menuBar = nullptr; // destroyed with the window
    if (m_font != nullptr)
        DeleteObject(m_font);
    if (m_listFont != nullptr)
        DeleteObject(m_listFont);
}

bool MainWindow::create(bool quitOnClose) {
    m_quitOnClose = quitOnClose;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!registerWindowClass(windowProc))
        return false;
    m_dpi = screenDpi();
    m_font = createChineseFont(12, m_dpi);
    // The list: 14 pixels character height, normal weight, GB2312.
    m_listFont = createChineseFont(14, m_dpi);
    buildMenuBar();
    // Fixed border: title, system menu and minimise; no maximise, no resizing.
    // Not WS_CLIPCHILDREN: the group boxes leave their inside to the window's background.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    RECT outer{0, 0, px(kWidth), px(kHeight)};
    AdjustWindowRectEx(&outer, style, TRUE, exStyle);
    const std::wstring title = fromCoreText(results::windowTitle());
    m_window = CreateWindowExW(exStyle, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                               outer.right - outer.left, outer.bottom - outer.top, nullptr, m_menuBar,
                               GetModuleHandleW(nullptr), this);
    if (m_window == nullptr)
        return false;
    // The menu bar may take more or less room than AdjustWindowRectEx reckoned: the client
    // area keeps its size, the window grows or shrinks around it.
    RECT client{};
    GetClientRect(m_window, &client);
    const int grow = px(kHeight) - (client.bottom - client.top);
    if (grow != 0)
        SetWindowPos(m_window, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top + grow,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    m_port = std::make_unique<MainWindowPort>(*this);
    buildLayout();
    m_runFailures = std::make_unique<RunFailureNotice>(m_window);
    m_session = std::make_unique<windowcore::WindowSession>(static_cast<WindowView&>(*this), m_state.collector,
                                                            m_state.snapshot, m_programDirectory, m_builtInAddresses);
    m_history = std::make_unique<WindowHistory>(*this, m_session->recording(), m_state.snapshot);
    m_results.setNewRowCountListener([this](int) {
        // Set anew, so the bar measures the entry again.
        m_menuCaptions[kHistoryMenuItem] = historyMenuCaption();
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_FTYPE | MIIM_DATA;
        item.fType = MFT_OWNERDRAW;
        item.dwItemData = kHistoryMenuItem;
        SetMenuItemInfoW(m_menuBar, kHistoryMenuItem, FALSE, &item);
        DrawMenuBar(m_window);
    });
    return true;
}

// The menu entries are drawn by the window in its own font: the system's menu font may have no
// Chinese characters (Wine's default has none) and would show boxes.
void MainWindow::buildMenuBar() {
    m_menuBar = CreateMenu();
    addMenuItem(m_menuBar, kSettingsCommand, nullptr, fromCoreText(results::settingsMenuCaption()));
    m_historyMenu = CreatePopupMenu();
    addMenuItem(m_historyMenu, kHistoryRecordsCommand, nullptr, fromCoreText(history::recordsMenuEntry()));
    addMenuItem(m_menuBar, kHistoryMenuItem, m_historyMenu, historyMenuCaption());
    // Off until a run starts.
    addMenuItem(m_menuBar, kStopCommand, nullptr, fromCoreText(results::stopMenuCaption()));
    EnableMenuItem(m_menuBar, kStopCommand, MF_BYCOMMAND | MF_GRAYED);
    addMenuItem(m_menuBar, kAboutCommand, nullptr, fromCoreText(results::aboutMenuCaption()));
    // The run's progress: drawn by the window, at the bar's right end, never chosen.
    AppendMenuW(m_menuBar, MF_OWNERDRAW | MF_RIGHTJUSTIFY | MF_DISABLED, kRunProgressItem, nullptr);
}

void MainWindow::addMenuItem(HMENU menu, UINT command, HMENU submenu, const std::wstring& caption) {
    // The caption stays with the window, which draws it; the entry carries its command.
    m_menuCaptions[command] = caption;
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_FTYPE | MIIM_ID | MIIM_DATA | (submenu != nullptr ? MIIM_SUBMENU : 0u);
    item.fType = MFT_OWNERDRAW;
    item.wID = command;
    item.hSubMenu = submenu;
    item.dwItemData = command;
    InsertMenuItemW(menu, static_cast<UINT>(GetMenuItemCount(menu)), TRUE, &item);
}

std::wstring MainWindow::menuCaption(UINT command) const {
    const auto found = m_menuCaptions.find(command);
    return found != m_menuCaptions.end() ? found->second : std::wstring();
}

void MainWindow::measureMenuItem(MEASUREITEMSTRUCT& item) {
    const std::wstring caption = menuCaption(static_cast<UINT>(item.itemData));
    HDC dc = GetDC(m_window);
    HGDIOBJ before = SelectObject(dc, m_font);
    SIZE size{};
    GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
    SelectObject(dc, before);
    ReleaseDC(m_window, dc);
    const bool inBar = item.itemData != kHistoryRecordsCommand;
    item.itemWidth = static_cast<UINT>(size.cx + px(inBar ? 4 : 32));
    item.itemHeight = static_cast<UINT>(inBar ? GetSystemMetrics(SM_CYMENU) : size.cy + px(8));
}

void MainWindow::drawMenuItem(const DRAWITEMSTRUCT& item) {
    const bool inBar = item.itemData != kHistoryRecordsCommand;
    const bool lit = (item.itemState & (ODS_SELECTED | ODS_HOTLIGHT)) != 0;
    const bool greyed = (item.itemState & (ODS_GRAYED | ODS_DISABLED)) != 0;
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(lit ? COLOR_HIGHLIGHT : inBar ? COLOR_MENUBAR : COLOR_MENU));
    const std::wstring caption = menuCaption(static_cast<UINT>(item.itemData));
    HGDIOBJ before = SelectObject(item.hDC, m_font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(greyed ? COLOR_GRAYTEXT : lit ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
    if (!inBar)
        area.left += px(20);
    DrawTextW(item.hDC, caption.c_str(), static_cast<int>(caption.size()), &area,
              (inBar ? DT_CENTER : DT_LEFT) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, before);
}

std::wstring MainWindow::historyMenuCaption() const {
    return fromCoreText(history::historyMenuCaption(m_results.newRowCount()));
}

HWND MainWindow::addControl(const wchar_t* type, const std::wstring& text, DWORD style, DWORD exStyle, RECT at,
                            int id) {
    HWND control =
        CreateWindowExW(exStyle, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, px(at.left), px(at.top),
                        px(at.right - at.left), px(at.bottom - at.top), m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return control;
}

void MainWindow::buildLayout() {
    // Controls inside a group box are given relative to it and made as the window's own
    // children (their notifications then reach the window), after their group box.
    RECT group{};
    int groupIndex = 0;
    const auto inGroup = [&](int left, int top, int width, int height) {
        return place(group.left + left, group.top + top, width, height);
    };
    const auto addGroup = [&](RECT at, const char* caption) {
        group = at;
        HWND box = addControl(L"BUTTON", wide(caption), BS_GROUPBOX, 0, at, 0);
        // Unthemed, so the caption takes the colour WM_CTLCOLORSTATIC gives it.
        SetWindowTheme(box, L"", L"");
        m_groupBoxes[static_cast<std::size_t>(groupIndex++)] = box;
    };
    const auto addLabel = [&](RECT at, const char* caption, Align align) {
        const DWORD alignment = align == Align::Left ? SS_LEFT : align == Align::Centre ? SS_CENTER : SS_RIGHT;
        addControl(L"STATIC", wide(caption), alignment | SS_CENTERIMAGE | SS_NOPREFIX, 0, at, -1);
    };
    const auto addEdit = [&](RECT at, Box box) {
        HWND edit = addControl(L"EDIT", L"", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, at,
                               kFirstBoxId + static_cast<int>(box));
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0); // no limit
    };
    const auto addTextBox = [&](RECT at, Box box, bool scrollBar) {
        // Enter inserts a line break; lines wrap at the box's width; it scrolls as text grows.
        HWND edit = addControl(L"EDIT", L"",
                               WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL |
                                   (scrollBar ? WS_VSCROLL : 0),
                               WS_EX_CLIENTEDGE, at, kFirstBoxId + static_cast<int>(box));
        SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
    };
    const auto addButton = [&](RECT at, const char* caption, int id) {
        addControl(L"BUTTON", wide(caption), WS_TABSTOP | BS_PUSHBUTTON, 0, at, id);
    };

    // 过滤设置: the two list filters.
    addGroup(place(8, 8, 272, 80), "过滤设置");
    addEdit(inGroup(8, 16, 72, 24), Box::CommissionLow);
    addLabel(inGroup(88, 16, 16, 24), "--", Align::Left);
    addEdit(inGroup(112, 16, 72, 24), Box::CommissionHigh);
    addButton(inGroup(192, 16, 72, 24), "佣金过滤", kCommissionFilterButtonId);
    addEdit(inGroup(8, 48, 72, 24), Box::ExpenditureLow);
    addLabel(inGroup(88, 48, 16, 24), "--", Align::Left);
    addEdit(inGroup(112, 48, 72, 24), Box::ExpenditureHigh);
    addButton(inGroup(192, 48, 72, 24), "支出过滤", kExpenditureFilterButtonId);

    // 采集设置: the collection criteria.
    addGroup(place(8, 96, 272, 176), "采集设置");
    addLabel(inGroup(8, 16, 48, 24), "佣金比例", Align::Right);
    addEdit(inGroup(64, 16, 64, 24), Box::RateLow);
    addLabel(inGroup(136, 16, 24, 24), "% --", Align::Centre);
    addEdit(inGroup(176, 16, 64, 24), Box::RateHigh);
    addLabel(inGroup(248, 16, 8, 24), "%", Align::Centre);
    addLabel(inGroup(8, 48, 48, 24), "月销量", Align::Right);
    addEdit(inGroup(64, 48, 64, 24), Box::MonthlySales);
    addLabel(inGroup(144, 48, 24, 24), "页数", Align::Left);
    addEdit(inGroup(176, 48, 80, 24), Box::PagesPerKeyword);
    addLabel(inGroup(8, 80, 120, 24), "采集活动剩余天数大于", Align::Right);
    addEdit(inGroup(136, 80, 64, 24), Box::DaysLeft);
    addLabel(inGroup(208, 80, 48, 24), "天的宝贝", Align::Right);
    addLabel(inGroup(8, 112, 48, 24), "价格范围", Align::Right);
    addEdit(inGroup(64, 112, 72, 24), Box::PriceLow);
    addLabel(inGroup(144, 112, 16, 24), "--", Align::Left);
    addEdit(inGroup(168, 112, 88, 24), Box::PriceHigh);
    addLabel(inGroup(8, 144, 48, 24), "采集范围", Align::Right);
    // A drop-down list: only the listed entries can be picked. Its window height includes the
    // opened list; the closed field is made 20 pixels high below.
    RECT comboPlace = inGroup(64, 144, 192, 20);
    comboPlace.bottom = comboPlace.top + 200;
    HWND combo = addControl(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, comboPlace, kShopTypeId);
    for (const char* entry : {"所有宝贝", "淘宝", "天猫"})
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(wide(entry).c_str()));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The closed field's height follows the entries' height: set it until the field measures 20
    // pixels (the system may add borders of its own).
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT field{};
        GetWindowRect(combo, &field);
        const int change = px(20) - (field.bottom - field.top);
        const LRESULT itemHeight = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        if (change == 0 || itemHeight <= 0 || itemHeight + change <= 0)
            break;
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight + change);
        SetWindowPos(combo, nullptr, 0, 0, px(192), px(200), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // 过滤关键词: the filter keyword list.
    addGroup(place(8, 280, 272, 144), "过滤关键词");
    addTextBox(inGroup(8, 16, 248, 88), Box::FilterKeywords, true);
    addButton(inGroup(40, 112, 72, 24), "关键词过滤", kKeywordFilterButtonId);
    addButton(inGroup(144, 112, 72, 24), "在线获取", kFetchButtonId);

    // 采集关键词: the search keywords, one per line.
    addGroup(place(8, 432, 272, 144), "采集关键词");
    addTextBox(inGroup(8, 16, 248, 112), Box::SearchKeywords, false);

    RECT listPlace = place(288, 16, 952, 600);
    listPlace = RECT{px(listPlace.left), px(listPlace.top), px(listPlace.right), px(listPlace.bottom)};
    m_results.create(m_window, kResultsListId, listPlace, m_listFont, m_dpi);

    addButton(place(40, 592, 72, 24), "开始采集", kStartButtonId);
    addButton(place(152, 592, 72, 24), "导出网址", kExportLinksButtonId);

    // 状态条1 docks along the client area's bottom by itself; its parts reach past the window.
    m_statusBar = CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_window,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kStatusBarId)),
                                  GetModuleHandleW(nullptr), nullptr);
    SendMessageW(m_statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    std::array<int, results::kStatusPartCount> edges{};
    for (std::size_t part = 0; part < edges.size(); ++part)
        edges[part] = px(kStatusPartEdges[part]);
    SendMessageW(m_statusBar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    SendMessageW(m_statusBar, WM_SIZE, 0, 0);

    for (int box = 0; box < results::kBoxCount; ++box)
        setBoxText(static_cast<Box>(box), results::initialBoxText(static_cast<Box>(box)));
    for (int part = 0; part < results::kStatusPartCount; ++part)
        setStatusText(part, results::initialStatusText(part), false);
    m_port->rememberShopTypeSelection(shopTypeSelection());
}

void MainWindow::startUp() {
    // Centred on the screen's work area.
    RECT outer{};
    GetWindowRect(m_window, &outer);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
    m_session->startUp(m_userFolderUnavailable);
}

std::optional<settings::Settings> MainWindow::askSettings(const settings::Settings& current) {
    return runSettingsDialog(m_window, current);
}

results::WindowThreadPort& MainWindow::port() {
    return *m_port;
}

bool MainWindow::collectionRunning() const {
    return m_session && m_session->running();
}

std::string MainWindow::boxText(Box box) const {
    return toCoreText(windowText(boxControl(box)));
}

void MainWindow::setBoxText(Box box, const std::string& text) {
    SetWindowTextW(boxControl(box), fromCoreText(text).c_str());
    // A multi-line box tells no change made this way (EN_CHANGE comes only from the user).
    m_port->rememberBox(box, boxText(box));
}

int MainWindow::shopTypeSelection() const {
    return static_cast<int>(SendMessageW(control(kShopTypeId), CB_GETCURSEL, 0, 0));
}

void MainWindow::setStartButtonEnabled(bool enabled) {
    EnableWindow(control(kStartButtonId), enabled ? TRUE : FALSE);
}

void MainWindow::setStatusText(int part, const std::string& text, bool paintNow) {
    if (part < 0 || part >= results::kStatusPartCount)
        return;
    m_statusTexts[static_cast<std::size_t>(part)] = fromCoreText(text);
    SendMessageW(m_statusBar, SB_SETTEXTW, static_cast<WPARAM>(part),
                 reinterpret_cast<LPARAM>(m_statusTexts[static_cast<std::size_t>(part)].c_str()));
    if (paintNow)
        UpdateWindow(m_statusBar);
}

std::wstring MainWindow::statusText(int part) const {
    if (part < 0 || part >= results::kStatusPartCount)
        return {};
    const LRESULT lengths = SendMessageW(m_statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
    std::wstring text(LOWORD(lengths) + 1u, L'\0');
    SendMessageW(m_statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(lengths));
    return text;
}

bool MainWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    return m_saveDialog.choose(m_window, startFolder, chosen, m_saveDialogDriver);
}

void MainWindow::showProgress(double doneShare, const std::string& text) {
    m_progressShown = true;
    m_progressShare = doneShare;
    m_progressText = text;
    DrawMenuBar(m_window);
}

void MainWindow::hideProgress() {
    m_progressShown = false;
    m_progressText.clear();
    if (m_window != nullptr)
        DrawMenuBar(m_window);
}

void MainWindow::drawProgress(const DRAWITEMSTRUCT& item) {
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_MENUBAR));
    if (!m_progressShown)
        return;
    InflateRect(&area, -px(2), -px(2));
    FrameRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&area, -1, -1);
    RECT done = area;
    done.right = done.left + static_cast<LONG>((area.right - area.left) * m_progressShare);
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_WINDOW));
    FillRect(item.hDC, &done, GetSysColorBrush(COLOR_HIGHLIGHT));
    const std::wstring shown = fromCoreText(m_progressText);
    HGDIOBJ before = SelectObject(item.hDC, m_font);
    SetBkMode(item.hDC, TRANSPARENT);
    SetTextColor(item.hDC, GetSysColor(COLOR_WINDOWTEXT));
    DrawTextW(item.hDC, shown.c_str(), static_cast<int>(shown.size()), &area,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(item.hDC, before);
}

void MainWindow::shutDown() {
    if (m_shutDown || !m_session)
        return;
    m_shutDown = true;
    m_session->close();
}

void MainWindow::enableControl(Control which, bool enabled) {
    switch (which) {
    case Control::FetchButton:
        EnableWindow(control(kFetchButtonId), enabled ? TRUE : FALSE);
        break;
    case Control::StopCommand:
        EnableMenuItem(m_menuBar, kStopCommand, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
        if (m_window != nullptr)
            DrawMenuBar(m_window);
        break;
    }
}

void MainWindow::showSortIndicator(int column, listtools::SortOrder order) {
    m_results.showSortArrow(column, order == listtools::SortOrder::Descending);
}

listtools::TextRanking MainWindow::titleRanking() {
    return listtools::TextRanking(systemTitleRanks);
}

void MainWindow::showNotice(const std::vector<std::string>& lines) {
    m_runFailures->show(lines);
}

void MainWindow::hideNotice() {
    m_runFailures->hide();
}

void MainWindow::showHistory() {
    m_history->openDialog();
}

void MainWindow::showAbout() {
    showAboutBox(m_window);
}

void MainWindow::clearNewLinks() {
    m_results.clearNewLinks();
}

void MainWindow::addNewLinks(const std::vector<std::string>& links) {
    m_results.addNewLinks(links);
}

void MainWindow::startTimer(Timer timer, int intervalMs) {
    SetTimer(m_window, timer == Timer::Progress ? kProgressTimer : kAfterRunTimer, static_cast<UINT>(intervalMs),
             nullptr);
}

void MainWindow::stopTimer(Timer timer) {
    if (m_window != nullptr)
        KillTimer(m_window, timer == Timer::Progress ? kProgressTimer : kAfterRunTimer);
}

void MainWindow::post(std::function<void()> call) {
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(call));
    }
    // Dropped with the window if it is gone; the queue goes with this object.
    PostMessageW(m_window, kPostedCallMessage, 0, 0);
}

void MainWindow::runPostedCalls() {
    std::deque<std::function<void()>> calls;
    {
        std::lock_guard lock(m_postedMutex);
        calls.swap(m_posted);
    }
    for (auto& call : calls)
        call();
}

void MainWindow::onCommand(int id, int code, HWND from) {
    if (from == nullptr) { // the menu
        switch (id) {
        case kSettingsCommand:
            m_session->settingsClicked();
            break;
        case kStopCommand:
            m_session->stopClicked();
            break;
        case kHistoryRecordsCommand:
            m_session->historyClicked();
            break;
        case kAboutCommand:
            m_session->aboutClicked();
            break;
        default:
            break;
        }
        return;
    }
    if (id >= kFirstBoxId && id < kFirstBoxId + results::kBoxCount) {
        if (code == EN_CHANGE) {
            const auto box = static_cast<Box>(id - kFirstBoxId);
            m_port->rememberBox(box, boxText(box));
        }
        return;
    }
    if (id == kShopTypeId) {
        if (code == CBN_SELCHANGE)
            m_port->rememberShopTypeSelection(shopTypeSelection());
        return;
    }
    if (code != BN_CLICKED)
        return;
    switch (id) {
    case kStartButtonId:
        m_session->startClicked();
        break;
    case kExportLinksButtonId:
        m_session->exportLinksClicked();
        break;
    case kCommissionFilterButtonId:
        m_session->commissionFilterClicked();
        break;
    case kExpenditureFilterButtonId:
        m_session->expenditureFilterClicked();
        break;
    case kKeywordFilterButtonId:
        m_session->keywordFilterClicked();
        break;
    case kFetchButtonId:
        m_session->fetchClicked();
        break;
    default:
        break;
    }
}

bool MainWindow::onNotify(const NMHDR& header, LRESULT& result) {
    if (m_results.notify(header, result))
        return true;
    if (header.hwndFrom != m_results.handle())
        return false;
    const ListView view{m_results.handle(), &m_results.rows(), nullptr, m_port.get(), m_programDirectory, m_linkOpener};
    switch (header.code) {
    case LVN_COLUMNCLICK:
        m_session->headerClicked(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return true;
    case LVN_KEYDOWN: {
        const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
        if (key.wVKey == 'C' && (GetKeyState(VK_CONTROL) & 0x8000) != 0)
            copySelection(m_window, view);
        return true;
    }
    case NM_DBLCLK: {
        const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
        if (row >= 0)
            openRowLink(m_window, view, row);
        return true;
    }
    default:
        return false;
    }
}

void MainWindow::onContextMenu(HWND from, POINT at) {
    if (from != m_results.handle())
        return;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the selected row, or the list's corner.
        RECT row{};
        const int selected = ListView_GetNextItem(from, -1, LVNI_SELECTED);
        if (selected >= 0 && ListView_GetItemRect(from, selected, &row, LVIR_LABEL))
            at = POINT{row.left, row.bottom};
        else
            at = POINT{0, 0};
        ClientToScreen(from, &at);
    }
    const ListView view{m_results.handle(), &m_results.rows(), nullptr, m_port.get(), m_programDirectory, m_linkOpener};
    showListMenu(m_window, view, at);
}

LRESULT MainWindow::colourStatic(HDC dc, HWND control) {
    bool groupCaption = false;
    for (HWND box : m_groupBoxes)
        groupCaption = groupCaption || box == control;
    SetTextColor(dc, groupCaption ? kGroupCaptionColour : RGB(0, 0, 0));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

LRESULT MainWindow::handleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case MainWindowPort::kJobsMessage:
        if (m_port)
            m_port->runQueuedCalls();
        return 0;
    case kPostedCallMessage:
        runPostedCalls();
        return 0;
    case WM_TIMER:
        if (wParam == ResultsView::kAnnounceTimer)
            m_results.announceWaiting();
        else if (m_session && wParam == kProgressTimer)
            m_session->timerFired(Timer::Progress);
        else if (m_session && wParam == kAfterRunTimer)
            m_session->timerFired(Timer::HistoryAfterRun);
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY: {
        LRESULT result = 0;
        if (onNotify(*reinterpret_cast<const NMHDR*>(lParam), result))
            return result;
        break;
    }
    case WM_CONTEXTMENU:
        onContextMenu(reinterpret_cast<HWND>(wParam),
                      POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_CTLCOLORSTATIC:
        return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MEASUREITEM: {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU)
            break;
        if (item.itemID == kRunProgressItem) {
            item.itemWidth = static_cast<UINT>(px(windowcore::WindowSession::kProgressWidth));
            item.itemHeight = static_cast<UINT>(GetSystemMetrics(SM_CYMENU));
        } else {
            measureMenuItem(item);
        }
        return TRUE;
    }
    case WM_DRAWITEM: {
        const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU)
            break;
        if (item.itemID == kRunProgressItem)
            drawProgress(item);
        else
            drawMenuItem(item);
        return TRUE;
    }
    case WM_CLOSE:
        shutDown();
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

bool handleWaitingMessages(HWND window) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        if (window == nullptr || !IsWindow(window) || !IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

int runMessageLoop(HWND window) {
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) != 0) {
        if (got == -1)
            return 1;
        // Tab and Shift+Tab move between the controls; Enter stays in the multi-line boxes.
        if (!IsWindow(window) || !IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return static_cast<int>(message.wParam);
}

} // namespace win32window
