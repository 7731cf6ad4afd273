// The systemd user units and the Task Scheduler XML of a watch, checked by the real tools:
// systemd-escape for the unit names, systemd-analyze verify for the units, an XML parser for
// what the Task Scheduler's schema requires.
#include "watch/SchedulerFiles.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "os/ChildProgram.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;

// Builds watches in memory, turns them into unit files, crontab lines and task XML, and hands most
// of that text to outside programs to judge. Each watch gets its schedule from the every text or,
// when that is null, from the at text; the parse result is dereferenced unchecked, so callers must
// pass valid schedules. Names are held in GBK while the tools and the generated files use UTF-8,
// so the tests convert on the way in or out. The unit and XML tests write into a temporary folder
// first, because the tools read files.
watch::Watch watchOf(const std::string& gbkName, const char* every, const char* at) {
    watch::Watch saved;
    saved.name = gbkName;
    saved.keywords = {"x"};
    std::string reason;
    saved.schedule = every ? *watch::parseEvery(every, reason) : *watch::parseAt(at, reason);
    return saved;
}

// Drops only the line ends at the end of a tool's output, which would otherwise spoil the
// comparison with a unit name.
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

TEST(SystemdUnitsTest, UnitNamesAreEscapedAsSystemdEscapeDoes) {
    // The same name goes to the tool as UTF-8 and to unitBaseName as GBK. The dash in "a-b_c"
    // matters: systemd-escape writes it as \x2d, since a plain dash stands for a slash in unit
    // names.
    for (const std::string utf8 : {"morning", "早上", "a-b_c", "Watch9", "夜间-2"}) {
        const os::ChildResult escaped = os::runChildProgram({"systemd-escape", utf8}, {}, std::chrono::seconds(30));
        ASSERT_EQ(escaped.exitCode, 0) << escaped.output;
        EXPECT_EQ(watch::unitBaseName(text::utf8ToGbk(utf8)), "kestrava-watch-" + trimmed(escaped.output)) << utf8;
    }
}

// systemd-analyze verify --user on the files; its output when it fails.
os::ChildResult verify(const std::vector<fs::path>& units, const fs::path& runtime) {
    // Changes the environment of the whole test process and stays set after the call, so later
    // tests in this process see it too.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::vector<std::string> command = {"systemd-analyze", "verify", "--user"};
    for (const fs::path& unit : units)
        command.push_back(unit.string());
    return os::runChildProgram(command, {}, std::chrono::seconds(60));
}

TEST(SystemdUnitsTest, TheUnitsPassSystemdAnalyzeVerify) {
    testsupport::TempDir dir;
    const fs::path runtime = dir.path() / "runtime";
    fs::create_directory(runtime);
    // A user's runtime directory is expected to be accessible to its owner alone.
    chmod(runtime.c_str(), 0700);
    // A program path with a space and a '%', as a user's folder may have.
    const fs::path folder = dir.path() / "my 100% programs";
    fs::create_directory(folder);
    const fs::path program = folder / "kestrava-collect";
    // The unit must name a program that exists and can be executed, or verify rejects it.
    // copy_file carries over the permissions, so the copy stays executable.
    fs::copy_file("/bin/true", program);
    // The four watches cover hours, minutes, a whole day and fixed times, with one name outside
    // ASCII.
    for (const watch::Watch& saved :
         {watchOf(text::gbk("早上"), "6h", nullptr), watchOf("evening", nullptr, "08:30,20:30"),
          watchOf("often", "15m", nullptr), watchOf("daily", "1d", nullptr)}) {
        const std::string base = watch::unitBaseName(saved.name);
        const fs::path service = dir.path() / (base + ".service");
        const fs::path timer = dir.path() / (base + ".timer");
        ASSERT_TRUE(os::writeWholeFile(service, watch::serviceUnitText(program, saved)));
        ASSERT_TRUE(os::writeWholeFile(timer, watch::timerUnitText(saved)));
        // Both files are passed together, so the timer is checked along with the service it
        // starts.
        const os::ChildResult verified = verify({timer, service}, runtime);
        EXPECT_EQ(verified.exitCode, 0) << base << ": " << verified.output;
        // A failed read becomes an empty text, which makes the searches below fail instead of
        // dereferencing nothing.
        const std::string timerText = os::readWholeFile(timer).value_or("");
        EXPECT_NE(timerText.find("Persistent=true\n"), std::string::npos);
        // A schedule with two times needs two OnCalendar lines; each must stand whole, up to its
        // line end.
        for (const std::string& spec : watch::calendarSpecs(saved.schedule))
            EXPECT_NE(timerText.find("OnCalendar=" + spec + "\n"), std::string::npos) << spec;
        // The unit holds the name as UTF-8 in double quotes, although the watch keeps it in GBK.
        EXPECT_NE(os::readWholeFile(service).value_or("").find(" watch run \"" + text::gbkToUtf8(saved.name) + "\""),
                  std::string::npos);
    }
    // The check can fail: a service whose program cannot be run does not pass.
    const watch::Watch broken = watchOf("broken", "1h", nullptr);
    const fs::path service = dir.path() / "kestrava-watch-broken.service";
    ASSERT_TRUE(os::writeWholeFile(service, watch::serviceUnitText(dir.path() / "missing-program", broken)));
    EXPECT_NE(verify({service}, runtime).exitCode, 0);
}

