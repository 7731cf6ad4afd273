// The program directory of a build tree, an unpacked archive and a system-wide installation,
// resolved against real folders in a temporary directory.
#include "os/ProgramDirectory.h"

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

// The folders are made first because an ofstream creates the file but no folder. The unnamed
// stream closes at the end of its statement, so the next call finds the file written.
void write(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// Gives "<missing>" for a file that cannot be read, so a comparison fails with a telling value
// instead of an exception.
std::string read(const fs::path& path) {
    return os::readWholeFile(path).value_or("<missing>");
}

// A prefix laid out as an installation: bin/ for the programs, share/kestrava/data/ for the
// data files shipped with them.
struct Installation {
    // Has to stay the first member: the paths below are initialised from it, in order of
    // declaration.
    testsupport::TempDir root;
    fs::path bin = root.path() / "usr" / "bin";
    fs::path installedData = root.path() / "usr" / "share" / "kestrava" / "data";
    fs::path user = root.path() / "home" / ".local" / "share" / "kestrava";

    // bin gets no data folder and user is not created, so an unchanged Installation is the
    // system-wide case. The bytes above 0x7F show whether a copy is exact.
    Installation() {
        fs::create_directories(bin);
        write(installedData / "filtration.ini", "\xB2\xE2\xCA\xD4|abc");
        write(installedData / "extra.txt", "x");
    }
};

// An empty data folder beside the executable is enough: it wins over the installed data, and
// nothing is copied into it.
TEST(ProgramDirectory, ExecutableDirectoryWithDataIsTheProgramDirectory) {
    Installation install;
    fs::create_directory(install.bin / "data");
    EXPECT_EQ(os::programDirectory(install.bin, install.user).path, install.bin);
    EXPECT_FALSE(fs::exists(install.user));
    EXPECT_FALSE(fs::exists(install.bin / "data" / "filtration.ini"));
}

TEST(ProgramDirectory, SystemInstallationGetsASeededUserFolder) {
    Installation install;
    EXPECT_EQ(os::programDirectory(install.bin, install.user).path, install.user);
    EXPECT_EQ(read(install.user / "data" / "filtration.ini"), "\xB2\xE2\xCA\xD4|abc");
    EXPECT_EQ(read(install.user / "data" / "extra.txt"), "x");
    // A trailing separator on the executable's folder finds the same installation.
    Installation other;
    // Appending "" turns usr/bin into usr/bin/, whose parent_path() is usr/bin and not usr. A
    // second Installation is needed because the first one's user folder is already filled and
    // could be found without the installed data.
    EXPECT_EQ(os::programDirectory(other.bin / "", other.user).path, other.user);
    EXPECT_EQ(read(other.user / "data" / "filtration.ini"), "\xB2\xE2\xCA\xD4|abc");
}

TEST(ProgramDirectory, UserFilesAreNeverReplaced) {
    Installation install;
    // Creates user/data before the first call, and the existence of that folder alone stops the
    // copying.
    write(install.user / "data" / "filtration.ini", "mine");
    EXPECT_EQ(os::programDirectory(install.bin, install.user).path, install.user);
    EXPECT_EQ(read(install.user / "data" / "filtration.ini"), "mine");
    // An existing data folder is the user's as it is: a file removed there stays removed.
    EXPECT_FALSE(fs::exists(install.user / "data" / "extra.txt"));

    // Once made, the folder is kept across starts.
    Installation fresh;
    ASSERT_EQ(os::programDirectory(fresh.bin, fresh.user).path, fresh.user);
    write(fresh.user / "data" / "filtration.ini", "fetched");
    fs::remove(fresh.user / "data" / "extra.txt");
    // This second call must neither restore filtration.ini nor bring back the deleted extra.txt.
    EXPECT_EQ(os::programDirectory(fresh.bin, fresh.user).path, fresh.user);
    EXPECT_EQ(read(fresh.user / "data" / "filtration.ini"), "fetched");
    EXPECT_FALSE(fs::exists(fresh.user / "data" / "extra.txt"));
}

TEST(ProgramDirectory, WithoutInstalledDataTheUserFolderStartsEmpty) {
    Installation install;
    fs::remove_all(install.installedData);
    EXPECT_EQ(os::programDirectory(install.bin, install.user).path, install.user);
    EXPECT_TRUE(fs::is_directory(install.user / "data"));
    EXPECT_TRUE(fs::is_empty(install.user / "data"));
}

TEST(ProgramDirectory, NoUsableUserFolderFallsBackToTheExecutableDirectoryAndSaysSo) {
    Installation install;
    // An empty path is what userProgramDirectory answers when the environment names no folder.
    // unavailableFolder is then empty as well, so userFolderUnavailable is what tells this
    // fallback from a folder found.
    const os::ProgramDirectory unnamed = os::programDirectory(install.bin, fs::path());
    EXPECT_EQ(unnamed.path, install.bin);
    EXPECT_TRUE(unnamed.userFolderUnavailable);
    EXPECT_EQ(unnamed.unavailableFolder, fs::path());
    // A file where the user folder should go: it cannot be created.
    write(install.root.path() / "blocked", "file");
    // A regular file within the path stops folder creation even for root, which missing
    // permissions would not. The folder reported is the data folder below the requested one.
    const os::ProgramDirectory blocked =
        os::programDirectory(install.bin, install.root.path() / "blocked" / "kestrava");
    EXPECT_EQ(blocked.path, install.bin);
    EXPECT_TRUE(blocked.userFolderUnavailable);
    EXPECT_EQ(blocked.unavailableFolder, install.root.path() / "blocked" / "kestrava" / "data");
    EXPECT_EQ(read(install.root.path() / "blocked"), "file");
}

TEST(ProgramDirectory, AFolderFoundIsNoFallback) {
    Installation beside;
    fs::create_directory(beside.bin / "data");
    Installation installed;
    // beside is given an empty user path, which must not count as a fallback when the data folder
    // beside the executable is found.
    for (const os::ProgramDirectory& found : {os::programDirectory(beside.bin, fs::path()),
                                                    os::programDirectory(installed.bin, installed.user)}) {
        EXPECT_FALSE(found.userFolderUnavailable) << found.path;
        EXPECT_EQ(found.unavailableFolder, fs::path());
    }
}

TEST(ProgramDirectory, TheRunningProgramIsThisTestExecutable) {
    const fs::path executable = os::executablePath();
    ASSERT_FALSE(executable.empty());
    EXPECT_TRUE(fs::is_regular_file(executable));
    // stem() drops an extension such as .exe. Renaming the built test program means changing this
    // name too.
    EXPECT_EQ(executable.stem(), fs::path("os_ProgramDirectoryTest"));
}

#ifndef _WIN32
// Sets environment variables for one test and puts the old values back.
class Environment {
public:
    void set(const char* name, const char* value) {
        // The first call for a name saves the old value; a later one would save the test's own. It
        // is copied into a string, as setenv may invalidate what getenv returned.
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name);
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Runs on an early return from a failed ASSERT too, so later tests in the process see the old
    // values.
    ~Environment() {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

private:
    // nullopt marks a variable that was unset, which differs from one set to an empty string.
    std::map<std::string, std::optional<std::string>> m_saved;
};

struct UserFolderCase {
    const char* dataHome; // XDG_DATA_HOME, null for unset
    const char* home;     // HOME, null for unset
    const char* expected;
};

class UserProgramDirectory : public testing::TestWithParam<UserFolderCase> {};

TEST_P(UserProgramDirectory, FollowsTheEnvironment) {
    const UserFolderCase& c = GetParam();
    Environment environment;
    environment.set("XDG_DATA_HOME", c.dataHome);
    environment.set("HOME", c.home);
    EXPECT_EQ(os::userProgramDirectory(), fs::path(c.expected));
}

// An absolute XDG_DATA_HOME gets kestrava appended directly: /data/home gives /data/home/kestrava.
// Unset, empty or relative, it is passed over for HOME. If HOME is relative or unset as well, the
// answer is an empty path.
INSTANTIATE_TEST_SUITE_P(Cases, UserProgramDirectory,
                         testing::Values(UserFolderCase{"/data/home", "/home/ann", "/data/home/kestrava"},
                                         UserFolderCase{nullptr, "/home/ann", "/home/ann/.local/share/kestrava"},
                                         UserFolderCase{"", "/home/ann", "/home/ann/.local/share/kestrava"},
                                         UserFolderCase{"relative/dir", "/home/ann", "/home/ann/.local/share/kestrava"},
                                         UserFolderCase{nullptr, "relative", ""},
                                         UserFolderCase{nullptr, nullptr, ""}));
#endif

} // namespace
