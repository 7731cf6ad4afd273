/*
 * Takes one watch out of the watches file, then out of the scheduler. The order matters: a failed
 * write returns before the scheduler is touched, whereas a scheduler failure comes after the watch
 * has left the file, so the answer is then 2 although the removal was written.
 */
#include "cli/WatchRemoveCommand.h"

#include <iostream>
#include <string>

#include "cli/TerminalText.h"
#include "cli/WatchAccess.h"
#include "cli/WatchScheduling.h"
#include "os/WholeFile.h"

namespace cli {

int runWatchRemove(int argc, const char* const* argv) {
    if (argc != 2)
        return watchFailure("remove", "expected one watch's name: kestrava-collect watch remove NAME");
    WatchContext context;
    if (const std::optional<int> refused = openWatches(context, "remove"))
        return *refused;
    const watch::Watch* found = findWatch(context, "remove", argv[1]);
    if (found == nullptr)
        return 2;
    const watch::Watch removed = *found;
    // An empty result means no new text could be made, and the file is then not written.
    const std::optional<std::string> text = watch::withWatchRemoved(context.watches.text, removed.name);
    if (!text || !os::writeWholeFile(context.file, *text))
        return watchFailure("remove", "cannot write " + context.file.string());
    const bool unscheduled = unscheduleWatch(context, removed);
    std::cerr << "kestrava-collect watch remove: removed \"" << terminalSafe(argv[1]) << "\"\n";
    return unscheduled ? 0 : 2;
}

} // namespace cli
