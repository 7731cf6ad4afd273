#pragma once

#include <functional>
#include <string>

#include <windows.h>

// Driving real windows of this thread by window messages, as a user's keys and clicks reach them.
namespace win32test {

/// Calls `open`, which shows a modal window (by default a dialog box, class "#32770") and
/// returns when it closes; once that window is up, `drive` is called with it from inside the
/// modal loop (a thread timer), and must end by closing it. Answers true when `drive` ran.
bool whileModal(const std::function<void()>& open, const std::function<void(HWND window)>& drive,
                const wchar_t* className = L"#32770");

/// Chooses entry `entry` (1 for the first) of an open menu (class "#32768") as the keyboard
/// does: that many Down keys, then Enter.
void chooseMenuEntry(HWND menu, int entry);

/// Types `text` into an edit box a character at a time (WM_CHAR), after selecting what it holds,
/// so it replaces it as typing over a selection does.
void typeInto(HWND edit, const std::wstring& text);

/// Presses a button as a click does (BM_CLICK: nothing happens when it is disabled).
void click(HWND button);

/// The clipboard's CF_UNICODETEXT, or "<none>" when it holds none.
std::wstring clipboardText();
/// Puts `text` on the clipboard.
void setClipboardText(const std::wstring& text);

/// UTF-8 (this source's literals) as UTF-16.
std::wstring wide(const std::string& utf8);

/// A plain visible top-level window to own dialogs and lists; destroyed with DestroyWindow.
HWND makeTopWindow();

/// Handles the messages waiting for this thread's windows.
void pumpMessages();

} // namespace win32test
