#pragma once

#include <string>

#include "results/ResultsList.h"

// Where an output option writes: the file it names, or standard output for "-".
namespace cli {

/// True when `name` stands for standard output ("-"). A file called "-" is named "./-".
bool isStandardOutput(const std::string& name);

/// The output as messages name it: "standard output" for "-", else the name as typed.
std::string shownOutputName(const std::string& name);

/// Why the output `name` cannot be written, checked before any request; empty
/// when it can. Standard output is always writable, but `binary` bytes (a workbook) are
/// refused for a terminal, where they would only garble the screen.
std::string outputProblem(const std::string& name, bool binary);

/// Writes `bytes` whole to the file `name` (a failed write leaves an existing file as it was)
/// or to standard output; false when it could not.
bool writeOutput(const std::string& name, const std::string& bytes);

/// Writes `list` as the window's workbook to the file `name` or to standard output; false
/// when it could not.
bool writeWorkbookOutput(const results::ResultsList& list, const std::string& name);

} // namespace cli
