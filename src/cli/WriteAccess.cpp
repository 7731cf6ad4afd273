#include "cli/WriteAccess.h"

#include <system_error>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace cli {

bool writeAllowed(const std::filesystem::path& path) {
#ifdef _WIN32
    constexpr int kWrite = 2;
    return _waccess(path.c_str(), kWrite) == 0;
#else
    // A folder must also be searchable for files in it to be made.
    std::error_code error;
    const int mode = std::filesystem::is_directory(path, error) ? W_OK | X_OK : W_OK;
    return access(path.c_str(), mode) == 0;
#endif
}

} // namespace cli
