#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/TerminalText.h"
#include "results/ResultsList.h"

namespace cli {

/// The results list as a table for the terminal: a header row of the ten captions, then one
/// line per row, columns padded to the widest cell (counted in terminal columns, so Chinese
/// text lines up) and separated by two spaces. Line breaks and tabs inside a cell are shown
/// as spaces, every other control character (ESC included) as "?". In the terminal's
/// encoding; every line ends in a line feed.
std::string alignedTable(const results::ResultsList& list, TerminalEncoding encoding);

/// The same table handed to `write` a line at a time (each with its line feed), so a long
/// list is never held twice: one pass finds the column widths, a second one writes.
void writeAlignedTable(const results::ResultsList& list, TerminalEncoding encoding,
                       const std::function<void(std::string_view line)>& write);

} // namespace cli
