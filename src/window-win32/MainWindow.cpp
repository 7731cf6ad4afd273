/*
 * Builds the program's main window from the windowcore layout table and carries events between
 * Win32 and windowcore::WindowSession. windowProc ties the window handle to its MainWindow,
 * handleMessage sorts the messages, and onCommand and onNotify turn clicks into session calls. The
 * session holds this object as its WindowView and shows its results through it. Texts and
 * selections of the controls are also reported to m_port, which has to be told of every change.
 * Work handed to post() is queued under a mutex and run on the window's thread. create() must
 * succeed before startUp(), and the session is closed before the window is destroyed.
 */
#include "window-win32/MainWindow.h"

#include <utility>

#include <commctrl.h>
#include <uxtheme.h>

#include "window-win32/AboutBox.h"
#include "window-win32/Fonts.h"
#include "window-win32/ResultsTableMenu.h"
#include "window-win32/MainWindowPort.h"
#include "window-win32/MenuDrawing.h"
#include "window-win32/RunFailureNotice.h"
#include "window-win32/SettingsDialog.h"
#include "window-win32/TemplateDialog.h"
#include "window-win32/WatchDialog.h"
#include "window-win32/WatchListDialog.h"
#include "window-win32/WideText.h"
#include "window-win32/WindowHistory.h"
#include "history/HistoryTexts.h"
#include "results/WindowTexts.h"
#include "window-core/TemplateEditorModel.h"
#include "window-core/WindowLayout.h"

