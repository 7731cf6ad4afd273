#pragma once

#include <windows.h>

namespace win32window {

/// A font that holds Chinese characters, for every control of the dialogs: the first of
/// "Microsoft YaHei", "SimSun", "WenQuanYi Micro Hei" that the system has (the system's
/// default user-interface font shows boxes for Chinese on a system without such a font set up,
/// as Wine is). Made once and kept for the program's run.
HFONT chineseFont();

/// Gives `window` and every control in it the Chinese font.
void useChineseFont(HWND window);

} // namespace win32window
