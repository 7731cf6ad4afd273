#include "cli/CommandLineText.h"

// The arguments elsewhere: the bytes the shell passed.
namespace cli {

std::vector<std::string> commandLineArguments(int argc, const char* const* argv) {
    return std::vector<std::string>(argv, argv + argc);
}

TerminalEncoding argumentEncoding(TerminalEncoding terminal) {
    return terminal;
}

std::filesystem::path argumentPath(const std::string& argument) {
    return std::filesystem::path(argument);
}

} // namespace cli
