#pragma once

namespace cli {

/// kestrava-collect watch run NAME [--exit-new]: one run of the watch now, as the scheduler
/// starts it: recorded in the history like any run, then a digest of the new items to each of
/// its channels, and an alert when its failures reach the watch's bound. argv[0] is "run".
/// Answers the collection's exit status (75 when another run holds the lock), 6 when a channel
/// could not be told, 10 with --exit-new when new items were found, else 0.
int runWatchRun(int argc, const char* const* argv);

} // namespace cli
