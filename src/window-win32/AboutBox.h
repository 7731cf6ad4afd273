#pragma once

#include <windows.h>

namespace win32window {

/// 关于: a box over `owner` titled 关于 Kestrava that names the program and its version
/// (results::aboutText), with one button that closes it. Modal; a run goes on filling the list
/// meanwhile. Returns when the box is closed.
void showAboutBox(HWND owner);

/// The identifier of the box's text, for reading it by window messages; its button is IDOK.
inline constexpr int kAboutTextId = 1300;

} // namespace win32window
