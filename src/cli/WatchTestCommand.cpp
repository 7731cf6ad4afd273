/*
 * Sends a test message to the channels of one saved watch. It goes through sendToChannels
 * directly, without collecting or calling tellChannels, and the result becomes the exit status.
 */
#include "cli/WatchTestCommand.h"

#include <ctime>
#include <iostream>

#include "cli/CollectCommand.h"
#include "cli/WatchAccess.h"
#include "cli/WatchNotices.h"

namespace cli {

int runWatchTest(int argc, const char* const* argv) {
    if (argc != 2)
        return watchFailure("test", "expected one watch's name: kestrava-collect watch test NAME");
    WatchContext context;
    if (const std::optional<int> refused = openWatches(context, "test"))
        return *refused;
    const watch::Watch* found = findWatch(context, "test", argv[1]);
    if (found == nullptr)
        return 2;
    // Having no channels is reported but counts as success, because nothing failed to be told.
    if (found->notify.empty()) {
        std::cerr << "kestrava-collect watch test: the watch has no channels (--notify)\n";
        return 0;
    }
    notify::Message message;
    message.kind = notify::MessageKind::Test;
    message.watchName = found->name;
    message.when = std::time(nullptr);
    // One failed channel is enough for kExitNotifyFailed.
    return sendToChannels(context, *found, message, "test") ? 0 : kExitNotifyFailed;
}

} // namespace cli
