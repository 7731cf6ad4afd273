#include "cli/CommandLineText.h"

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

#include <cstdlib>

#include "text/Codepage.h"

namespace cli {

#ifdef _WIN32

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::wstring_view argument(wide[i]);
        arguments.push_back(text::utf16ToUtf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(argument.data()), argument.size())));
    }
    LocalFree(wide);
    return arguments;
}

TerminalEncoding argumentEncoding(TerminalEncoding) {
    return TerminalEncoding::Utf8;
}

std::optional<std::string> environmentValue(const char* name) {
    const std::u16string wideName = text::utf8ToUtf16(name);
    const wchar_t* value = _wgetenv(std::wstring(wideName.begin(), wideName.end()).c_str());
    if (value == nullptr)
        return std::nullopt;
    const std::wstring_view view(value);
    return text::utf16ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(view.data()), view.size()));
}

std::filesystem::path argumentPath(const std::string& argument) {
    const std::u16string utf16 = text::utf8ToUtf16(argument);
    return std::filesystem::path(std::wstring(utf16.begin(), utf16.end()));
}

#else

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

TerminalEncoding argumentEncoding(TerminalEncoding terminal) {
    return terminal;
}

std::optional<std::string> environmentValue(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::filesystem::path argumentPath(const std::string& argument) {
    return std::filesystem::path(argument);
}

#endif

} // namespace cli
