/*
 * Tests a target path and words the first obstacle it meets, going from the target to its folder
 * and then to a file already there.
 */
#include "cli/OutputCheck.h"

#include "cli/WriteAccess.h"

namespace cli {

namespace fs = std::filesystem;

std::string unwritableReason(const fs::path& target) {
    std::error_code error;
    if (fs::is_directory(target, error))
        return "it is a folder";
    fs::path folder = target.parent_path();
    // A bare name such as rows.csv has no parent part and lies in the current folder.
    if (folder.empty())
        folder = ".";
    if (!fs::is_directory(folder, error))
        return "the folder " + folder.string() + " does not exist";
    if (!writeAllowed(folder))
        return "the folder " + folder.string() + " is not writable";
    if (fs::exists(target, error) && !writeAllowed(target))
        return "the file is not writable";
    return {};
}

} // namespace cli
