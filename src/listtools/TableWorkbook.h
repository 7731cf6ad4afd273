#pragma once

#include <filesystem>

#include "results/ResultsList.h"

namespace listtools {

/// Most links of one sheet that are written as hyperlinks; past that, links are plain text.
/// It is the most a spreadsheet program accepts on one sheet.
inline constexpr int kMostHyperlinks = 65530;

/// Writes the whole results list to `path` as an Excel workbook (.xlsx): one sheet, a bold
/// header row of the ten captions, frozen, with an autofilter over the table; column widths
/// that fit their texts; a cell that isPlainNumber as a number, every other cell as a string
/// (never a formula); http and https links as hyperlinks (the first kMostHyperlinks of them).
/// The workbook is built in a temporary file and then written whole with
/// os::writeWholeFile, so `path` holds either the whole workbook or what it held
/// before. Answers false on any failure.
bool writeTableWorkbook(const results::ResultsList& list, const std::filesystem::path& path);

} // namespace listtools
