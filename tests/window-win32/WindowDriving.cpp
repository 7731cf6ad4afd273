#include "WindowDriving.h"

#include <cstring>

namespace win32test {
namespace {

struct ModalDriving {
    const std::function<void(HWND)>* drive = nullptr;
    const wchar_t* className = nullptr;
    bool driven = false;
    UINT_PTR timer = 0;
};

// Global because a timer callback receives no pointer of the caller's. It is null outside
// whileModal.
ModalDriving* g_driving = nullptr;

// Takes the first window that is visible and of exactly this class; a dialog still being set up is
// hidden and so is left for a later tick.
BOOL CALLBACK findModal(HWND window, LPARAM found) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (IsWindowVisible(window) && std::wcscmp(name, g_driving->className) == 0) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

void CALLBACK onTimer(HWND, UINT, UINT_PTR, DWORD) {
    if (!g_driving || g_driving->driven)
        return;
    HWND modal = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), findModal, reinterpret_cast<LPARAM>(&modal));
    if (!modal)
        return;
    // Once only: the drive may open further modal windows of its own.
    g_driving->driven = true;
    // Stopped before `drive` runs, as `drive` may handle messages and would otherwise be
    // interrupted by more ticks.
    KillTimer(nullptr, g_driving->timer);
    (*g_driving->drive)(modal);
}

} // namespace

bool whileModal(const std::function<void()>& open, const std::function<void(HWND)>& drive, const wchar_t* className) {
    ModalDriving driving;
    driving.drive = &drive;
    driving.className = className;
    // Kept so that a nested call can hand the state back to the outer one.
    ModalDriving* outer = g_driving;
    g_driving = &driving;
    driving.timer = SetTimer(nullptr, 0, 50, onTimer);
    open();
    // When `open` returns without a modal window having appeared, the timer is still running and
    // must not outlive `driving`.
    if (!driving.driven)
        KillTimer(nullptr, driving.timer);
    g_driving = outer;
    return driving.driven;
}

void typeInto(HWND edit, const std::wstring& text) {
    SetFocus(edit);
    SendMessageW(edit, EM_SETSEL, 0, -1);
    // With no characters to replace the selection, a backspace deletes it.
    if (text.empty())
        SendMessageW(edit, WM_CHAR, VK_BACK, 0);
    for (const wchar_t c : text)
        SendMessageW(edit, WM_CHAR, c, 1);
}

void click(HWND button) {
    SendMessageW(button, BM_CLICK, 0, 0);
}

std::wstring clipboardText() {
    std::wstring text = L"<none>";
    if (!OpenClipboard(nullptr))
        return L"<clipboard busy>";
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT))
        if (const auto* at = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = at;
            GlobalUnlock(data);
        }
    CloseClipboard();
    return text;
}

void setClipboardText(const std::wstring& text) {
    // One more for the terminating zero: two characters take 6 bytes.
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        SetClipboardData(CF_UNICODETEXT, memory);
        CloseClipboard();
    }
}

std::wstring wide(const std::string& utf8) {
    // The first call measures and the second fills. The length is passed explicitly, so no
    // terminator is counted.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), length);
    return out;
}

HWND makeTopWindow() {
    static const wchar_t* const kClass = L"KestravaTestOwner";
    // A function-local static, so the class is registered once however many windows are made.
    static const ATOM registered = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClass;
        windowClass.hbrBackground = GetSysColorBrush(COLOR_3DFACE);
        return RegisterClassW(&windowClass);
    }();
    (void)registered;
    HWND window = CreateWindowExW(0, kClass, L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 1000, 700, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    pumpMessages();
    return window;
}

void chooseMenuEntry(HWND menu, int entry) {
    const auto press = [menu](WPARAM key) {
        PostMessageW(menu, WM_KEYDOWN, key, 0);
        PostMessageW(menu, WM_KEYUP, key, 0);
    };
    for (int down = 0; down < entry; ++down)
        press(VK_DOWN);
    press(VK_RETURN);
}

void pumpMessages() {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace win32test
