#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <windows.h>

// The window's boundary with the core: the controls work in UTF-16, the core in GBK. Line
// breaks need no change, since Windows' edit boxes already use CR LF.
namespace win32window {

/// A core text (GBK) as the controls show it.
std::wstring fromCoreText(std::string_view gbk);
/// A control's text as the core takes it (GBK; a character GBK lacks becomes "?").
std::string toCoreText(std::wstring_view text);
/// One of the window's own fixed texts, written in the source as UTF-8.
std::wstring wide(std::string_view utf8Literal);

/// The whole text of a window or control.
std::wstring windowText(HWND window);

} // namespace win32window
