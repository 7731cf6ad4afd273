#include "window-win32/DialogFont.h"

#include "window-win32/Fonts.h"

namespace win32window {
namespace {

BOOL CALLBACK setFont(HWND control, LPARAM font) {
    SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

} // namespace

HFONT chineseFont() {
    // The height of the system's message font at 96 pixels per inch, scaled for the screen.
    static const HFONT font = createChineseFont(12, screenDpi());
    return font;
}

void useChineseFont(HWND window) {
    const auto font = reinterpret_cast<LPARAM>(chineseFont());
    setFont(window, font);
    EnumChildWindows(window, setFont, font);
}

} // namespace win32window
