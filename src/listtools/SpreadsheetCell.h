#pragma once

#include <string>
#include <string_view>

// How a cell of the results list goes into a spreadsheet. The rules look only at ASCII bytes,
// so they hold for GBK and UTF-8 texts alike (lead bytes of both are 0x80 or above).
namespace listtools {

/// True for a cell that a spreadsheet may hold as a number without changing what it shows: an
/// optional minus sign, digits without a leading zero (a lone 0 before a point is fine), and an
/// optional point followed by digits; at most 15 digits in all, which a double holds exactly.
/// "007", "1e5", "+1", ".5" and "1." are not plain numbers.
bool isPlainNumber(std::string_view cell);

/// True when a spreadsheet opening the cell could take it as a formula: it is not a plain
/// number and begins with "=", "+", "-", "@", a tab or a carriage return.
bool couldRunAsFormula(std::string_view cell);

/// The cell as CSV and the clipboard carry it: with a leading "'" when couldRunAsFormula, so
/// a spreadsheet shows it as text; otherwise unchanged.
std::string formulaSafeCell(std::string_view cell);

} // namespace listtools
