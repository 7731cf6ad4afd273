#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testsupport {

/// A workbook as openpyxl reads it (tests/support/read_workbook.py run by /usr/bin/python3):
/// a JSON text with "sheets", "freeze", "autofilter", "widths", "rowCount", "hyperlinks" and
/// "rows" (each cell's "type" — "n" number, "s" string, "f" formula —, "value", "bold" and
/// "link"); `rows` ("1,2,9", 1-based) limits "rows" to those, empty for all. Nothing when the
/// reader failed, which a test takes as a broken workbook.
std::optional<std::string> readWorkbookAsJson(const std::filesystem::path& workbook, const std::string& rows = {});

/// A text as openpyxl reads it from a workbook cell: a control character other than tab, LF
/// and CR stays in the form _xHHHH_ in which a workbook stores it (and spreadsheet programs
/// decode it).
std::string workbookStoredText(const std::string& text);

} // namespace testsupport
