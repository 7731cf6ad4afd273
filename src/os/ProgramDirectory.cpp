#include "os/ProgramDirectory.h"

#include <cstdlib>
#include <system_error>

#include "os/ProgramDirectoryAccess.h"

namespace os {

namespace fs = std::filesystem;

fs::path detail::environmentPath(const char* name) {
    const char* value = std::getenv(name);
    return value && *value ? fs::path(value) : fs::path();
}

namespace {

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
