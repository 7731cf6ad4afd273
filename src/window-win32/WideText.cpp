/*
 * Converts texts between the controls' UTF-16 and the core's GBK by way of char16_t strings, and
 * reads a window's text into a string of the right length.
 */
#include "window-win32/WideText.h"

#include "text/Codepage.h"

namespace win32window {
namespace {

// wchar_t is 16 bits on Windows: the core's UTF-16 units are the same code units.
std::wstring toWide(const std::u16string& units) {
    return std::wstring(units.begin(), units.end());
}

} // namespace

std::wstring fromCoreText(std::string_view gbk) {
    return toWide(text::gbkToUtf16(gbk));
}

std::string toCoreText(std::wstring_view wideText) {
    return text::utf16ToGbk(std::u16string(wideText.begin(), wideText.end()));
}

std::wstring wide(std::string_view utf8Literal) {
    return toWide(text::utf8ToUtf16(utf8Literal));
}

std::wstring windowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // One unit more for the terminating NUL, which GetWindowTextW counts in its limit.
    std::wstring result(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, result.data(), length + 1);
    // Cut to what was really copied, as the reported length may be too large; a failed read gives
    // an empty text.
    result.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
    return result;
}

} // namespace win32window
