/*
 * Gives the watch commands a common start and one form for failures. openWatches fills a
 * WatchContext in steps, encodings first, then the program directory, then the watches file, and
 * stops at the first thing that fails. findWatch needs that context filled, since it looks the
 * name up in the watches read there and converts it with the encoding set there.
 */
#include "cli/WatchAccess.h"

#include <iostream>

#include "cli/CommandLineText.h"
#include "os/ProgramDirectory.h"

namespace cli {

int watchFailure(const std::string& command, const std::string& message) {
    std::cerr << "kestrava-collect watch " << command << ": " << message << "\n";
    return 2;
}

std::optional<int> openWatches(WatchContext& context, const std::string& command) {
    context.shown = terminalEncoding();
    context.typed = argumentEncoding(context.shown);
    const os::ProgramDirectory located = os::programDirectory();
    if (located.userFolderUnavailable)
        return watchFailure(command, "no folder for the program's files");
    context.programDirectory = located.path;
    context.file = watch::watchesFile(context.programDirectory);
    context.watches = watch::readWatchesFile(context.file);
    if (const std::optional<watch::FileProblem>& problem = context.watches.problem) {
        std::string where = "watches file " + context.file.string();
        // A problem without a line number or a key leaves that part out, so the message may name
        // the file and the reason alone.
        if (problem->line > 0)
            where += ", line " + std::to_string(problem->line);
        if (!problem->key.empty())
            where += ", key " + terminalSafe(problem->key);
        return watchFailure(command, where + ": " + terminalSafe(problem->reason));
    }
    return std::nullopt;
}

const watch::Watch* findWatch(const WatchContext& context, const std::string& command, const std::string& typedName) {
    const watch::Watch* found = context.watches.watchNamed(fromTerminal(typedName, context.typed));
    if (found == nullptr)
        watchFailure(command, "no watch named \"" + terminalSafe(typedName) + "\" in " + context.file.string() +
                                  " (kestrava-collect watch list)");
    return found;
}

} // namespace cli
