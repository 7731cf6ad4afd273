#pragma once

#include <string_view>

// Bytes of an output file written to standard output ("--csv -"). On Windows standard output
// is switched to binary for the write, so a CSV's CR LF and a workbook's bytes arrive as they
// are; elsewhere there is nothing to switch.
namespace cli {

/// Writes `bytes` to standard output unchanged and flushes it; false when the write failed
/// (a closed pipe, a full disk).
bool writeStandardOutput(std::string_view bytes);

} // namespace cli
