/*
 * Schedules a watch as a Windows task by running schtasks, and deletes it the same way. Creation
 * writes the task's XML to a file, passes its path to schtasks and then removes the file. Both
 * directions get the task's name from watch::taskName, which is what ties the deletion to the task
 * created.
 */
#include "cli/WatchScheduling.h"

#include <windows.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string>

#include "os/ChildProgram.h"
#include "os/LocalTime.h"
#include "os/ProgramDirectory.h"
#include "os/WholeFile.h"
#include "watch/SchedulerFiles.h"

namespace cli {
namespace {

namespace fs = std::filesystem;

// Midnight of the current local day; the time part is fixed text. The result takes 19 characters
// and a null, well within the 32.
std::string today() {
    const std::tm now = os::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT00:00:00", &now);
    return text;
}

// `arguments` must not be empty, since its first entry names the operation in the failure message.
bool schtasks(const std::vector<std::string>& arguments, const char* command) {
    std::vector<std::string> line = {"schtasks"};
    line.insert(line.end(), arguments.begin(), arguments.end());
    const os::ChildResult result = os::runChildProgram(line, {}, std::chrono::seconds(60));
    if (!result.started || result.exitCode != 0) {
        std::cerr << "kestrava-collect watch " << command << ": schtasks " << arguments.front() << " failed"
                  << (result.output.empty() ? "" : ": ") << result.output << "\n";
        return false;
    }
    return true;
}

} // namespace

bool scheduleWatch(const WatchContext& context, const watch::Watch& saved) {
    const std::string xml = watch::taskXml(os::executablePath(), saved, today());
    // Beside the watches file, so that the user can see what was given to the Task Scheduler.
    fs::path file = context.file;
    file.replace_filename(L"watch-task.xml");
    if (!os::writeWholeFile(file, xml)) {
        std::cerr << "kestrava-collect watch add: cannot write " << file.string() << "\n";
        return false;
    }
    // schtasks reads the XML while it runs, so the result is kept and the file removed afterwards,
    // on success and failure alike.
    const bool created = schtasks({"/Create", "/XML", file.string(), "/TN", watch::taskName(saved.name)}, "add");
    std::error_code ignored;
    fs::remove(file, ignored);
    if (created)
        std::cerr << "kestrava-collect watch add: created the task \"" << watch::taskName(saved.name)
                  << "\" in the Task Scheduler\n";
    return created;
}

bool unscheduleWatch(const WatchContext&, const watch::Watch& saved) {
    // /F skips the confirmation question, which nobody would be there to answer.
    return schtasks({"/Delete", "/TN", watch::taskName(saved.name), "/F"}, "remove");
}

} // namespace cli
