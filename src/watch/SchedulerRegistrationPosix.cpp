/*
 * Installs a watch as a systemd user timer with its service, and removes the pair again.
 * Scheduling writes both unit files, then has systemctl reload and enable the timer; where systemd
 * is not running it answers with crontab lines instead. Removal goes the other way: disable,
 * delete, reload. Both compute the folder and the base name afresh, so they meet only while the
 * environment and the watch's name stay the same.
 */
#include "watch/SchedulerRegistration.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "os/ChildProgram.h"
#include "os/Environment.h"
#include "os/WholeFile.h"
#include "watch/SchedulerFiles.h"

namespace watch {
namespace {

namespace fs = std::filesystem;

// The first line of every unit file serviceUnitText() and timerUnitText() write.
constexpr const char* kMadeBy = "# Made by kestrava-collect watch add";

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user; empty when neither is named.
fs::path unitFolder() {
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME, since it would depend on the
    // current folder.
    if (const std::optional<std::string> config = os::environmentValue("XDG_CONFIG_HOME");
        config && !config->empty() && fs::path(*config).is_absolute())
        return fs::path(*config) / "systemd" / "user";
    if (const std::optional<std::string> home = os::environmentValue("HOME"); home && !home->empty())
        return fs::path(*home) / ".config" / "systemd" / "user";
    // scheduleWatch() takes the empty path as a failure, unscheduleWatch() as nothing to remove.
    return {};
}

// Whether systemd is the running init (what sd_booted() checks).
bool systemdRuns() {
    std::error_code error;
    return fs::is_directory("/run/systemd/system", error);
}

// Runs systemctl --user with `arguments`; empty when it succeeded, else what failed.
std::string systemctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"systemctl", "--user"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const os::ChildResult result = os::runChildProgram(command, {}, std::chrono::seconds(30));
    if (result.started && result.exitCode == 0)
        return {};
    // The text doubles as the failure flag, so it must never be empty here: "systemctl --user
    // daemon-reload failed", then the output if there was some.
    std::string failed = "systemctl --user";
    for (const std::string& argument : arguments)
        failed += " " + argument;
    return failed + " failed" + (result.output.empty() ? "" : ": ") + result.output;
}

// Removes `file` when add made it (its first line says so); false when it is still there.
bool removeOurs(const fs::path& file, SchedulerOutcome& outcome) {
    const std::optional<std::string> text = os::readWholeFile(file);
    if (!text)
        return true;
    // rfind from position 0 tests the start of the text only. A foreign file is noted and still
    // answers true, so it does not make the removal fail.
    if (text->rfind(kMadeBy, 0) != 0) {
        outcome.leftAlone.push_back(file);
        return true;
    }
    std::error_code error;
    return fs::remove(file, error);
}

} // namespace

SchedulerOutcome scheduleWatch(const fs::path& program, const fs::path&, const Watch& watch) {
    // Starts out as Failed, so the early returns below only add the detail.
    SchedulerOutcome outcome;
    const fs::path folder = unitFolder();
    const std::string base = unitBaseName(watch.name);
    std::error_code error;
    // create_directories() also answers false for a folder that already exists, so the error code
    // decides.
    if (folder.empty() || (fs::create_directories(folder, error), error)) {
        outcome.detail = "no folder for the systemd units (HOME, XDG_CONFIG_HOME)";
        return outcome;
    }
    const fs::path service = folder / (base + ".service");
    const fs::path timer = folder / (base + ".timer");
    if (!os::writeWholeFile(service, serviceUnitText(program, watch)) ||
        !os::writeWholeFile(timer, timerUnitText(watch))) {
        outcome.detail = "cannot write " + service.string();
        return outcome;
    }
    // Set before systemctl is called, so the caller learns which files exist even if enabling
    // fails.
    outcome.made = {timer.string(), service.string()};
    if (!systemdRuns()) {
        outcome.kind = SchedulerOutcome::Kind::NoSystemd;
        outcome.crontab = crontabLines(program, watch);
        return outcome;
    }
    // systemd must read the new files before it can enable the timer. Only the timer is enabled;
    // it starts the service when due.
    outcome.detail = systemctl({"daemon-reload"});
    if (outcome.detail.empty())
        outcome.detail = systemctl({"enable", "--now", base + ".timer"});
    if (outcome.detail.empty())
        outcome.kind = SchedulerOutcome::Kind::Enabled;
    return outcome;
}

SchedulerOutcome unscheduleWatch(const Watch& watch) {
    SchedulerOutcome outcome;
    const fs::path folder = unitFolder();
    const std::string base = unitBaseName(watch.name);
    const bool systemd = systemdRuns();
    // Comes before the deletion, while systemd can still read the unit. The answer is ignored: a
    // timer that was never enabled must not block the removal.
    if (systemd)
        systemctl({"disable", "--now", base + ".timer"});
    const bool removed = folder.empty() || (removeOurs(folder / (base + ".timer"), outcome) &&
                                            removeOurs(folder / (base + ".service"), outcome));
    // Makes systemd forget the deleted units.
    if (systemd)
        systemctl({"daemon-reload"});
    if (!removed) {
        outcome.detail = "cannot remove the units " + (folder / base).string() + ".{timer,service}";
        return outcome;
    }
    // Without systemd, `crontab` stays empty: no crontab line is looked up or removed here.
    outcome.kind = systemd ? SchedulerOutcome::Kind::Enabled : SchedulerOutcome::Kind::NoSystemd;
    return outcome;
}

} // namespace watch
