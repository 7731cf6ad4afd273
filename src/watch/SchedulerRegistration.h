#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "watch/Watch.h"

// Giving a watch to the system's scheduler and taking it back: systemd user units (or a
// crontab line where systemd does not run) on Linux (SchedulerRegistrationPosix.cpp), a Task
// Scheduler task on Windows (SchedulerRegistrationWindows.cpp). Shared by `watch add` and the
// window's 定时采集 dialogs; each says what came of it in its own words.
namespace watch {

/// What giving a watch to the scheduler (or taking it back) came to.
struct SchedulerOutcome {
    enum class Kind {
        Enabled,   // the systemd timer is enabled, or the task created (add); taken back (remove)
        NoSystemd, // the unit files are written, but systemd is not running: `crontab` is the line to add
        Failed,    // a file could not be written or the scheduler refused: `detail` says which
    };
    Kind kind = Kind::Failed;
    /// What this system's scheduler takes: systemd user units (Linux) or a Task Scheduler task.
    enum class Scheduler { SystemdUnits, ScheduledTask };
    Scheduler scheduler = Scheduler::SystemdUnits;
    /// The files written (units) or the task's name, for saying where it went.
    std::vector<std::string> made;
    /// The crontab lines to add instead (NoSystemd).
    std::string crontab;
    /// What failed (English, with the scheduler's own answer), for Failed.
    std::string detail;
    /// Files met that were not made by Kestrava and so were left alone (remove).
    std::vector<std::filesystem::path> leftAlone;

    bool succeeded() const { return kind != Kind::Failed; }
};

/// Makes the scheduler's files for `watch` and registers them, each run being `program watch run
/// NAME` (`program`: kestrava-collect). `watchesFile` is data/watches.toml (the task's XML is
/// written beside it for schtasks, then removed).
SchedulerOutcome scheduleWatch(const std::filesystem::path& program, const std::filesystem::path& watchesFile,
                               const Watch& watch);

/// Takes back what scheduleWatch() made for `watch`, and nothing else (a unit file another
/// program wrote is left alone). Failed when something it made is still there.
SchedulerOutcome unscheduleWatch(const Watch& watch);

} // namespace watch
