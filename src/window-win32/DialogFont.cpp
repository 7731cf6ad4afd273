#include "window-win32/DialogFont.h"

#include <cwchar>

namespace win32window {
namespace {

int CALLBACK noteFace(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool systemHasFace(const wchar_t* face) {
    LOGFONTW wanted{};
    wanted.lfCharSet = DEFAULT_CHARSET;
    wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    HDC screen = GetDC(nullptr);
    EnumFontFamiliesExW(screen, &wanted, noteFace, reinterpret_cast<LPARAM>(&found), 0);
    ReleaseDC(nullptr, screen);
    return found;
}

HFONT makeChineseFont() {
    const wchar_t* const faces[] = {L"Microsoft YaHei", L"SimSun", L"WenQuanYi Micro Hei", L"WenQuanYi Zen Hei"};
    const wchar_t* chosen = faces[0];
    for (const wchar_t* face : faces)
        if (systemHasFace(face)) {
            chosen = face;
            break;
        }
    // The size of the system's message font, so the dialogs look as the system's own do.
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    LONG height = -12;
    if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0) && metrics.lfMessageFont.lfHeight)
        height = metrics.lfMessageFont.lfHeight;
    return CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GB2312_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, chosen);
}

BOOL CALLBACK setFont(HWND control, LPARAM font) {
    SendMessageW(control, WM_SETFONT, static_cast<WPARAM>(font), FALSE);
    return TRUE;
}

} // namespace

HFONT chineseFont() {
    static const HFONT font = makeChineseFont();
    return font;
}

void useChineseFont(HWND window) {
    const auto font = reinterpret_cast<LPARAM>(chineseFont());
    setFont(window, font);
    EnumChildWindows(window, setFont, font);
}

} // namespace win32window
