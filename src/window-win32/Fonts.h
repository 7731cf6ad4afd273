#pragma once

#include <string>

#include <windows.h>

namespace win32window {

/// The face of a font that has Chinese characters: the first installed of Microsoft YaHei,
/// SimSun and WenQuanYi (what Wine finds on Linux), else any face with the GB2312 character
/// set, else the empty name (the system's choice for GB2312). A control left with the default
/// GUI font would show boxes for Chinese where that font lacks them.
const std::wstring& chineseFontFace();

/// The screen's pixels per inch (96 at 100 %).
int screenDpi();

/// A font of `pixelHeight` character height (scaled for `dpi`) in chineseFontFace(), GB2312.
/// The caller deletes it (DeleteObject).
HFONT createChineseFont(int pixelHeight, int dpi, bool bold = false);

} // namespace win32window
