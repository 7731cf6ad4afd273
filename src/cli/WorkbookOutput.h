#pragma once

#include <filesystem>
#include <string>

#include "results/ResultsList.h"

// --xlsx: the window's Excel workbook. A build without libxlsxwriter (WorkbookUnavailable.cpp)
// writes none and refuses the option.
namespace cli {

/// Why this build refuses --xlsx; empty when it writes workbooks.
std::string workbookRefusal();

/// Writes `list` as the window's workbook to `path`, whole or not at all; false when it cannot.
bool writeWorkbook(const results::ResultsList& list, const std::filesystem::path& path);

} // namespace cli
