#include "cli/Commands.h"

#include <string_view>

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

} // namespace

int runCommand(int argc, const char* const* argv) {
    if (argc > 1)
        for (const Command& command : kCommands)
            if (command.word == argv[1])
                return command.run(argc - 1, argv + 1);
    return runCollect(argc, argv);
}

} // namespace cli
