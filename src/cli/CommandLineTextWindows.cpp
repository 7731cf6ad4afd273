#include "cli/CommandLineText.h"

#include <windows.h>

#include <shellapi.h>

#include <string_view>

#include "text/Codepage.h"

// The arguments on Windows: the wide-character command line, handed on as UTF-8.
namespace cli {

namespace {

// Windows' wide characters are UTF-16 units.
std::string fromWide(std::wstring_view wide) {
    return text::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::wstring toWide(const std::string& utf8) {
    const std::u16string utf16 = text::utf8ToUtf16(utf8);
    return std::wstring(utf16.begin(), utf16.end());
}

} // namespace

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        arguments.push_back(fromWide(wide[i]));
    LocalFree(wide);
    return arguments;
}

TerminalEncoding argumentEncoding(TerminalEncoding) {
    return TerminalEncoding::Utf8;
}

std::filesystem::path argumentPath(const std::string& argument) {
    return std::filesystem::path(toWide(argument));
}

} // namespace cli
