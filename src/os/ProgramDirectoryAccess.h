#pragma once

#include <filesystem>

// Shared by ProgramDirectory.cpp and the file the build picks for the system's places
// (ProgramDirectoryPosix.cpp or ProgramDirectoryWindows.cpp). Private to the os module.
namespace os::detail {

/// The environment variable `name` as a path; empty when it is not set or empty.
std::filesystem::path environmentPath(const char* name);

} // namespace os::detail
