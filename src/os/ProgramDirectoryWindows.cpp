/*
 * Takes the per-user folder from the environment and the executable's path from the system, each
 * empty when not found.
 */
#include "os/ProgramDirectory.h"

#include <string>
#include <vector>

#include <windows.h>

#include "os/ProgramDirectoryAccess.h"

// The places of the program on Windows.
namespace os {

namespace fs = std::filesystem;

fs::path userProgramDirectory() {
    const fs::path localAppData = detail::environmentPath("LOCALAPPDATA");
    return localAppData.is_absolute() ? localAppData / "Kestrava" : fs::path();
}

const char* userFolderVariables() {
    return "LOCALAPPDATA";
}

fs::path executablePath() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A path that does not fit is cut and answers the buffer's full size, so only a smaller
        // length is a whole path; otherwise the buffer doubles, 260 to 520 to 1040.
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace os
