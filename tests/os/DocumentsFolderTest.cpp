// The user's documents folder, as `xdg-user-dir DOCUMENTS` names it on Linux and the known folder
// on Windows.
#include "os/DocumentsFolder.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/PathText.h"
#include "os/WholeFile.h"
#include "support/Environment.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// The real folder differs from one account to the next, so the test checks its properties and not
// a fixed path.
TEST(DocumentsFolderTest, IsTheKnownFolderAndExists) {
    const fs::path documents = os::documentsFolder();
    ASSERT_FALSE(documents.empty());
    EXPECT_TRUE(documents.is_absolute());
    EXPECT_TRUE(fs::is_directory(documents));
}
#else
// HOME and the XDG variables set for one case, put back after it.
class DocumentsFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DOCUMENTS_DIR"}) {
            const char* value = std::getenv(name);
            // The value is copied before the variable is unset, since the pointer from getenv need
            // not outlive that. Nullopt keeps "was not set" apart from "was set but empty", and
            // TearDown restores the two differently.
            m_saved.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
            testsupport::unsetEnvironmentVariable(name);
        }
        // Home and one of its folders have Chinese names, so the cases also cover paths beyond
        // ASCII.
        m_home = m_dir.path() / "家";
        fs::create_directories(m_home / "文档");
        fs::create_directories(m_home / "Docs");
        fs::create_directories(m_home / ".config");
        testsupport::setEnvironmentVariable("HOME", m_home.string());
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved)
            if (value)
                testsupport::setEnvironmentVariable(name, *value);
            else
                testsupport::unsetEnvironmentVariable(name);
    }
    // Puts content in as the whole user-dirs.dirs of a folder, replacing an earlier one, so a test
    // can call it twice. A failed ASSERT_TRUE here returns from this helper alone; the test itself
    // goes on.
    void userDirs(const fs::path& folder, const std::string& content) {
        fs::create_directories(folder);
        ASSERT_TRUE(os::writeWholeFile(folder / "user-dirs.dirs", content));
    }

    testsupport::TempDir m_dir;
    fs::path m_home;
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

TEST_F(DocumentsFolderTest, TheUserDirsFileNamesItRelativeToHomeOrWhole) {
    // The comment line and the desktop entry must be passed over before the documents entry is
    // found.
    userDirs(m_home / ".config", "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    EXPECT_EQ(os::documentsFolder(), m_home / "文档");
    userDirs(m_home / ".config", "XDG_DOCUMENTS_DIR=\"" + (m_home / "Docs").string() + "\"\n");
    EXPECT_EQ(os::documentsFolder(), m_home / "Docs");
}

TEST_F(DocumentsFolderTest, XdgConfigHomeIsWhereTheFileIs) {
    userDirs(m_home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/文档\"\n");
    // Both places now hold a file, each naming a different existing folder, so the answer shows
    // which of them was read.
    userDirs(m_dir.path() / "config", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
    testsupport::setEnvironmentVariable("XDG_CONFIG_HOME", (m_dir.path() / "config").string());
    EXPECT_EQ(os::documentsFolder(), m_home / "Docs");
}

TEST_F(DocumentsFolderTest, WithoutAFolderNamedOrMadeItIsHome) {
    // No file: the environment's value, else home, as xdg-user-dir answers.
    EXPECT_EQ(os::documentsFolder(), m_home);
    testsupport::setEnvironmentVariable("XDG_DOCUMENTS_DIR", (m_home / "Docs").string());
    EXPECT_EQ(os::documentsFolder(), m_home / "Docs");
    // A folder named that is not there: a dialog could not open in it.
    userDirs(m_home / ".config", "XDG_DOCUMENTS_DIR=\"$HOME/Missing\"\n");
    // XDG_DOCUMENTS_DIR still names the existing Docs here, so the file's entry outranks the
    // variable, and a missing folder leads to home and not on to the variable.
    EXPECT_EQ(os::documentsFolder(), m_home);
    // The file is still on disk, but with HOME and XDG_CONFIG_HOME both unset nothing leads to it,
    // and there is no home to fall back on: the answer is an empty path.
    testsupport::unsetEnvironmentVariable("HOME");
    testsupport::unsetEnvironmentVariable("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(os::documentsFolder(), fs::path());
}
#endif

} // namespace
