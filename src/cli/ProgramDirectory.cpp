#include "cli/ProgramDirectory.h"

#include <system_error>

namespace cli {

std::filesystem::path programDirectory() {
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || executable.empty())
        return std::filesystem::current_path(error);
    return executable.parent_path();
}

} // namespace cli
