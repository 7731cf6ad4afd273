#include "cli/WatchCommand.h"

#include <iostream>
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
    const char* help;
};

constexpr Subcommand kSubcommands[] = {
    {"add", runWatchAdd, "NAME [collect options] --every P|--at T [--notify CHANNEL...]  save and schedule"},
    {"list", runWatchList, "                 name, schedule, last run and its outcome, next run"},
    {"run", runWatchRun, "NAME [--exit-new]  one run now, as the scheduler starts it"},
    {"remove", runWatchRemove, "NAME           remove the watch and what add gave the scheduler"},
    {"test", runWatchTest, "NAME             send a test message to each of its channels"},
    {"secret", runWatchSecret,
     "set|remove NAME  keep a channel's secret in the system's credential store (read from "
     "standard input)"},
};

void printUsage(std::ostream& out) {
    out << "Usage: kestrava-collect watch COMMAND ...\nSaved collections (data/watches.toml), run by the "
           "system's scheduler.\n\n";
    for (const Subcommand& subcommand : kSubcommands)
        out << "  watch " << subcommand.word << " " << subcommand.help << "\n";
}

} // namespace

int runWatch(int argc, const char* const* argv) {
    if (argc > 1) {
        const std::string_view word = argv[1];
        for (const Subcommand& subcommand : kSubcommands)
            if (subcommand.word == word)
                return subcommand.run(argc - 1, argv + 1);
        if (word == "--help" || word == "-h") {
            printUsage(std::cout);
            return 0;
        }
        std::cerr << "kestrava-collect watch: no command \"" << word << "\"\n";
    }
    printUsage(std::cerr);
    return 2;
}

} // namespace cli
