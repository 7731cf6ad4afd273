// Whole-file reads and writes against real files: what cannot be read is an outcome, a write
// that fails leaves the old file, and two processes writing one file leave whole files only.
#include "os/WholeFile.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using os::FileRead;

void write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Everything in a folder, by name.
std::set<std::string> entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs `work` in a child process and answers its exit status (-1 when it did not exit).
template <typename Work> int inChildProcess(Work work) {
    const pid_t child = fork();
    if (child == 0)
        _exit(work());
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

TEST(ReadFile, TellsWhatItFound) {
    testsupport::TempDir dir;
    write(dir.path() / "empty", "");
    write(dir.path() / "bytes", std::string("a\0\xB2\xE2\r\n", 6));
    fs::create_directory(dir.path() / "folder");
    struct Case {
        const char* name;
        fs::path path;
        FileRead::Outcome outcome;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"missing file", dir.path() / "none", FileRead::Outcome::Missing, ""},
        {"missing folder", dir.path() / "gone" / "none", FileRead::Outcome::Missing, ""},
        {"empty file", dir.path() / "empty", FileRead::Outcome::Read, ""},
        {"bytes kept as they are", dir.path() / "bytes", FileRead::Outcome::Read, std::string("a\0\xB2\xE2\r\n", 6)},
        {"a folder", dir.path() / "folder", FileRead::Outcome::Unreadable, ""},
        {"below a file", dir.path() / "bytes" / "x", FileRead::Outcome::Unreadable, ""},
        // Reading a process's memory at address 0 fails with an I/O error.
        {"read error", "/proc/self/mem", FileRead::Outcome::Unreadable, ""},
        // A device never ends: not a whole file.
        {"endless device", "/dev/zero", FileRead::Outcome::Unreadable, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileRead read = os::readFile(c.path);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.bytes, c.bytes);
        EXPECT_EQ(os::readWholeFile(c.path),
                  c.outcome == FileRead::Outcome::Read ? std::optional(c.bytes) : std::nullopt);
    }
}

TEST(WriteWholeFile, CreatesAndReplacesFilesLeavingNothingElse) {
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "list.txt";
    for (const std::string& content : {std::string("first"), std::string(200000, 'x'), std::string()}) {
        ASSERT_TRUE(os::writeWholeFile(target, content));
        EXPECT_EQ(os::readWholeFile(target), content);
        EXPECT_EQ(entries(dir.path()), std::set<std::string>{"list.txt"});
    }
}

// Renaming over such a target would put a plain file in the place of a pipe or device
// (as root, of /dev/null itself), or of the user's link.
TEST(WriteWholeFile, APipeOrALinkStaysWhatItIs) {
    testsupport::TempDir dir;
    const fs::path pipe = dir.path() / "pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(os::writeWholeFile(pipe, "http://a/1\r\n"));
    char buffer[64] = {};
    const ssize_t got = ::read(reader, buffer, sizeof buffer);
    ::close(reader);
    EXPECT_EQ(std::string(buffer, got > 0 ? static_cast<std::size_t>(got) : 0), "http://a/1\r\n");
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));
    // No reader: a clear failure, not a wait for ever, and the pipe stays.
    EXPECT_FALSE(os::writeWholeFile(pipe, "x"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));

    write(dir.path() / "real.txt", "old");
    fs::create_symlink("real.txt", dir.path() / "link.txt");
    ASSERT_TRUE(os::writeWholeFile(dir.path() / "link.txt", "new"));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir.path() / "link.txt")));
    EXPECT_EQ(os::readWholeFile(dir.path() / "real.txt"), "new");
    EXPECT_EQ(entries(dir.path()), (std::set<std::string>{"link.txt", "pipe", "real.txt"}));
}

TEST(WriteWholeFile, FailuresLeaveTheOldStateAndNoTemporaryFile) {
    testsupport::TempDir dir;
    fs::create_directory(dir.path() / "empty folder");
    fs::create_directory(dir.path() / "full folder");
    write(dir.path() / "full folder" / "inside", "kept");
    write(dir.path() / "file", "old");
    struct Case {
        const char* name;
        fs::path target;
    };
    const std::vector<Case> cases = {
        {"target is an empty folder", dir.path() / "empty folder"},
        {"target is a folder with files", dir.path() / "full folder"},
        {"no such folder", dir.path() / "gone" / "list.txt"},
        {"below a file", dir.path() / "file" / "list.txt"},
    };
    const std::set<std::string> before = entries(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(os::writeWholeFile(c.target, "new content"));
        EXPECT_EQ(entries(dir.path()), before);
    }
    EXPECT_EQ(entries(dir.path() / "full folder"), std::set<std::string>{"inside"});
    EXPECT_EQ(os::readWholeFile(dir.path() / "file"), "old");
}

TEST(WriteWholeFile, AFullDiskKeepsTheOldFile) {
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "list.txt";
    write(target, "old list");
    // The file size limit stops the write half-way as a full disk would, for root too.
    const int status = inChildProcess([&] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 2;
        return os::writeWholeFile(target, std::string(100000, 'n')) ? 1 : 0;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(os::readWholeFile(target), "old list");
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"list.txt"});
}

TEST(WriteWholeFile, TwoProcessesWritingOneFileLeaveWholeFilesOnly) {
    testsupport::TempDir dir;
    const fs::path target = dir.path() / "shared.txt";
    // Two contents of different lengths, so that any mix of them shows.
    const std::string first = std::string(300000, 'a') + "end of a";
    const std::string second = std::string(200000, 'b') + "end of b";
    ASSERT_TRUE(os::writeWholeFile(target, first));
    constexpr int kWrites = 200;
    std::vector<pid_t> writers;
    for (const std::string* content : {&first, &second}) {
        const pid_t child = fork();
        if (child == 0) {
            bool allWritten = true;
            for (int i = 0; i < kWrites; ++i)
                allWritten = os::writeWholeFile(target, *content) && allWritten;
            _exit(allWritten ? 0 : 1);
        }
        ASSERT_GT(child, 0);
        writers.push_back(child);
    }
    // Reads while the writers run: every read finds one writer's whole content.
    int reads = 0;
    int mixed = 0;
    std::vector<int> exitStatus(writers.size(), -1);
    for (std::size_t finished = 0; finished < writers.size();) {
        const std::optional<std::string> content = os::readWholeFile(target);
        ++reads;
        if (!content || (*content != first && *content != second))
            ++mixed;
        for (std::size_t i = 0; i < writers.size(); ++i) {
            int status = 0;
            if (exitStatus[i] == -1 && waitpid(writers[i], &status, WNOHANG) == writers[i]) {
                exitStatus[i] = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
                ++finished;
            }
        }
    }
    // Neither writer ever failed: each write replaced the file whole.
    EXPECT_EQ(exitStatus, std::vector<int>(writers.size(), 0));
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    const std::optional<std::string> last = os::readWholeFile(target);
    EXPECT_TRUE(last == first || last == second);
    EXPECT_EQ(entries(dir.path()), std::set<std::string>{"shared.txt"});
}

} // namespace
