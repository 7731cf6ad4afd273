#include "window-win32/StandardOutput.h"

#include <string>

#include <windows.h>

namespace win32window {

bool printToStandardOutput(std::string_view text) {
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out == nullptr || out == INVALID_HANDLE_VALUE) {
        // No handle of its own: the GUI subsystem gives none unless output was redirected.
        if (!AttachConsole(ATTACH_PARENT_PROCESS))
            return false;
        out =
            CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
        if (out == INVALID_HANDLE_VALUE)
            return false;
    }
    DWORD mode = 0;
    if (GetConsoleMode(out, &mode)) {
        std::wstring wide;
        for (const char c : text) {
            if (c == '\n')
                wide.push_back(L'\r');
            wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
        }
        DWORD written = 0;
        return WriteConsoleW(out, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) &&
               written == wide.size();
    }
    // A file or a pipe gets the bytes as they are, as kestrava-collect writes them.
    DWORD written = 0;
    return WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size();
}

} // namespace win32window
