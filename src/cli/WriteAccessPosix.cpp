#include "cli/WriteAccess.h"

#include <system_error>

#include <unistd.h>

namespace cli {

bool writeAllowed(const std::filesystem::path& path) {
    // A folder must also be searchable for files in it to be made.
    std::error_code error;
    const int mode = std::filesystem::is_directory(path, error) ? W_OK | X_OK : W_OK;
    return access(path.c_str(), mode) == 0;
}

} // namespace cli
