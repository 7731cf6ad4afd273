#include "cli/Commands.h"

#include <iostream>
#include <string_view>
#include <vector>

#include "cli/CollectCommand.h"
#include "cli/HistoryCommand.h"
#include "cli/WatchCommand.h"

namespace cli {
namespace {

struct Command {
    std::string_view word;
    int (*run)(int argc, const char* const* argv);
};

// Collecting has no word: every invocation from before the commands came still collects, and
// a keyword that is a command's word is searched for when given after "--".
constexpr Command kCommands[] = {
    {"history", runHistory},
    {"watch", runWatch},
};

const Command* commandNamed(std::string_view word) {
    for (const Command& command : kCommands)
        if (command.word == word)
            return &command;
    return nullptr;
}

// `help [COMMAND [SUBCOMMAND]]`: the help of the command named, as its --help prints it.
int runHelp(int argc, const char* const* argv) {
    std::vector<const char*> arguments = {argv[0]};
    const Command* command = nullptr;
    // `help --help` and the like ask for the help too.
    if (argc > 2 && argv[2][0] != '-') {
        command = commandNamed(argv[2]);
        if (command == nullptr) {
            std::cerr << "kestrava-collect help: there is no command " << argv[2] << "; the commands are";
            for (const Command& known : kCommands)
                std::cerr << " " << known.word;
            std::cerr << "\nRun kestrava-collect help for the options.\n";
            return kExitUsage;
        }
        arguments.assign(argv + 2, argv + argc);
    }
    arguments.push_back("--help");
    const int count = static_cast<int>(arguments.size());
    return command != nullptr ? command->run(count, arguments.data()) : runCollect(count, arguments.data());
}

} // namespace

int runCommand(int argc, const char* const* argv) {
    if (argc > 1) {
        if (std::string_view(argv[1]) == "help")
            return runHelp(argc, argv);
        if (const Command* command = commandNamed(argv[1]))
            return command->run(argc - 1, argv + 1);
    }
    return runCollect(argc, argv);
}

} // namespace cli
