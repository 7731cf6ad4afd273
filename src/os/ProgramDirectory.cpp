/*
 * Picks the folder that holds the program's data and, when the per-user one has just been made,
 * fills it from the installed copies. The overload without arguments gathers the executable's
 * folder and the environment's per-user folder; the other decides between them by what is on the
 * disk. File system calls report through error_code, so a failed lookup or copy leads to a
 * fallback or a skipped file rather than an exception.
 */
#include "os/ProgramDirectory.h"

#include <cstdlib>
#include <system_error>

#ifdef _WIN32
#include <windows.h>

#include <string>
#include <vector>
#endif

namespace os {

namespace fs = std::filesystem;

namespace {

// An unset variable and one set to nothing both give the empty path, which the callers'
// is_absolute() tests turn down.
fs::path environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

// Copies the installed data files into a data folder that has just been created. A file that
// cannot be copied is left out; the program treats it as missing.
void seed(const fs::path& installedData, const fs::path& userData) {
    std::error_code error;
    if (!fs::is_directory(installedData, error))
        return;
    for (fs::directory_iterator entry(installedData, error), end; !error && entry != end; entry.increment(error)) {
        // Kept apart from `error`, which the loop condition tests: one file that fails to copy
        // must not end the walk.
        std::error_code ignored;
        if (entry->is_regular_file(ignored))
            fs::copy_file(entry->path(), userData / entry->path().filename(), fs::copy_options::skip_existing, ignored);
    }
}

} // namespace

fs::path userProgramDirectory() {
#ifdef _WIN32
    const fs::path localAppData = environmentPath("LOCALAPPDATA");
    return localAppData.is_absolute() ? localAppData / "Kestrava" : fs::path();
#else
    const fs::path dataHome = environmentPath("XDG_DATA_HOME");
    // A relative value is passed over, since it would name a different folder for each current
    // folder the program is started from.
    if (dataHome.is_absolute())
        return dataHome / "kestrava";
    const fs::path home = environmentPath("HOME");
    return home.is_absolute() ? home / ".local" / "share" / "kestrava" : fs::path();
#endif
}

fs::path executablePath() {
#ifdef _WIN32
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0)
            return {};
        // A name that does not fit is cut and the length returned equals the buffer size, so only
        // a smaller length proves the name whole. Otherwise the buffer doubles, from 260 to 520
        // and so on.
        if (length < buffer.size())
            return fs::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
#else
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable;
#endif
}

fs::path dataFolder(const fs::path& programDirectory) {
    return programDirectory / "data";
}

ProgramDirectory programDirectory(const fs::path& executableDirectory, const fs::path& userDirectory) {
    std::error_code error;
    if (fs::is_directory(dataFolder(executableDirectory), error))
        return {executableDirectory, false, {}};
    if (userDirectory.empty())
        return {executableDirectory, true, {}};
    const fs::path userData = dataFolder(userDirectory);
    // Another start of the program may create the folder at the same moment; whoever created
    // it fills it.
    const bool created = fs::create_directories(userData, error);
    // create_directories answers false both for a folder that already exists and for a failure, so
    // the folder itself is looked up to tell them apart.
    if (!fs::is_directory(userData, error))
        return {executableDirectory, true, userData};
    if (created) {
        // A trailing slash would make parent_path() remove only the slash. With "/usr/bin/" this
        // step leaves "/usr/bin", whose parent gives /usr/share/kestrava/data instead of
        // /usr/bin/share/kestrava/data.
        fs::path installed = executableDirectory.lexically_normal();
        if (!installed.has_filename())
            installed = installed.parent_path();
        seed(dataFolder(installed.parent_path() / "share" / "kestrava"), userData);
    }
    return {userDirectory, false, {}};
}

ProgramDirectory programDirectory() {
    const fs::path executable = executablePath();
    std::error_code error;
    const fs::path executableDirectory = executable.empty() ? fs::current_path(error) : executable.parent_path();
    return programDirectory(executableDirectory, userProgramDirectory());
}

} // namespace os
