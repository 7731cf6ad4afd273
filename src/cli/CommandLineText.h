#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "cli/TerminalText.h"

// The program's arguments as texts and file names. On Windows they are read through the
// wide-character command line and handed on as UTF-8, whatever the console's code page, so
// every Unicode file name and keyword arrives whole; elsewhere they are the bytes the shell
// passed, in the terminal's encoding.
namespace cli {

/// The arguments of the process, argv[0] first: on Windows from GetCommandLineW as UTF-8,
/// elsewhere argv as it is.
std::vector<std::string> commandLineArguments(int argc, const char* const* argv);

/// The encoding the arguments of commandLineArguments() are in: UTF-8 on Windows, the
/// terminal's elsewhere.
TerminalEncoding argumentEncoding(TerminalEncoding terminal);

/// The value of the environment variable `name` in argumentEncoding(); nullopt when it is not set.
/// On Windows read through the wide-character environment, as UTF-8.
std::optional<std::string> environmentValue(const char* name);

/// A file name given as an argument: UTF-8 on Windows (opened through the wide-character
/// API), the bytes as given elsewhere.
std::filesystem::path argumentPath(const std::string& argument);

} // namespace cli
