/*
 * Asks the C runtime for write permission on a path.
 */
#include "cli/WriteAccess.h"

#include <io.h>

namespace cli {

bool writeAllowed(const std::filesystem::path& path) {
    constexpr int kWrite = 2;
    return _waccess(path.c_str(), kWrite) == 0;
}

} // namespace cli
