#include "watch/SchedulerRegistration.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "os/ChildProgram.h"
#include "os/LocalTime.h"
#include "os/WholeFile.h"
#include "watch/SchedulerFiles.h"

namespace watch {
namespace {

namespace fs = std::filesystem;

std::string today() {
    const std::tm now = os::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT00:00:00", &now);
    return text;
}

// Runs schtasks with `arguments`; empty when it succeeded, else what failed.
std::string schtasks(const std::vector<std::string>& arguments) {
    std::vector<std::string> line = {"schtasks"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const os::ChildResult result = os::runChildProgram(line, {}, std::chrono::seconds(60));
    if (result.started && result.exitCode == 0)
        return {};
    return "schtasks " + arguments.front() + " failed" + (result.output.empty() ? "" : ": ") + result.output;
}

} // namespace

SchedulerOutcome scheduleWatch(const fs::path& program, const fs::path& watchesFile, const Watch& watch) {
    SchedulerOutcome outcome;
    outcome.scheduler = SchedulerOutcome::Scheduler::ScheduledTask;
    // Beside the watches file, so that the user can see what was given to the Task Scheduler.
    fs::path file = watchesFile;
    file.replace_filename(L"watch-task.xml");
    if (!os::writeWholeFile(file, taskXml(program, watch, today()))) {
        outcome.detail = "cannot write " + file.string();
        return outcome;
    }
    outcome.detail = schtasks({"/Create", "/XML", file.string(), "/TN", taskName(watch.name)});
    std::error_code ignored;
    fs::remove(file, ignored);
    if (outcome.detail.empty()) {
        outcome.kind = SchedulerOutcome::Kind::Enabled;
        outcome.made = {taskName(watch.name)};
    }
    return outcome;
}

SchedulerOutcome unscheduleWatch(const Watch& watch) {
    SchedulerOutcome outcome;
    outcome.scheduler = SchedulerOutcome::Scheduler::ScheduledTask;
    outcome.detail = schtasks({"/Delete", "/TN", taskName(watch.name), "/F"});
    if (outcome.detail.empty()) {
        outcome.kind = SchedulerOutcome::Kind::Enabled;
        outcome.made = {taskName(watch.name)};
    }
    return outcome;
}

} // namespace watch
