#include "cli/WatchCommand.h"

#include <iostream>
#include <string>
#include <string_view>

#include "cli/WatchAddCommand.h"
#include "cli/WatchListCommand.h"
#include "cli/WatchRemoveCommand.h"
#include "cli/WatchRunCommand.h"
#include "cli/WatchSecretCommand.h"
#include "cli/WatchTestCommand.h"

namespace cli {
namespace {

struct Subcommand {
    std::string_view word;
    int (*run)(int argc, const char* const* argv);
    std::string_view arguments;
    std::string_view description;
    // Its options, as option lines of a help (what the shell completions read); none: "".
    std::string_view options = "";
};

constexpr Subcommand kSubcommands[] = {
    {"add", runWatchAdd, "NAME [collect options] (--every P | --at T) [--notify CHANNEL...]", "save and schedule"},
    {"list", runWatchList, "", "name, schedule, last run and its outcome, next run"},
    {"run", runWatchRun, "NAME [--exit-new]", "one run now, as the scheduler starts it",
     "\nOptions:\n  --exit-new  exit 10 when the run found new items (0 when it found none)\n"},
    {"remove", runWatchRemove, "NAME", "remove the watch and what add gave the scheduler"},
    {"test", runWatchTest, "NAME", "send a test message to each of its channels"},
    {"secret", runWatchSecret, "set|remove NAME",
     "keep a channel's secret in the system's credential store (read from standard input)"},
};

// The subcommands under a heading of their own, a word and then its use, as the history's help
// lists its own: the shell completions read both alike.
void printUsage(std::ostream& out) {
    out << "Usage: kestrava-collect watch COMMAND ...\nSaved collections (data/watches.toml), run by the "
           "system's scheduler.\n\nSubcommands:\n";
    for (const Subcommand& subcommand : kSubcommands) {
        out << "  " << subcommand.word << std::string(8 - subcommand.word.size(), ' ') << subcommand.arguments
            << (subcommand.arguments.empty() ? "" : ": ") << subcommand.description << "\n";
    }
    out << "\nkestrava-collect watch COMMAND --help tells one command.\n";
}

bool asksForHelp(std::string_view word) {
    return word == "--help" || word == "-h";
}

} // namespace

int runWatch(int argc, const char* const* argv) {
    if (argc > 1) {
        const std::string_view word = argv[1];
        for (const Subcommand& subcommand : kSubcommands) {
            if (subcommand.word != word)
                continue;
            // add has a help of its own; the others' is their line (a NAME "--help" is no watch's).
            if (word != "add" && argc == 3 && asksForHelp(argv[2])) {
                std::cout << "Usage: kestrava-collect watch " << word << (subcommand.arguments.empty() ? "" : " ")
                          << subcommand.arguments << "\n"
                          << subcommand.description << "\n"
                          << subcommand.options;
                return 0;
            }
            return subcommand.run(argc - 1, argv + 1);
        }
        if (asksForHelp(word)) {
            printUsage(std::cout);
            return 0;
        }
        std::cerr << "kestrava-collect watch: no command \"" << word << "\"\n";
    }
    printUsage(std::cerr);
    return 2;
}

} // namespace cli
