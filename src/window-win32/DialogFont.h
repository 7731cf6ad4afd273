#pragma once

#include <windows.h>

namespace win32window {

/// A font that holds Chinese characters (chineseFontFace()), for every control of the dialogs:
/// the system's default user-interface font shows boxes for Chinese where it lacks them, as
/// under Wine. Made once and kept for the program's run.
HFONT chineseFont();

/// Gives `window` and every control in it the Chinese font.
void useChineseFont(HWND window);

} // namespace win32window