namespace win32window {

using results::Box;

namespace {

constexpr wchar_t kWindowClass[] = L"KestravaMainWindow";
// Tells the window's thread that post() queued calls.
constexpr UINT kPostedCallMessage = WM_APP + 3;
constexpr int kIconResource = 1; // KestravaIcon.rc
// handleMessage tells the timers apart by these numbers alone, so they must differ from each other
// and from ResultsTable::kAnnounceTimer.
constexpr UINT_PTR kProgressTimer = 0x4B02;
constexpr UINT_PTR kAfterRunTimer = 0x4B03;
COLORREF colourRef(windowcore::Colour colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

// Turns a size into the right and bottom edges a RECT holds: place(10, 20, 100, 30) gives {10, 20,
// 110, 50}. The values stay in layout units; px() is applied where a control is made.
RECT place(int left, int top, int width, int height) {
    return RECT{left, top, left + width, top + height};
}

// A class that is already registered counts as success, so a second MainWindow in the same process
// can be created.
bool registerWindowClass(WNDPROC procedure) {
    WNDCLASSEXW type{};
    type.cbSize = sizeof type;
    type.lpfnWndProc = procedure;
    type.hInstance = GetModuleHandleW(nullptr);
    type.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource));
    type.hIconSm = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(kIconResource), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
    type.lpszClassName = kWindowClass;
    return RegisterClassExW(&type) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace

// m_builtInAddresses takes the search address first and the keyword address second, the reverse of
// the parameters. Both are strings, so a mix-up would still compile.
MainWindow::MainWindow(AppState& state, std::filesystem::path programDirectory, std::string keywordBaseUrl,
                       std::string searchBaseUrl)
    : m_state(state), m_programDirectory(std::move(programDirectory)), m_builtInAddresses{std::move(searchBaseUrl),
                                                                                          std::move(keywordBaseUrl)} {}

// Takes things down against the order in which create() made them. The session is closed while the
// window and its controls still exist; m_history, which was built from the session's recording,
// goes before the session, and m_port goes after both. The fonts come last, when no control uses
// them any more.
MainWindow::~MainWindow() {
    shutDown();
    if (m_window != nullptr) {
        // Destroying the window from here must not post WM_QUIT, which would end a message loop
        // that may serve others.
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

// Returns false when the class or the window cannot be made. The order matters: the fonts and the
// menu bar exist before the window, which may ask for menu measurements at once; m_port exists
// before buildLayout(), which reports the first texts to it; the session exists before m_history,
// which takes its recording.
bool MainWindow::create(bool quitOnClose) {
    m_quitOnClose = quitOnClose;
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    if (!registerWindowClass(windowProc))
        return false;
    m_dpi = screenDpi();
    m_font = createChineseFont(12, m_dpi);
    // The list's font as the layout gives it (its character set is always GB2312 here).
    m_listFont = createChineseFont(windowcore::kListFont.pixelHeight, m_dpi, windowcore::kListFont.bold);
    buildMenuBar();
    // Fixed border: title, system menu and minimise; no maximise, no resizing.
    // Not WS_CLIPCHILDREN: the group boxes leave their inside to the window's background.
    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    const DWORD exStyle = WS_EX_CONTROLPARENT;
    // Starts as the wanted client area and grows to the outer frame. The left and top edges may
    // become negative, so the window's size is taken from differences of edges.
    RECT outer{0, 0, px(kWidth), px(kHeight)};
    AdjustWindowRectEx(&outer, style, TRUE, exStyle);
    const std::wstring title = fromCoreText(results::windowTitle());
    // `this` travels as the creation parameter to windowProc, which sets m_window at WM_NCCREATE,
    // before this call returns.
    m_window = CreateWindowExW(exStyle, kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                               outer.right - outer.left, outer.bottom - outer.top, nullptr, m_menuBar,
                               GetModuleHandleW(nullptr), this);
    if (m_window == nullptr)
        return false;
    // The menu bar may take more or less room than AdjustWindowRectEx reckoned: the client
    // area keeps its size, the window grows or shrinks around it.
    RECT client{};
    GetClientRect(m_window, &client);
    // Positive when the client area came out too low: with 600 wanted and 580 found, the window
    // becomes 20 higher. Negative values shrink it in the same way.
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
    // The count handed over is not used, since historyMenuCaption() reads it from m_results. The
    // entry is found by its command and not by its position, hence the FALSE below.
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
    addMenuItem(m_menuBar, kTemplatesCommand, nullptr, fromCoreText(results::templatesMenuCaption()));
    addMenuItem(m_menuBar, kSaveWatchCommand, nullptr, fromCoreText(results::saveWatchMenuCaption()));
    addMenuItem(m_menuBar, kWatchesCommand, nullptr, fromCoreText(results::watchesMenuCaption()));
    // Once it hangs on the bar as a submenu, this menu is destroyed together with the bar.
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

// Appends an owner-drawn entry: inserting at the position equal to the present count puts it last.
// The command is stored both as the entry's identifier and as its item data, and the item data is
// the key by which measuring and drawing find the caption.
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

// An unknown command gives an empty caption and adds nothing to the map, as operator[] would.
std::wstring MainWindow::menuCaption(UINT command) const {
    const auto found = m_menuCaptions.find(command);
    return found != m_menuCaptions.end() ? found->second : std::wstring();
}

// The records entry is the only one inside a popup, so this one comparison tells the two places
// apart. Another popup entry would have to be added here and in drawMenuItem() alike, or it would
// be measured and drawn as part of the bar.
void MainWindow::measureMenuItem(MEASUREITEMSTRUCT& item) {
    const MenuPlace place = item.itemData != kHistoryRecordsCommand ? MenuPlace::Bar : MenuPlace::Popup;
    measureMenuEntry(m_window, m_font, menuCaption(static_cast<UINT>(item.itemData)), place, item);
}

void MainWindow::drawMenuItem(const DRAWITEMSTRUCT& item) {
    const MenuPlace place = item.itemData != kHistoryRecordsCommand ? MenuPlace::Bar : MenuPlace::Popup;
    drawMenuEntry(item, m_font, menuCaption(static_cast<UINT>(item.itemData)), place);
}

std::wstring MainWindow::historyMenuCaption() const {
    return fromCoreText(history::historyMenuCaption(m_results.newRowCount()));
}

// `at` is in layout units and scaled here, so callers must not scale it themselves. For a child
// window the menu parameter carries the control's identifier. The font is set explicitly because a
// new control starts with the system's own.
HWND MainWindow::addControl(const wchar_t* type, const std::wstring& text, DWORD style, DWORD exStyle, RECT at,
                            int id) {
    HWND control =
        CreateWindowExW(exStyle, type, text.c_str(), WS_CHILD | WS_VISIBLE | style, px(at.left), px(at.top),
                        px(at.right - at.left), px(at.bottom - at.top), m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    return control;
}

// Picks the identifier by the first thing that fits: the box, then the action, then the kind of
// control. A control for box number 3 gets kFirstBoxId + 3, and onCommand() subtracts kFirstBoxId
// again to find the box. Controls that nobody looks up, such as labels, get -1, and group boxes 0.
int controlId(const windowcore::ControlLayout& control) {
    if (control.box)
        return kFirstBoxId + static_cast<int>(*control.box);
    switch (control.action) {
    case windowcore::Action::CommissionFilter:
        return kCommissionFilterButtonId;
    case windowcore::Action::ExpenditureFilter:
        return kExpenditureFilterButtonId;
    case windowcore::Action::KeywordFilter:
        return kKeywordFilterButtonId;
    case windowcore::Action::FetchFilterKeywords:
        return kFetchButtonId;
    case windowcore::Action::StartCollection:
        return kStartButtonId;
    case windowcore::Action::ExportLinks:
        return kExportLinksButtonId;
    case windowcore::Action::None:
        break;
    }
    switch (control.kind) {
    case windowcore::ControlKind::ComboBox:
        return kShopTypeId;
    case windowcore::ControlKind::ResultsList:
        return kResultsListId;
    case windowcore::ControlKind::StatusBar:
        return kStatusBarId;
    case windowcore::ControlKind::GroupBox:
        return 0;
    default:
        return -1;
    }
}

namespace {

DWORD labelAlignment(windowcore::Align align) {
    return align == windowcore::Align::Left ? SS_LEFT : align == windowcore::Align::Centre ? SS_CENTER : SS_RIGHT;
}

} // namespace

void MainWindow::buildLayout() {
    // Every control from the one layout table, in its order (the tab order). Controls inside a
    // group box are made as the window's own children (their notifications then reach the
    // window), after their group box, at its place added to theirs.
    for (const windowcore::ControlLayout& control : windowcore::layout()) {
        const windowcore::Rect at = windowcore::placeInClientArea(control);
        const RECT area = place(at.left, at.top, at.width, at.height);
        const int id = controlId(control);
        const std::wstring caption = fromCoreText(control.caption);
        switch (control.kind) {
        case windowcore::ControlKind::GroupBox: {
            HWND box = addControl(L"BUTTON", caption, BS_GROUPBOX, 0, area, id);
            // Unthemed, so the caption takes the colour WM_CTLCOLORSTATIC gives it.
            SetWindowTheme(box, L"", L"");
            // Kept so that colourStatic() can tell a group box from a label: both ask for their
            // colours with the same message.
            m_groupBoxes.push_back(box);
            break;
        }
        case windowcore::ControlKind::Label:
            addControl(L"STATIC", caption, labelAlignment(control.align) | SS_CENTERIMAGE | SS_NOPREFIX, 0, area, id);
            break;
        case windowcore::ControlKind::LineEdit: {
            HWND edit = addControl(L"EDIT", L"", WS_TABSTOP | ES_LEFT | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, area, id);
            SendMessageW(edit, EM_SETLIMITTEXT, 0, 0); // no limit
            break;
        }
        case windowcore::ControlKind::TextBox: {
            // Enter inserts a line break; lines wrap at the box's width; it scrolls as text grows.
            HWND edit = addControl(L"EDIT", L"",
                                   WS_TABSTOP | ES_LEFT | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL |
                                       (control.verticalScrollBar ? WS_VSCROLL : 0),
                                   WS_EX_CLIENTEDGE, area, id);
            SendMessageW(edit, EM_SETLIMITTEXT, 0, 0);
            break;
        }
        case windowcore::ControlKind::Button:
            addControl(L"BUTTON", caption, WS_TABSTOP | BS_PUSHBUTTON, 0, area, id);
            break;
        case windowcore::ControlKind::ComboBox:
            addShopTypeCombo(area, id);
            break;
        case windowcore::ControlKind::ResultsList:
            // Unlike addControl(), this takes edges that are scaled already.
            m_results.create(m_window, id, RECT{px(area.left), px(area.top), px(area.right), px(area.bottom)},
                             m_listFont, m_dpi);
            break;
        case windowcore::ControlKind::StatusBar:
            addStatusBar(id);
            break;
        }
    }

    // Only now do all the boxes exist. Setting the first texts through setBoxText() also reports
    // them to m_port, which therefore knows every box before the user types.
    for (int box = 0; box < results::kBoxCount; ++box)
        setBoxText(static_cast<Box>(box), results::initialBoxText(static_cast<Box>(box)));
    for (int part = 0; part < results::kStatusPartCount; ++part)
        setStatusText(part, results::initialStatusText(part), false);
    m_port->rememberShopTypeSelection(shopTypeSelection());
}

void MainWindow::addShopTypeCombo(RECT area, int id) {
    // A drop-down list: only the listed entries can be picked. Its window height includes the
    // opened list; the closed field is made as high as the layout says below.
    const int fieldHeight = area.bottom - area.top;
    const int width = area.right - area.left;
    area.bottom = area.top + 200;
    HWND combo = addControl(WC_COMBOBOXW, L"", WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, area, id);
    // The converted entry is a temporary that lives until SendMessageW returns; by then the combo
    // box has its own copy.
    for (const std::string& entry : windowcore::shopEntries())
        SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(fromCoreText(entry).c_str()));
    SendMessageW(combo, CB_SETCURSEL, 0, 0);
    // The closed field's height follows the entries' height: set it until the field measures
    // what the layout gives (the system may add borders of its own).
    for (int attempt = 0; attempt < 3; ++attempt) {
        RECT field{};
        GetWindowRect(combo, &field);
        const int change = px(fieldHeight) - (field.bottom - field.top);
        // The index -1 means the closed field, not a list entry. If 22 pixels are wanted, the
        // field measures 24 and its item height is 18, then the change is -2 and the new item
        // height 16; the next round measures again. The loop stops when the height fits or when
        // the result would not be positive.
        const LRESULT itemHeight = SendMessageW(combo, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
        if (change == 0 || itemHeight <= 0 || itemHeight + change <= 0)
            break;
        SendMessageW(combo, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), itemHeight + change);
        // Gives the control its full height again, which includes the opened list.
        SetWindowPos(combo, nullptr, 0, 0, px(width), px(200), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void MainWindow::addStatusBar(int id) {
    // 状态条1 docks along the client area's bottom by itself; its parts reach past the window.
    m_statusBar =
        CreateWindowExW(0, STATUSCLASSNAMEW, L"", WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS, 0, 0, 0, 0, m_window,
                        reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(m_statusBar, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    // The control expects the right edge of each part, not its width.
    std::array<int, results::kStatusPartCount> edges{};
    for (std::size_t part = 0; part < edges.size(); ++part)
        edges[part] = px(windowcore::kStatusPartEdges[part]);
    SendMessageW(m_statusBar, SB_SETPARTS, edges.size(), reinterpret_cast<LPARAM>(edges.data()));
    // The bar was created without a size; this message makes it place itself along the bottom of
    // its parent.
    SendMessageW(m_statusBar, WM_SIZE, 0, 0);
}

// Needs a successful create(). The window is shown and painted first, so it is already visible
// while the session starts up.
void MainWindow::startUp() {
    // Centred on the screen's work area.
    RECT outer{};
    GetWindowRect(m_window, &outer);
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const int width = outer.right - outer.left;
    const int height = outer.bottom - outer.top;
    // Half of the spare room goes on each side: a window 700 high in a work area 1040 high starts
    // 170 below the area's top. The work area leaves out the taskbar and need not begin at 0.
    SetWindowPos(m_window, nullptr, work.left + (work.right - work.left - width) / 2,
                 work.top + (work.bottom - work.top - height) / 2, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
    m_session->startUp(m_userFolderUnavailable);
}

std::optional<settings::Settings> MainWindow::askSettings(const settings::Settings& current) {
    return runSettingsDialog(m_window, current);
}

// There is a port only after create() has got as far as making it.
results::WindowThreadPort& MainWindow::port() {
    return *m_port;
}

// Also answers before create() and during destruction, when there is no session: nothing is
// running then.
bool MainWindow::collectionRunning() const {
    return m_session && m_session->running();
}

std::string MainWindow::boxText(Box box) const {
    return toCoreText(windowText(boxControl(box)));
}

// Reads the text back from the control instead of passing `text` on, so m_port remembers what the
// box really holds, in the same form as after the user's typing.
void MainWindow::setBoxText(Box box, const std::string& text) {
    SetWindowTextW(boxControl(box), fromCoreText(text).c_str());
    // A multi-line box tells no change made this way (EN_CHANGE comes only from the user).
    m_port->rememberBox(box, boxText(box));
}

// Gives -1 (CB_ERR) when no entry is selected.
int MainWindow::shopTypeSelection() const {
    return static_cast<int>(SendMessageW(control(kShopTypeId), CB_GETCURSEL, 0, 0));
}

void MainWindow::setStartButtonEnabled(bool enabled) {
    EnableWindow(control(kStartButtonId), enabled ? TRUE : FALSE);
}

// Ignores a part outside the range. With `paintNow` the bar is painted before this returns, so the
// text appears even if the thread stays busy and does not get back to its message loop.
void MainWindow::setStatusText(int part, const std::string& text, bool paintNow) {
    if (part < 0 || part >= results::kStatusPartCount)
        return;
    m_statusTexts[static_cast<std::size_t>(part)] = fromCoreText(text);
    const std::wstring& shown = m_statusTexts[static_cast<std::size_t>(part)];
    SendMessageW(m_statusBar, SB_SETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(shown.c_str()));
    // Status part 0's whole text as its tooltip while the part cuts it.
    if (part == 0)
        SendMessageW(m_statusBar, SB_SETTIPTEXTW, 0,
                     reinterpret_cast<LPARAM>(statusPartCuts(part, shown) ? shown.c_str() : L""));
    if (paintNow)
        UpdateWindow(m_statusBar);
}

// Measures the text in the bar's own font and compares it with the part's width, less a small
// allowance: if px(6) is 6, a part 300 wide cuts any text wider than 294. When the part's
// rectangle cannot be had, the text counts as not cut.
bool MainWindow::statusPartCuts(int part, const std::wstring& text) const {
    RECT area{};
    if (!SendMessageW(m_statusBar, SB_GETRECT, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(&area)))
        return false;
    HDC dc = GetDC(m_statusBar);
    HGDIOBJ before = SelectObject(dc, m_font);
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    // A device context must get its former font back before it is released, since m_font is still
    // needed elsewhere.
    SelectObject(dc, before);
    ReleaseDC(m_statusBar, dc);
    // The field's borders and the room the control leaves before the text.
    return size.cx > (area.right - area.left) - px(6);
}

std::wstring MainWindow::statusTip(int part) const {
    // The low word of the parameter is the part and the high word the buffer's size, so a tip that
    // does not fit comes back shortened. The buffer starts zeroed and thus reads as empty when
    // nothing is written.
    std::array<wchar_t, 1024> tip{};
    SendMessageW(m_statusBar, SB_GETTIPTEXTW, MAKEWPARAM(part, tip.size()), reinterpret_cast<LPARAM>(tip.data()));
    return tip.data();
}

std::wstring MainWindow::statusText(int part) const {
    if (part < 0 || part >= results::kStatusPartCount)
        return {};
    // The low word is the text's length and the high word its drawing style. A text of 5
    // characters needs a buffer of 6 for the closing null, which the resize below removes again.
    const LRESULT lengths = SendMessageW(m_statusBar, SB_GETTEXTLENGTHW, static_cast<WPARAM>(part), 0);
    std::wstring text(LOWORD(lengths) + 1u, L'\0');
    SendMessageW(m_statusBar, SB_GETTEXTW, static_cast<WPARAM>(part), reinterpret_cast<LPARAM>(text.data()));
    text.resize(LOWORD(lengths));
    return text;
}

// `chosen` is written only when the user confirms; on false it keeps its former value.
bool MainWindow::runSaveDialog(const std::filesystem::path& startFolder, std::filesystem::path& chosen) {
    m_saveDialog.setOwner(m_window);
    const std::optional<std::filesystem::path> confirmed = m_linkExport.ask(m_saveDialog, startFolder);
    if (confirmed)
        chosen = *confirmed;
    return confirmed.has_value();
}

// Only stores the state and has the menu bar redrawn; the painting happens in drawProgress() when
// the bar sends WM_DRAWITEM.
void MainWindow::showProgress(double doneShare, const std::string& text) {
    m_progressShown = true;
    m_progressShare = doneShare;
    m_progressText = text;
    DrawMenuBar(m_window);
}

void MainWindow::hideProgress() {
    m_progressShown = false;
    m_progressText.clear();
    // The handle is null once the window is destroyed, and a null handle must not reach
    // DrawMenuBar.
    if (m_window != nullptr)
        DrawMenuBar(m_window);
}

// Paints in layers: the menu's background, the frame, the empty bar, the finished share and the
// text on top. The background comes before the check for a run, so hiding the progress wipes out
// what was drawn earlier.
void MainWindow::drawProgress(const DRAWITEMSTRUCT& item) {
    RECT area = item.rcItem;
    FillRect(item.hDC, &area, GetSysColorBrush(COLOR_MENUBAR));
    if (!m_progressShown)
        return;
    InflateRect(&area, -px(2), -px(2));
    FrameRect(item.hDC, &area, GetSysColorBrush(COLOR_BTNSHADOW));
    InflateRect(&area, -1, -1);
    RECT done = area;
    // The share is a fraction from 0 to 1: 0.25 of a bar 200 wide fills 50 pixels. It is not
    // limited here, so callers have to stay within that range.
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

// Both WM_CLOSE and the destructor come here, and the session is closed only once. The flag is set
// before close(), so a call that arrives while the session is closing returns at once.
void MainWindow::shutDown() {
    if (m_shutDown || !m_session)
        return;
    m_shutDown = true;
    m_session->close();
}

// The stop command is a menu entry and not a window, so it is switched through the menu, and the
// bar has to be redrawn for the change to show.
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

void MainWindow::showShopType(int selection) {
    SendMessageW(control(kShopTypeId), CB_SETCURSEL, static_cast<WPARAM>(selection), 0);
    // CB_SETCURSEL sends no CBN_SELCHANGE.
    m_port->rememberShopTypeSelection(shopTypeSelection());
}

void MainWindow::showSortIndicator(int column, listtools::SortOrder order) {
    m_results.showSortArrow(column, order);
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

bool MainWindow::askWatch(windowcore::WatchForm& form) {
    return runWatchDialog(m_window, form);
}

void MainWindow::showWatches(windowcore::WatchListModel& list) {
    runWatchListDialog(m_window, list);
}

void MainWindow::showAbout() {
    showAboutBox(m_window, m_session->currentSettings());
}

void MainWindow::clearNewLinks() {
    m_results.clearNewLinks();
}

void MainWindow::addNewLinks(const std::vector<std::string>& links) {
    m_results.addNewLinks(links);
}

// Made anew for each action. It points into m_results and m_port, and its callbacks capture this
// object, so it must not be kept beyond the window's life.
ListView MainWindow::listView() {
    return ListView{m_results.handle(),
                    &m_results.rows(),
                    m_port.get(),
                    m_programDirectory,
                    m_linkOpener,
                    [this] { m_session->postsMarked(); },
                    [this](const std::string& link) { return m_session->keywordOf(link); }};
}

void MainWindow::showRowMarks(const windowcore::RowMarks& marks) {
    m_results.showRowMarks(marks);
}

// Without a timer procedure the ticks arrive as WM_TIMER in handleMessage. Starting a timer that
// is already running replaces it, with the new interval.
void MainWindow::startTimer(Timer timer, int intervalMs) {
    SetTimer(m_window, timer == Timer::Progress ? kProgressTimer : kAfterRunTimer, static_cast<UINT>(intervalMs),
             nullptr);
}

void MainWindow::stopTimer(Timer timer) {
    if (m_window != nullptr)
        KillTimer(m_window, timer == Timer::Progress ? kProgressTimer : kAfterRunTimer);
}

// Meant for calls from other threads: the lock covers only the queue, and the message that wakes
// the window is posted after it is released.
void MainWindow::post(std::function<void()> call) {
    {
        std::lock_guard lock(m_postedMutex);
        m_posted.push_back(std::move(call));
    }
    // Dropped with the window if it is gone; the queue goes with this object.
    PostMessageW(m_window, kPostedCallMessage, 0, 0);
}

// Takes the whole queue under the lock and runs it without the lock, in the order of posting. A
// call may therefore post() again without blocking itself; the new call waits for its own message.
// After two quick posts the first message may run both calls, and the second then finds an empty
// queue.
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
    // Windows sends a control's handle along with its notifications and null for a menu choice.
    // Menu commands must be dealt with first, since the checks below read the code as a control's
    // notification.
    if (from == nullptr) { // the menu
        switch (id) {
        case kSettingsCommand:
            m_session->settingsClicked();
            break;
        case kTemplatesCommand: {
            const ListView view = listView();
            // The list shows its rows in list order: display rows are list rows.
            runTemplateDialog(m_window, m_programDirectory,
                              windowcore::TemplateEditorModel::previewRowOf(*m_port, selectedDisplayRows(view)));
            break;
        }
        case kStopCommand:
            m_session->stopClicked();
            break;
        case kSaveWatchCommand:
            m_session->saveWatchClicked();
            break;
        case kWatchesCommand:
            m_session->watchesClicked();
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
    // The boxes' identifiers run on without a gap from kFirstBoxId, one for each Box, so the
    // offset is the box itself.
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
    // What is left are the buttons, and only a click counts.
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

// The results table sees each notice first and may fill in `result`. True means that handleMessage
// returns `result`; false sends the message on to the default handling.
bool MainWindow::onNotify(const NMHDR& header, LRESULT& result) {
    if (m_results.notify(header, result))
        return true;
    if (header.hwndFrom != m_results.handle())
        return false;
    const ListView view = listView();
    switch (header.code) {
    case LVN_COLUMNCLICK:
        m_session->headerClicked(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
        return true;
    case LVN_KEYDOWN: {
        // Every notice structure begins with an NMHDR, so the header can be read as the larger
        // type once its code is known.
        const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
        // The high bit of the key state is set while Ctrl is held down.
        if (key.wVKey == 'C' && (GetKeyState(VK_CONTROL) & 0x8000) != 0)
            copySelection(m_window, view);
        return true;
    }
    case NM_DBLCLK: {
        const int row = reinterpret_cast<const NMITEMACTIVATE&>(header).iItem;
        // A double-click beside the rows reports row -1.
        if (row >= 0)
            openRowLink(m_window, view, row);
        return true;
    }
    default:
        return false;
    }
}

// Only the results list has a menu. A position from the mouse is already in screen coordinates;
// one worked out for the keyboard is in the list's own and is converted.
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
    const ListView view = listView();
    showListMenu(m_window, view, at);
}

// The text background and the returned brush have the same colour, so no patch shows behind the
// text. The brush belongs to the system and must not be deleted.
LRESULT MainWindow::colourStatic(HDC dc, HWND control) {
    bool groupCaption = false;
    for (HWND box : m_groupBoxes)
        groupCaption = groupCaption || box == control;
    SetTextColor(dc, colourRef(groupCaption ? windowcore::kGroupCaptionColour : windowcore::kTextColour));
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
}

// The creation parameter is available at WM_NCCREATE, where the object is stored with the window.
// Messages that come earlier, or after WM_NCDESTROY has cleared the pointer, find no object and
// get the default handling.
LRESULT CALLBACK MainWindow::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* self = static_cast<MainWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        // Set here already because messages that arrive while CreateWindowExW is still running use
        // m_window.
        self->m_window = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<MainWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handleMessage(message, wParam, lParam);
}

// Messages also arrive while create() is still at work and while the destructor runs, so m_port
// and m_session are checked before they are used here. A case that breaks instead of returning
// leads to the default handling at the end.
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
        if (wParam == ResultsTable::kAnnounceTimer)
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
        // The casts to short keep the sign: a screen left of the main one has negative
        // coordinates, and 0xFFFF must become the -1 that stands for the keyboard in
        // onContextMenu().
        onContextMenu(reinterpret_cast<HWND>(wParam),
                      POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_CTLCOLORSTATIC:
        return colourStatic(reinterpret_cast<HDC>(wParam), reinterpret_cast<HWND>(lParam));
    case WM_MEASUREITEM: {
        auto& item = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (item.CtlType != ODT_MENU)
            break;
        // Checked by identifier before measureMenuItem(), because this entry was appended without
        // item data or a caption.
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
        // The session has to close while the controls it may still read or write exist.
        shutDown();
        DestroyWindow(m_window);
        return 0;
    case WM_DESTROY:
        if (m_quitOnClose)
            PostQuitMessage(0);
        return 0;
    case WM_NCDESTROY:
        // The last message of a window: clearing both links keeps later calls from using a dead
        // handle, and the null m_window tells the destructor not to destroy it again.
        SetWindowLongPtrW(m_window, GWLP_USERDATA, 0);
        m_window = nullptr;
        return 0;
    default:
        break;
    }
    return DefWindowProcW(m_window, message, wParam, lParam);
}

// Handles what is waiting and returns without blocking. False means that WM_QUIT was met; it has
// been taken off the queue, so the caller has to stop by itself, as a later loop will not see it
// again.
bool handleWaitingMessages(HWND window) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT)
            return false;
        // IsWindow is asked for each message, since the one before may have destroyed the window.
        // Without a window the messages are dispatched with no keyboard navigation.
        if (window == nullptr || !IsWindow(window) || !IsDialogMessageW(window, &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// Runs until WM_QUIT and returns its exit code, or 1 when GetMessageW fails. This window posts
// WM_QUIT only if it was created with `quitOnClose`; otherwise closing it does not end the loop.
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
