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

// The XML in UTF-16 with its byte order mark, as schtasks /XML reads it.
std::string utf16File(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    std::string bytes = "\xFF\xFE";
    for (wchar_t c : wide) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>((c >> 8) & 0xFF);
    }
    return bytes;
}

std::string today() {
    const std::tm now = os::localTime(std::time(nullptr));
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT00:00:00", &now);
    return text;
}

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
    if (!os::writeWholeFile(file, utf16File(xml))) {
        std::cerr << "kestrava-collect watch add: cannot write " << file.string() << "\n";
        return false;
    }
    const bool created = schtasks({"/Create", "/XML", file.string(), "/TN", watch::taskName(saved.name)}, "add");
    std::error_code ignored;
    fs::remove(file, ignored);
    if (created)
        std::cerr << "kestrava-collect watch add: created the task \"" << watch::taskName(saved.name)
                  << "\" in the Task Scheduler\n";
    return created;
}

bool unscheduleWatch(const WatchContext&, const watch::Watch& saved) {
    return schtasks({"/Delete", "/TN", watch::taskName(saved.name), "/F"}, "remove");
}

} // namespace cli
