#pragma once

#include <filesystem>

#include "results/ResultsList.h"

// --xlsx: the window's Excel workbook.
namespace cli {

/// Writes `list` as the window's workbook to `path`, whole or not at all; false when it cannot.
bool writeWorkbook(const results::ResultsList& list, const std::filesystem::path& path);

} // namespace cli
