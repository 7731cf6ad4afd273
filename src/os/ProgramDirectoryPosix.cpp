/*
 * Finds the per-user folder from the environment and the running executable through /proc, each an
 * empty path when not found.
 */
#include "os/ProgramDirectory.h"

#include <system_error>

#include "os/ProgramDirectoryAccess.h"

// The places of the program on Linux and other POSIX systems.
namespace os {

namespace fs = std::filesystem;

fs::path userProgramDirectory() {
    const fs::path dataHome = detail::environmentPath("XDG_DATA_HOME");
    // An unset variable gives an empty path, which is not absolute, so it falls through to HOME as
    // a relative one does.
    if (dataHome.is_absolute())
        return dataHome / "kestrava";
    const fs::path home = detail::environmentPath("HOME");
    return home.is_absolute() ? home / ".local" / "share" / "kestrava" : fs::path();
}

const char* userFolderVariables() {
    return "HOME, XDG_DATA_HOME";
}

fs::path executablePath() {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : executable;
}

} // namespace os
