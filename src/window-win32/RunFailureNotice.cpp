#include "window-win32/RunFailureNotice.h"

#include <vector>

#include "window-win32/Fonts.h"
#include "window-win32/WideText.h"
#include "results/WindowTexts.h"
#include "window-core/WindowLayout.h"

namespace win32window {
namespace {

constexpr wchar_t kNoticeClass[] = L"KestravaRunFailureNotice";
constexpr int kOkButton = 1;
// The notice's client width and the height of one line of its text, at 96 dpi.
constexpr int kNoticeWidth = 620;
constexpr int kNoticeHeight = 150;
constexpr int kLineHeight = 17;

windowcore::Rect rectOf(const RECT& area) {
    return windowcore::Rect{area.left, area.top, area.right - area.left, area.bottom - area.top};
}

} // namespace

// Counts the run's pages on its worker and posts the end to the owner's thread; a message
// posted to a window that is gone is dropped with it.
class RunFailureNotice::Listener : public collector::RunCounter {
public:
    explicit Listener(HWND owner) : m_owner(owner) {}
    void runEnded(bool) override { PostMessageW(m_owner, kRunEndedMessage, 0, 0); }

private:
    HWND m_owner;
};

RunFailureNotice::RunFailureNotice(HWND owner) : m_owner(owner), m_listener(std::make_unique<Listener>(owner)) {}

RunFailureNotice::~RunFailureNotice() {
    if (m_notice != nullptr)
        DestroyWindow(m_notice);
    if (m_font != nullptr)
        DeleteObject(m_font);
}

collector::RunObserver* RunFailureNotice::observer() {
    return m_listener.get();
}

void RunFailureNotice::runStarting() {
    m_listener->reset();
    if (m_notice != nullptr)
        ShowWindow(m_notice, SW_HIDE);
}

void RunFailureNotice::place() {
    // As the layout places it: centred over the main window, on the work area of its screen.
    RECT owner{};
    GetWindowRect(m_owner, &owner);
    RECT notice{};
    GetWindowRect(m_notice, &notice);
    MONITORINFO screen{};
    screen.cbSize = sizeof screen;
    GetMonitorInfoW(MonitorFromWindow(m_owner, MONITOR_DEFAULTTONEAREST), &screen);
    const windowcore::Rect at = windowcore::centredOver(rectOf(owner), notice.right - notice.left,
                                                        notice.bottom - notice.top, rectOf(screen.rcWork));
    SetWindowPos(m_notice, nullptr, at.left, at.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT CALLBACK RunFailureNotice::noticeProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == kOkButton || LOWORD(wParam) == IDCANCEL)
            ShowWindow(window, SW_HIDE);
        return 0;
    case WM_CLOSE:
        // Kept for the next notice; it goes with its owner.
        ShowWindow(window, SW_HIDE);
        return 0;
    case WM_CTLCOLORSTATIC:
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

void RunFailureNotice::runEnded() {
    const std::vector<std::string> lines = collector::pageFailureLines(m_listener->counts());
    if (lines.empty())
        return;
    m_text.clear();
    for (const std::string& line : lines)
        m_text += (m_text.empty() ? std::wstring() : std::wstring(L"\r\n")) + fromCoreText(line);
    const int dpi = screenDpi();
    const auto px = [dpi](int value) { return MulDiv(value, dpi, 96); };
    // The text beside the warning icon, at its left.
    const int textLeft = windowcore::kNoticePlacement.warningIcon ? 58 : 12;
    if (m_notice == nullptr) {
        WNDCLASSEXW type{};
        type.cbSize = sizeof type;
        type.lpfnWndProc = noticeProc;
        type.hInstance = GetModuleHandleW(nullptr);
        type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        type.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
        type.lpszClassName = kNoticeClass;
        RegisterClassExW(&type); // fails harmlessly when already registered
        // Owned by the main window: above it, gone with it, and not a window of its own in
        // the task bar. Placed below, each time it shows.
        m_notice = CreateWindowExW(WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW, kNoticeClass, L"Kestrava",
                                   WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, px(kNoticeWidth), px(kNoticeHeight),
                                   m_owner, nullptr, GetModuleHandleW(nullptr), nullptr);
        m_font = createChineseFont(12, dpi);
        m_label = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_LEFT, px(textLeft), px(12),
                                  px(kNoticeWidth - textLeft - 18), px(60), m_notice, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
        if (windowcore::kNoticePlacement.warningIcon) {
            m_icon = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE | SS_ICON, px(14), px(14), px(32), px(32),
                                     m_notice, nullptr, GetModuleHandleW(nullptr), nullptr);
            SendMessageW(m_icon, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconW(nullptr, IDI_WARNING)), 0);
        }
        m_ok = CreateWindowExW(0, L"BUTTON", fromCoreText(results::okButtonCaption()).c_str(),
                               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, px(kNoticeWidth / 2 - 44), px(80),
                               px(88), px(26), m_notice, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kOkButton)),
                               GetModuleHandleW(nullptr), nullptr);
        SendMessageW(m_label, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
        SendMessageW(m_ok, WM_SETFONT, reinterpret_cast<WPARAM>(m_font), FALSE);
    }
    // As tall as its lines (a reason may take two), the button below them.
    const int lineCount = static_cast<int>(lines.size());
    const int labelHeight = kLineHeight * (lineCount + 1);
    MoveWindow(m_label, px(textLeft), px(12), px(kNoticeWidth - textLeft - 18), px(labelHeight), FALSE);
    MoveWindow(m_ok, px(kNoticeWidth / 2 - 44), px(20 + labelHeight), px(88), px(26), FALSE);
    RECT frame{0, 0, px(kNoticeWidth), px(20 + labelHeight + 26 + 12)};
    AdjustWindowRectEx(&frame, WS_POPUP | WS_CAPTION | WS_SYSMENU, FALSE, WS_EX_DLGMODALFRAME | WS_EX_TOOLWINDOW);
    SetWindowPos(m_notice, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SetWindowTextW(m_label, m_text.c_str());
    place();
    // Beside the window, not in its way: shown without taking the focus.
    ShowWindow(m_notice, SW_SHOWNOACTIVATE);
}

} // namespace win32window
