#pragma once

#include "cli/WatchAccess.h"
#include "watch/Watch.h"

// Giving a watch to the system's scheduler and taking it back: systemd user units (or a
// crontab line where systemd does not run) on Linux (WatchSchedulingPosix.cpp), a Task
// Scheduler task on Windows (WatchSchedulingWindows.cpp).
namespace cli {

/// Makes the scheduler's files for `watch` and registers them, saying on standard error what
/// was done (or what the user must do). False when a file could not be written or the
/// scheduler refused.
bool scheduleWatch(const WatchContext& context, const watch::Watch& watch);

/// Takes back what scheduleWatch() made for `watch`, and nothing else. False when something
/// it made is still there.
bool unscheduleWatch(const WatchContext& context, const watch::Watch& watch);

} // namespace cli
