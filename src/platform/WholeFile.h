#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// Files read and written whole. Paths are Unicode (std::filesystem); contents are bytes.
namespace platform {

/// The whole content of a file; nullopt when it is missing or cannot be read.
std::optional<std::string> readWholeFile(const std::filesystem::path& path);

/// Replaces the file's content with `bytes`, creating it when missing. The bytes go to a
/// temporary file beside the target, which is then renamed into place, so the target holds
/// either the whole new content or what it held before. Answers false on any failure (no
/// folder, no permission, disk full); the target is then unchanged.
bool writeWholeFile(const std::filesystem::path& path, std::string_view bytes);

} // namespace platform
