#pragma once

#include <filesystem>

namespace testsupport {

/// Makes `file` a history as the previous layout (schema 2) kept it: one run, ended normally,
/// with one row whose link is http://old/1. False when the file cannot be made.
bool writeOlderHistory(const std::filesystem::path& file);

} // namespace testsupport
