#pragma once

#include <windows.h>

namespace win32window {

/// 关于: the program's name and version, over `owner`.
void showAboutBox(HWND owner);

} // namespace win32window
