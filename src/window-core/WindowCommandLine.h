#pragma once

#include <string>
#include <string_view>
#include <vector>

// What the window program (kestrava, either window) does with its command line before it
// opens a window, and the texts it prints then: one home for both windows.
namespace windowcore {

/// What the command line asks of the window program.
enum class WindowCommand {
    OpenWindow,   // no option of the program's own: the window opens (other arguments are the
                  // toolkit's, such as Qt's -platform)
    PrintVersion, // --version
    PrintHelp,    // --help or -h
};

/// The first of --version, --help and -h among `arguments` (without the program's name)
/// decides; without any of them the window opens. Never fails: an argument the program does not
/// know is left to the toolkit.
WindowCommand windowCommand(const std::vector<std::string_view>& arguments);

/// "kestrava <version>\n", as --version prints it.
std::string windowVersionText();

/// The usage and options, as --help prints it (ASCII English, as the command line's texts).
std::string windowHelpText();

/// What the Qt window says on standard error when there is no display to open it on.
std::string noDisplayText();

} // namespace windowcore
