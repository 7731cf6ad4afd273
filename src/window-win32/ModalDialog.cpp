/*
 * Runs a modal dialog from a template built in memory that holds no controls. run() stores the
 * owner and size and passes the object through the system to procedure(), which on WM_INITDIALOG
 * binds it to the window, sizes and centres the frame, then has create() make the controls. Later
 * messages go to command() or message() first, with defaults for what they decline.
 */
#include "window-win32/ModalDialog.h"

#include <vector>

#include "window-win32/DialogFont.h"

namespace win32window {
namespace {

// An in-memory dialog template without controls: DLGTEMPLATE, no menu, the standard class,
// the title; WORD-aligned as the system reads it.
std::vector<WORD> emptyTemplate(const std::wstring& title) {
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* header = reinterpret_cast<DLGTEMPLATE*>(words.data());
    // Without DS_SETFONT the system expects no font data after the title. The header is filled
    // before the push_back calls, which may move the buffer and leave this pointer dangling.
    header->style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    header->cdit = 0;
    words.push_back(0); // no menu
    words.push_back(0); // the standard dialog class
    for (const wchar_t c : title)
        words.push_back(static_cast<WORD>(c));
    words.push_back(0);
    return words;
}

} // namespace

INT_PTR ModalDialog::run(HWND owner, const std::wstring& title, int width, int height) {
    m_owner = owner;
    m_width = width;
    m_height = height;
    // The local buffer lives long enough because the call below returns only after the dialog has
    // ended.
    std::vector<WORD> words = emptyTemplate(title);
    return DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words.data()), owner,
                                   procedure, reinterpret_cast<LPARAM>(this));
}

void ModalDialog::end(INT_PTR result) {
    // EndDialog only marks the dialog as ending; it is destroyed after the current message handler
    // returns.
    EndDialog(m_dialog, result);
}

HWND ModalDialog::addControl(const wchar_t* className, const std::wstring& text, DWORD style, int id, int x, int y,
                             int width, int height, DWORD extendedStyle) {
    // For a child window the menu argument carries the control id. The parent is m_dialog, so this
    // works only from create() onwards.
    return CreateWindowExW(extendedStyle, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, x, y, width, height,
                           m_dialog, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr),
                           nullptr);
}

INT_PTR CALLBACK ModalDialog::procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    // Null for messages that arrive before WM_INITDIALOG, hence the checks of self below.
    auto* self = reinterpret_cast<ModalDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG: {
        self = reinterpret_cast<ModalDialog*>(lParam);
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        self->m_dialog = dialog;
        // The outer size for the client area asked for, centred over the owner (or the screen).
        RECT frame = {0, 0, self->m_width, self->m_height};
        AdjustWindowRectEx(&frame, static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_STYLE)), FALSE,
                           static_cast<DWORD>(GetWindowLongPtrW(dialog, GWL_EXSTYLE)));
        const int outerWidth = frame.right - frame.left;
        const int outerHeight = frame.bottom - frame.top;
        RECT around{};
        if (!self->m_owner || !GetWindowRect(self->m_owner, &around))
            SystemParametersInfoW(SPI_GETWORKAREA, 0, &around, 0);
        // An owner spanning 100 to 1100 and an outer width of 400 give x = 100 + (1000 - 400) / 2
        // = 400.
        const int x = around.left + (around.right - around.left - outerWidth) / 2;
        const int y = around.top + (around.bottom - around.top - outerHeight) / 2;
        SetWindowPos(dialog, nullptr, x, y, outerWidth, outerHeight, SWP_NOZORDER | SWP_NOACTIVATE);
        // The controls must exist before the font is applied to them.
        self->create(dialog);
        useChineseFont(dialog);
        return TRUE; // the system puts the focus on the first control that takes it
    }
    case WM_COMMAND:
        // The subclass is asked first, so it can keep the dialog open on IDCANCEL by returning
        // true.
        if (self && self->command(dialog, LOWORD(wParam), HIWORD(wParam)))
            return TRUE;
        if (LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, IDCANCEL);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        EndDialog(dialog, IDCANCEL);
        return TRUE;
    default: {
        INT_PTR result = FALSE;
        if (self && self->message(message, wParam, lParam, result))
            return result;
        return FALSE;
    }
    }
}

bool ModalDialog::message(UINT, WPARAM, LPARAM, INT_PTR&) {
    return false;
}

} // namespace win32window
