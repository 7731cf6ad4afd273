/*
 * Hands a watch to the scheduler functions of the watch namespace and turns their SchedulerOutcome
 * into messages and a bool. Success and kind are separate: a machine without systemd can still be
 * a success, with a crontab line for the user to add.
 */
#include "cli/WatchScheduling.h"

#include <iostream>

#include "os/ProgramDirectory.h"
#include "watch/SchedulerRegistration.h"

namespace cli {

bool scheduleWatch(const WatchContext& context, const watch::Watch& saved) {
    const watch::SchedulerOutcome outcome = watch::scheduleWatch(os::executablePath(), context.file, saved);
    if (!outcome.succeeded()) {
        std::cerr << "kestrava-collect watch add: " << outcome.detail << "\n";
        return false;
    }
    // A task has one name to report; otherwise the first and the last file made are named, so
    // `made` must not be empty on success.
    if (outcome.scheduler == watch::SchedulerOutcome::Scheduler::ScheduledTask)
        std::cerr << "kestrava-collect watch add: created the task \"" << outcome.made.front()
                  << "\" in the Task Scheduler\n";
    else
        std::cerr << "kestrava-collect watch add: wrote " << outcome.made.front() << " and " << outcome.made.back()
                  << "\n";
    if (outcome.kind == watch::SchedulerOutcome::Kind::NoSystemd) {
        // The advice goes to standard error and the crontab text to standard output, so
        // redirecting the output captures only the lines to install.
        std::cerr << "kestrava-collect watch add: systemd is not running here, so the timer is not enabled; "
                     "add this to your crontab (crontab -e) instead:\n";
        std::cout << outcome.crontab;
    }
    return true;
}

bool unscheduleWatch(const WatchContext&, const watch::Watch& saved) {
    const watch::SchedulerOutcome outcome = watch::unscheduleWatch(saved);
    // Files left alone are only reported; they do not decide the answer.
    for (const std::filesystem::path& file : outcome.leftAlone)
        std::cerr << "kestrava-collect watch remove: " << file.string()
                  << " was not made by watch add; it is left as it is\n";
    if (outcome.kind == watch::SchedulerOutcome::Kind::NoSystemd)
        std::cerr
            << "kestrava-collect watch remove: systemd is not running here; remove the crontab line of \"watch run\" "
               "for this watch if you added one (crontab -e)\n";
    if (!outcome.succeeded())
        std::cerr << "kestrava-collect watch remove: " << outcome.detail << "\n";
    return outcome.succeeded();
}

} // namespace cli
