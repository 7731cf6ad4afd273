#pragma once

#include <filesystem>

namespace cli {

/// True when this process may write to `path`: make and remove files in it for a folder,
/// change it for a file. False when it may not, or when `path` does not exist. On Windows
/// only the read-only attribute is seen; a folder there always counts as writable.
bool writeAllowed(const std::filesystem::path& path);

} // namespace cli
