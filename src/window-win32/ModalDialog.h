#pragma once

#include <string>

#include <windows.h>

namespace win32window {

/// A modal dialog whose controls are made in code rather than from a resource: the system's
/// dialog box (Tab and Shift+Tab between controls, Enter for the default button, Esc for
/// IDCANCEL) around what create() makes. The owner is disabled while it is open; messages for
/// other windows of the thread (a run's posted rows) go on being handled.
class ModalDialog {
public:
    virtual ~ModalDialog() = default;

    /// Shows the dialog with `title` and a client area of `width` x `height` pixels, centred
    /// over `owner`, until end() is called; answers end()'s result (IDCANCEL after Esc or the
    /// close box unless command() handles IDCANCEL itself).
    INT_PTR run(HWND owner, const std::wstring& title, int width, int height);

protected:
    /// Makes the controls; they get the Chinese font afterwards.
    virtual void create(HWND dialog) = 0;
    /// A WM_COMMAND from control `id` with notification `code`; true when handled.
    virtual bool command(HWND dialog, int id, int code) = 0;

    /// Any other message of the dialog; true (and `result` set) when handled.
    virtual bool message(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result);

    /// Ends the dialog with `result`.
    void end(INT_PTR result);
    HWND dialog() const { return m_dialog; }

    /// A child control of the dialog, placed in client pixels.
    HWND addControl(const wchar_t* className, const std::wstring& text, DWORD style, int id, int x, int y, int width,
                    int height, DWORD extendedStyle = 0);

private:
    static INT_PTR CALLBACK procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_dialog = nullptr;
    HWND m_owner = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace win32window
