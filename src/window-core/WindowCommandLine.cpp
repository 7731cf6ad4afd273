/*
 * Turns the program's arguments into one decision and supplies the texts that go with it. The
 * functions only return values; printing, exiting and looking for a display are left to the
 * caller.
 */
#include "window-core/WindowCommandLine.h"

#include "os/Version.h"

namespace windowcore {

WindowCommand windowCommand(const std::vector<std::string_view>& arguments) {
    for (const std::string_view argument : arguments) {
        // Arguments are compared whole and unknown ones passed over: "-platform", "offscreen",
        // "--help" gives PrintHelp, while "--version=1" matches nothing and the window opens.
        if (argument == "--version")
            return WindowCommand::PrintVersion;
        if (argument == "--help" || argument == "-h")
            return WindowCommand::PrintHelp;
    }
    return WindowCommand::OpenWindow;
}

std::string windowVersionText() {
    return std::string("kestrava ") + os::kVersion + "\n";
}

// The text ends with its own line break, so it can be written out as it is.
std::string windowHelpText() {
    return "Usage: kestrava [--help] [--version]\n"
           "Opens the Kestrava window, which collects high-commission items from the affiliate\n"
           "platform's item search. Its settings are data/settings.toml in the program directory;\n"
           "the same collection on the command line is kestrava-collect (kestrava-collect --help).\n"
           "\n"
           "Options:\n"
           "  -h, --help   Print this help and exit\n"
           "  --version    Print the version and exit\n"
           "On Linux the window also takes Qt's own options, such as -platform NAME.\n";
}

std::string noDisplayText() {
    return "kestrava: there is no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY\n"
           "is set). Start it in a desktop session, or collect on the command line with\n"
           "kestrava-collect.\n";
}

} // namespace windowcore
