/*
 * Schedules a watch with a systemd user service and timer, and takes them back. Both directions
 * derive the folder and the file names from unitFolder and unitBaseName, so the watch's name must
 * be the same when it is removed. Without a running systemd the unit files are still written, and
 * a crontab line is printed instead of enabling the timer.
 */
#include "cli/WatchScheduling.h"

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "cli/CommandLineText.h"
#include "os/ChildProgram.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "watch/SchedulerFiles.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// A unit file is deleted only when it begins with this text. Changing it would make removal leave
// the units already on disk alone.
constexpr const char* kMadeBy = "# Made by kestrava-collect watch add";

// $XDG_CONFIG_HOME/systemd/user, else ~/.config/systemd/user; empty when neither is named.
fs::path unitFolder() {
    // A relative or empty XDG_CONFIG_HOME is passed over and HOME is tried next.
    if (const std::optional<std::string> config = environmentValue("XDG_CONFIG_HOME");
        config && !config->empty() && fs::path(*config).is_absolute())
        return fs::path(*config) / "systemd" / "user";
    if (const std::optional<std::string> home = environmentValue("HOME"); home && !home->empty())
        return fs::path(*home) / ".config" / "systemd" / "user";
    return {};
}

// Whether systemd is the running init (what sd_booted() checks).
bool systemdRuns() {
    // With an error code given, a path that cannot be examined answers false instead of throwing.
    std::error_code error;
    return fs::is_directory("/run/systemd/system", error);
}

// Runs systemctl for the user's own units, waiting at most 30 seconds. Both a program that did not
// start and a non-zero exit are printed with its output and answer false.
bool systemctl(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"systemctl", "--user"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const os::ChildResult result = os::runChildProgram(command, {}, std::chrono::seconds(30));
    if (!result.started || result.exitCode != 0) {
        std::cerr << "kestrava-collect watch: systemctl --user";
        for (const std::string& argument : arguments)
            std::cerr << " " << argument;
        std::cerr << " failed" << (result.output.empty() ? "" : ": ") << result.output << "\n";
        return false;
    }
    return true;
}

// Removes `file` when add made it (its first line says so).
bool removeOurs(const fs::path& file) {
    const std::optional<std::string> text = os::readWholeFile(file);
    if (!text)
        return true;
    // A file of someone else's is no failure: it stays, and the removal may go on.
    if (text->rfind(kMadeBy, 0) != 0) {
        std::cerr << "kestrava-collect watch remove: " << file.string()
                  << " was not made by watch add; it is left as it is\n";
        return true;
    }
    std::error_code error;
    return fs::remove(file, error);
}

} // namespace

bool scheduleWatch(const WatchContext&, const watch::Watch& saved) {
    const fs::path program = os::executablePath();
    const fs::path folder = unitFolder();
    const std::string base = watch::unitBaseName(saved.name);
    std::error_code error;
    // create_directories answers false for a folder that already exists, so the comma drops its
    // result and only the error code decides.
    if (folder.empty() || (fs::create_directories(folder, error), error)) {
        std::cerr << "kestrava-collect watch add: no folder for the systemd units (HOME, XDG_CONFIG_HOME)\n";
        return false;
    }
    const fs::path service = folder / (base + ".service");
    const fs::path timer = folder / (base + ".timer");
    if (!os::writeWholeFile(service, watch::serviceUnitText(program, saved)) ||
        !os::writeWholeFile(timer, watch::timerUnitText(saved))) {
        std::cerr << "kestrava-collect watch add: cannot write " << service.string() << "\n";
        return false;
    }
    std::cerr << "kestrava-collect watch add: wrote " << timer.string() << " and " << service.string() << "\n";
    // The unit files are in place by now, so this path still counts as success.
    if (!systemdRuns()) {
        std::cerr << "kestrava-collect watch add: systemd is not running here, so the timer is not enabled; "
                     "add this to your crontab (crontab -e) instead:\n";
        std::cout << watch::crontabLines(program, saved);
        return true;
    }
    // systemd must read the new files before it can enable the timer; when the reload fails,
    // enabling is not tried. --now also starts the timer at once instead of at the next login.
    return systemctl({"daemon-reload"}) && systemctl({"enable", "--now", base + ".timer"});
}

bool unscheduleWatch(const WatchContext&, const watch::Watch& saved) {
    const fs::path folder = unitFolder();
    const std::string base = watch::unitBaseName(saved.name);
    // Done while the unit file still exists, as systemctl looks the timer up by name. The result
    // is not used, so a timer that was never enabled does not stop the files from being removed.
    if (systemdRuns())
        systemctl({"disable", "--now", base + ".timer"});
    else
        std::cerr
            << "kestrava-collect watch remove: systemd is not running here; remove the crontab line of \"watch run\" "
               "for this watch if you added one (crontab -e)\n";
    // No folder means nothing to delete. Otherwise the timer goes first, and the service is tried
    // only when that step succeeded.
    const bool removed =
        folder.empty() || (removeOurs(folder / (base + ".timer")) && removeOurs(folder / (base + ".service")));
    // Makes systemd forget the deleted units; the answer depends on the files alone.
    if (systemdRuns())
        systemctl({"daemon-reload"});
    return removed;
}

} // namespace cli
