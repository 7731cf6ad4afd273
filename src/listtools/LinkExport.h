#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "results/ResultsList.h"
#include "results/WindowPort.h"

namespace listtools {

/// The export file's content: the link column of every row from the top, each followed by
/// CR LF, as the list holds it (GBK). An empty list gives the empty text.
std::string linkExportText(const results::ResultsList& list);

/// The click handler of 按钮_高佣导出网址: opens the save dialog in `startFolder`; when
/// the user confirms a path, writes the links of the rows present at that moment to it,
/// replacing the file whole (a failed write leaves an existing file as it was). Cancelling
/// does nothing. Success is silent; a failed write sets status part 0 to "导出网址失败！".
/// Answers the links written, each once (none when nothing was written).
std::vector<std::string> exportLinks(results::WindowPort& window, const std::filesystem::path& startFolder);

} // namespace listtools
