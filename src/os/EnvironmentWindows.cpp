/*
 * Reads a variable through the wide environment: the name is converted to UTF-16, looked up, and
 * its value converted back to UTF-8.
 */
#include "os/Environment.h"

#include <cstdlib>
#include <string>

#include <windows.h>

namespace os {
namespace {

// A length of -1 means null-terminated, so the measured length counts the terminator: "ab"
// measures 3 and is cut to 2 at the end.
std::wstring toWide(const char* utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.data(), length);
    wide.resize(static_cast<std::size_t>(length - 1));
    return wide;
}

std::string toUtf8(const wchar_t* wide) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return {};
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, utf8.data(), length, nullptr, nullptr);
    utf8.resize(static_cast<std::size_t>(length - 1));
    return utf8;
}

} // namespace

std::optional<std::string> environmentValue(const char* name) {
    const wchar_t* value = _wgetenv(toWide(name).c_str());
    // Only an unset variable gives nullopt; a conversion that fails gives an empty string.
    if (value == nullptr)
        return std::nullopt;
    return toUtf8(value);
}

} // namespace os
