#include "web/WinHttpErrorText.h"

#include <string_view>

#include "text/Codepage.h"

namespace web::detail {
namespace {

// FormatMessageW's text for `error` from `module` (the system's table for null); empty when
// it has none.
std::wstring messageFrom(HMODULE module, DWORD error) {
    wchar_t* buffer = nullptr;
    const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                        (module != nullptr ? FORMAT_MESSAGE_FROM_HMODULE : FORMAT_MESSAGE_FROM_SYSTEM);
    const DWORD length = FormatMessageW(flags, module, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring message;
    if (length > 0 && buffer != nullptr)
        message.assign(buffer, length);
    if (buffer != nullptr)
        LocalFree(buffer);
    // Messages end in a line end (and sometimes a full stop before it).
    while (!message.empty() &&
           (message.back() == L'\r' || message.back() == L'\n' || message.back() == L' ' || message.back() == L'.'))
        message.pop_back();
    return message;
}

} // namespace

std::string winHttpErrorText(DWORD error) {
    std::wstring message = messageFrom(GetModuleHandleW(L"winhttp.dll"), error);
    if (message.empty())
        message = messageFrom(nullptr, error);
    const std::string code = std::to_string(static_cast<unsigned long>(error));
    if (message.empty())
        return "WinHTTP error " + code;
    std::u16string units(message.begin(), message.end());
    return text::utf16ToGbk(units) + " (" + code + ")";
}

} // namespace web::detail
