// The terminal seams of kestrava-collect on this system: terminal detection, the interrupt
// handler, the terminal's character set and the write check, each against the real thing
// (a pseudo-terminal, real signals, real locales, files with real permissions).
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/Console.h"
#include "cli/TerminalText.h"
#include "cli/WriteAccess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// unique_ptr calls its deleter only for a non-null pointer, so fclose never receives null, even
// when an open failed.
struct FileCloser {
    void operator()(std::FILE* stream) const { std::fclose(stream); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The terminal side of a new pseudo-terminal, as a stream; null when none can be had.
File openPseudoTerminal(int& controller) {
    // O_NOCTTY keeps the new terminal from becoming the controlling terminal of the test process.
    // The descriptor goes to the caller, who must close it; the returned stream owns only the
    // other side.
    controller = posix_openpt(O_RDWR | O_NOCTTY);
    // The terminal side can be opened only after grantpt and unlockpt, in this order; the first
    // failing step skips the rest.
    if (controller < 0 || grantpt(controller) != 0 || unlockpt(controller) != 0)
        return nullptr;
    return File(std::fopen(ptsname(controller), "w"));
}

TEST(Console, ATerminalIsToldFromFilesAndPipes) {
    int controller = -1;
    File terminal = openPseudoTerminal(controller);
    ASSERT_TRUE(terminal) << "no pseudo-terminal: " << std::strerror(errno);
    EXPECT_TRUE(cli::isTerminal(terminal.get()));
    // The stream closes its own side first, then the controller is closed by hand.
    terminal.reset();
    close(controller);

    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    // The stream takes over the write end and closes it through fclose, so only the read end is
    // closed by hand.
    File pipeEnd(fdopen(ends[1], "w"));
    close(ends[0]);
    File temporary(std::tmpfile());
    // /dev/null is a character device like a terminal, so a check that looked only at the kind of
    // file would fail here.
    File null(std::fopen("/dev/null", "w"));
    ASSERT_TRUE(pipeEnd && temporary && null);
    EXPECT_FALSE(cli::isTerminal(pipeEnd.get()));
    EXPECT_FALSE(cli::isTerminal(temporary.get()));
    EXPECT_FALSE(cli::isTerminal(null.get()));
}

// Each case in a process of its own: the handler stays installed for the rest of a process.
TEST(ConsoleDeathTest, TheFirstInterruptSetsTheFlagAndTheProgramGoesOn) {
    for (const int number : {SIGINT, SIGTERM}) {
        // The statement runs in a child process. raise returns only after the handler has run, so
        // the flag can be read at once: exit code 0 means it was set, 1 that it was not. Death by
        // the signal fails the case too, as it is no normal exit.
        EXPECT_EXIT(
            {
                std::atomic<bool> flag{false};
                cli::installInterruptHandler(flag);
                std::raise(number);
                std::_Exit(flag.load() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << strsignal(number);
    }
}

TEST(ConsoleDeathTest, TheSecondInterruptEndsTheProgram) {
    for (const int number : {SIGINT, SIGTERM}) {
        // KilledBySignal wants death by the signal itself; a handler that called exit would not
        // pass. The _Exit(0) is reached only if the process survives both signals, and then fails
        // the case.
        EXPECT_EXIT(
            {
                std::atomic<bool> flag{false};
                cli::installInterruptHandler(flag);
                std::raise(number);
                std::raise(number);
                std::_Exit(0);
            },
            testing::KilledBySignal(number), "")
            << strsignal(number);
    }
}

TEST(Console, TheTerminalCodesetIsTheLocales) {
    // A null locale only queries the current one. The result is copied because later setlocale
    // calls may overwrite the returned string.
    const std::string saved = std::setlocale(LC_CTYPE, nullptr);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C.UTF-8"), nullptr);
    EXPECT_EQ(cli::terminalCodeset(), "UTF-8");
    EXPECT_EQ(cli::terminalEncoding(), cli::TerminalEncoding::Utf8);
    ASSERT_NE(std::setlocale(LC_CTYPE, "C"), nullptr);
    // This is the C library's name for plain ASCII in the "C" locale.
    EXPECT_EQ(cli::terminalCodeset(), "ANSI_X3.4-1968");
    std::setlocale(LC_CTYPE, saved.c_str());
}

TEST(Console, CodesetNamesOfTheChineseEncodingsMeanGbk) {
    struct Case {
        const char* codeset;
        cli::TerminalEncoding encoding;
    };
    // Case does not matter, but the whole name must match: "gb2312" gives Gbk, while "GBK2" does
    // not. Unknown and empty names fall back to Utf8.
    const std::vector<Case> cases = {
        {"GBK", cli::TerminalEncoding::Gbk},
        {"gb2312", cli::TerminalEncoding::Gbk},
        {"GB18030", cli::TerminalEncoding::Gbk},
        {"EUC-CN", cli::TerminalEncoding::Gbk},
        {"CP936", cli::TerminalEncoding::Gbk},
        {"cp54936", cli::TerminalEncoding::Gbk},
        {"CP20936", cli::TerminalEncoding::Gbk},
        {"UTF-8", cli::TerminalEncoding::Utf8},
        {"CP65001", cli::TerminalEncoding::Utf8},
        {"CP437", cli::TerminalEncoding::Utf8},
        {"ANSI_X3.4-1968", cli::TerminalEncoding::Utf8},
        {"", cli::TerminalEncoding::Utf8},
        {"GBK2", cli::TerminalEncoding::Utf8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cli::encodingOfCodeset(c.codeset), c.encoding) << '"' << c.codeset << '"';
}

TEST(ConsoleDeathTest, WritingIsAllowedByThePermissionsOfAnOrdinaryUser) {
    struct Case {
        const char* name;
        bool folder;
        fs::perms permissions;
        bool allowed;
    };
    // The same bits for the owner and for others, so the case means the same whoever runs it.
    using fs::perms;
    const perms readable = perms::owner_read | perms::others_read;
    const perms writable = perms::owner_write | perms::others_write;
    const perms searchable = perms::owner_exec | perms::others_exec;
    // A folder needs both write and search permission, since creating an entry takes both:
    // readable | writable alone is refused. A file needs only the write bit.
    const std::vector<Case> cases = {
        {"open folder", true, readable | writable | searchable, true},
        {"read-only folder", true, readable | searchable, false},
        {"folder that cannot be searched", true, readable | writable, false},
        {"writable file", false, readable | writable, true},
        {"read-only file", false, readable, false},
    };
    testsupport::TempDir temp;
    // The child may run as another user, who must be able to pass through this folder to reach the
    // cases inside it.
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
    // The child reports 1 for allowed, 2 for refused and 3 when it could not change user, so a
    // failed setup matches neither expectation. Groups and group ID are dropped before the user
    // ID, because after setuid the process no longer has the right to change them.
    for (const Case& c : cases) {
        const fs::path path = temp.path() / c.name;
        if (c.folder)
            fs::create_directory(path);
        else
            std::ofstream(path) << "x";
        // Set last, because a read-only file could not be opened for its content by an ordinary
        // user, and because the umask does not reduce bits set this way.
        fs::permissions(path, c.permissions);
        // Root may write anything: the check is made as an ordinary user (nobody) then.
        EXPECT_EXIT(
            {
                constexpr unsigned nobody = 65534;
                if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0))
                    std::_Exit(3);
                std::_Exit(cli::writeAllowed(path) ? 1 : 2);
            },
            testing::ExitedWithCode(c.allowed ? 1 : 2), "")
            << c.name;
    }
    // A path that does not exist is refused whoever asks, so this runs in the test process itself,
    // even as root.
    EXPECT_FALSE(cli::writeAllowed(temp.path() / "missing"));
}

} // namespace
