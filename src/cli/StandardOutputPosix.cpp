// Standard output on POSIX systems: bytes go out as they are.
#include "cli/StandardOutput.h"

#include <cstdio>

namespace cli {

bool writeStandardOutput(std::string_view bytes) {
    const std::size_t written = std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    return std::fflush(stdout) == 0 && written == bytes.size();
}

} // namespace cli
