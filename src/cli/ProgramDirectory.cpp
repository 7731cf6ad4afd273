/*
 * Asks the operating system for the path of the running executable and hands its folder to
 * platform::programDirectory, which makes the choice.
 */
#include "cli/ProgramDirectory.h"

#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

#include "platform/ProgramDirectory.h"

namespace cli {

namespace {

std::filesystem::path executablePath() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off, so the buffer doubles, 260
        // to 520 and so on, until the length stays below it.
        if (length < buffer.size())
            return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : executable;
#endif
}

} // namespace

std::filesystem::path programDirectory() {
    const std::filesystem::path executable = executablePath();
    if (executable.empty()) {
        std::error_code error;
        // The overload with an error code does not throw; on failure the answer is an empty path.
        return std::filesystem::current_path(error);
    }
    return platform::programDirectory(executable.parent_path());
}

} // namespace cli