TEST(SystemdUnitsTest, TheCrontabLinesRunTheWatchAtItsTimes) {
    const std::string lines =
        watch::crontabLines("/opt/my kestrava/kestrava-collect", watchOf("evening", nullptr, "08:30,20:05"));
    // One line per time, minute before hour and without leading zeros: 20:05 becomes "5 20". The
    // single quotes keep the path with its space one word for the shell.
    EXPECT_EQ(lines, "30 8 * * * '/opt/my kestrava/kestrava-collect' watch run 'evening'\n"
                     "5 20 * * * '/opt/my kestrava/kestrava-collect' watch run 'evening'\n");
}

TEST(SystemdUnitsTest, TheTaskXmlHoldsWhatTheTaskSchedulerRequires) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "task.xml";
    const watch::Watch saved = watchOf(text::gbk("早上"), "6h", nullptr);
    ASSERT_TRUE(os::writeWholeFile(
        file, watch::taskXml("C:\\Program Files\\Kestrava\\kestrava-collect.exe", saved, "2026-06-10T00:00:00")));
    // Parsed by a real XML parser; each path the schema requires (or the issue asks for) is read back.
    const std::string check = R"(
import sys, xml.etree.ElementTree as ET
ns = {"t": "http://schemas.microsoft.com/windows/2004/02/mit/task"}
root = ET.parse(sys.argv[1]).getroot()
assert root.tag == "{%s}Task" % ns["t"] and root.get("version") == "1.2"
def text(path):
    found = root.find(path, ns)
    assert found is not None, path
    return (found.text or "").strip()
print(text("t:Triggers/t:CalendarTrigger/t:StartBoundary"))
print(text("t:Triggers/t:CalendarTrigger/t:Repetition/t:Interval"))
print(text("t:Triggers/t:CalendarTrigger/t:ScheduleByDay/t:DaysInterval"))
print(text("t:Principals/t:Principal/t:LogonType"))
print(text("t:Settings/t:MultipleInstancesPolicy"))
print(text("t:Settings/t:StartWhenAvailable"))
print(text("t:Actions/t:Exec/t:Command"))
print(text("t:Actions/t:Exec/t:Arguments"))
assert root.find("t:Principals/t:Principal/t:Password", ns) is None
)";
    // With -c, the argument after the script arrives as sys.argv[1], here the XML file. A failed
    // assert in the script ends Python with a non-zero status, which the exit code check catches.
    const os::ChildResult parsed =
        os::runChildProgram({"/usr/bin/python3", "-c", check, file.string()}, {}, std::chrono::seconds(60));
    ASSERT_EQ(parsed.exitCode, 0) << parsed.output;
    // The lines follow the order of the script's prints. "6h" becomes a daily trigger (interval 1)
    // that repeats every PT6H, and the GBK name comes out of the XML as UTF-8.
    EXPECT_EQ(parsed.output, "2026-06-10T00:00:00\nPT6H\n1\nInteractiveToken\nIgnoreNew\ntrue\n"
                             "C:\\Program Files\\Kestrava\\kestrava-collect.exe\nwatch run 早上\n");
}

} // namespace
