// A watch's task given to the Task Scheduler through schtasks /Create /XML, as far as Wine's
// schtasks implements it: the task is created (a second create of the name is refused), and
// deleted (a second delete is refused). Wine's /Query answers 0 for any name, so the creates
// and deletes are what show the task's presence.
#include "watch/SchedulerFiles.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>

#include "os/ChildProgram.h"
#include "os/RunLock.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

int schtasks(const std::vector<std::string>& arguments) {
    std::vector<std::string> command = {"schtasks"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const os::ChildResult result = os::runChildProgram(command, {}, std::chrono::seconds(120));
    return result.started ? result.exitCode : -1;
}

TEST(TaskSchedulerTest, TheTaskIsCreatedFromItsXmlAndDeleted) {
    testsupport::TempDir dir;
    for (const char* every : {"6h", "1d"}) {
        watch::Watch saved;
        saved.name = text::gbk("早上") + std::to_string(os::currentProcessId()) + every;
        std::string reason;
        saved.schedule = *watch::parseEvery(every, reason);
        const std::filesystem::path file = dir.path() / "task.xml";
        ASSERT_TRUE(
            os::writeWholeFile(file, watch::taskXml("C:\\windows\\system32\\cmd.exe", saved, "2026-06-10T00:00:00")));
        const std::string name = watch::taskName(saved.name);
        EXPECT_EQ(schtasks({"/Create", "/XML", file.string(), "/TN", name}), 0) << every;
        EXPECT_NE(schtasks({"/Create", "/XML", file.string(), "/TN", name}), 0) << "the task was not there: " << every;
        EXPECT_EQ(schtasks({"/Delete", "/TN", name, "/F"}), 0) << every;
        EXPECT_NE(schtasks({"/Delete", "/TN", name, "/F"}), 0) << "the task was still there: " << every;
    }
    // Broken XML is refused: the checks above can fail.
    const std::filesystem::path broken = dir.path() / "broken.xml";
    ASSERT_TRUE(os::writeWholeFile(broken, "<Task"));
    EXPECT_NE(schtasks({"/Create", "/XML", broken.string(), "/TN", "Kestrava watch broken"}), 0);
}

} // namespace
