#pragma once

#include <filesystem>
#include <string>

// File names as text for libraries and messages.
namespace os {

/// The path as UTF-8 bytes, for libraries that take file names in UTF-8 (SQLite,
/// libxlsxwriter) and for messages. Made from the path's native form: on Windows the wide
/// (UTF-16) name, where path::string() would give the ANSI code page and lose every
/// character outside it; elsewhere the name's bytes as they are, which is what open() takes.
std::string utf8Path(const std::filesystem::path& path);

} // namespace os
