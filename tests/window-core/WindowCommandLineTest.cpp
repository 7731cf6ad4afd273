// What the window program does with its command line before any window: the same rule and the
// same texts for both windows.
#include "window-core/WindowCommandLine.h"

#include <gtest/gtest.h>

#include "os/Version.h"

namespace {

using windowcore::WindowCommand;

TEST(WindowCommandLine, TheFirstOptionOfTheProgramsOwnDecides) {
    // Read from left to right, the first argument that is one of the program's own options
    // decides, so --help before --version prints the help. Others, such as -platform and its
    // value, are passed over. The last case holds near misses: an option counts only when it
    // matches as a whole.
    struct Case {
        std::vector<std::string_view> arguments;
        WindowCommand command;
    } cases[] = {
        {{}, WindowCommand::OpenWindow},
        {{"--version"}, WindowCommand::PrintVersion},
        {{"--help"}, WindowCommand::PrintHelp},
        {{"-h"}, WindowCommand::PrintHelp},
        {{"-platform", "offscreen", "--version"}, WindowCommand::PrintVersion},
        {{"--help", "--version"}, WindowCommand::PrintHelp},
        {{"--version", "-h"}, WindowCommand::PrintVersion},
        {{"-platform", "offscreen"}, WindowCommand::OpenWindow},
        {{"--versions", "-help", "version"}, WindowCommand::OpenWindow},
    };
    for (const Case& c : cases) {
        // The arguments joined with spaces, so that a failure names the command line it came from.
        std::string shown;
        for (const std::string_view argument : c.arguments)
            shown += std::string(argument) + " ";
        SCOPED_TRACE(shown);
        EXPECT_EQ(windowcore::windowCommand(c.arguments), c.command);
    }
}

TEST(WindowCommandLine, TextsNameTheProgramItsVersionAndItsOptions) {
    EXPECT_EQ(windowcore::windowVersionText(), std::string("kestrava ") + os::kVersion + "\n");
    const std::string help = windowcore::windowHelpText();
    EXPECT_EQ(help.rfind("Usage: kestrava [--help] [--version]\n", 0), 0u) << help;
    for (const char* option : {"-h, --help", "--version", "kestrava-collect"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
    EXPECT_NE(windowcore::noDisplayText().find("DISPLAY"), std::string::npos);
    // Printed as they are on any console: ASCII, ending in a line end.
    for (const std::string& text : {windowcore::windowVersionText(), help, windowcore::noDisplayText()}) {
        EXPECT_EQ(text.back(), '\n');
        // Where char is signed, a byte from 0x80 up is negative and would pass as smaller than
        // 0x80. The cast to unsigned char makes such a byte fail.
        for (const char c : text)
            EXPECT_LT(static_cast<unsigned char>(c), 0x80u) << text;
    }
}

} // namespace
