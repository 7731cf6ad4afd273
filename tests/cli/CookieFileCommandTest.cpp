// kestrava-collect with a cookie file, a user agent and without a platform address, run as a
// program against a recording platform on a loopback port.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "ProgramRun.h"
#include "os/WholeFile.h"
#include "settings/Settings.h"
#include "support/RecordingServer.h"
#include "support/ResultPage.h"

namespace {

namespace fs = std::filesystem;
using clitest::ProgramCopy;
using clitest::ProgramResult;
using clitest::runProgram;

constexpr const char* kSecret = "s3cr3t-Session-Value";

// Result pages of two items, two pages a keyword; the first answer sets a cookie of its own.
class CookiePlatform {
public:
    CookiePlatform()
        : m_server([this](const httplib::Request&, httplib::Response& response) {
              const int served = ++m_served;
              if (served == 1)
                  response.set_header("Set-Cookie", "srv=1; Path=/");
              response.set_content(testsupport::resultPage(2, 2, 10 * served), "application/json");
          }) {}
    std::string base() const { return m_server.baseUrl(); }
    std::vector<testsupport::RecordedRequest> requests() const { return m_server.requests(); }

private:
    std::atomic<int> m_served{0};
    testsupport::RecordingServer m_server;
};

// A browser's export: the session cookie and one more for the platform's host, and cookies that
// must stay behind (another host, expired, https only, another path).
std::string cookieFile() {
    return std::string("# Netscape HTTP Cookie File\n"
                       "\n"
                       "#HttpOnly_127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t") +
           kSecret +
           "\n"
           "other.test\tTRUE\t/\tFALSE\t0\tforeign\tno\n"
           "127.0.0.1\tFALSE\t/\tFALSE\t1000000000\told\tno\n"
           "127.0.0.1\tFALSE\t/\tTRUE\t0\thttpsonly\tno\n"
           "127.0.0.1\tFALSE\t/keywords\tFALSE\t0\telsewhere\tno\n"
           "127.0.0.1\tFALSE\t/items\tFALSE\t4102444800\tpref\tzh\n";
}

void writeFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    ASSERT_TRUE(os::writeWholeFile(file, content));
}

// Every file the run left in the program directory but the cookie file, whole.
std::string everyOtherFile(const fs::path& directory, const fs::path& cookies) {
    std::string bytes;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(directory)) {
        if (entry.is_regular_file() && entry.path() != cookies && entry.path().filename() != "kestrava-collect")
            bytes += os::readWholeFile(entry.path()).value_or("");
    }
    return bytes;
}

TEST(CookieFileCommand, TheFilesCookiesForTheSearchAddressAreTheFirstRequestsCookieTextAndStaySecret) {
    CookiePlatform platform;
    ProgramCopy program;
    const fs::path cookies = program.directory / "data" / "cookies.txt";
    writeFile(cookies, cookieFile());
    // A relative name is found in the data folder, beside the settings.
    writeFile(program.directory / "data" / "settings.toml", "[platform]\nsearch_base = \"" + platform.base() +
                                                                "\"\ncookies_file = \"cookies.txt\"\n"
                                                                "user_agent = \"Kestrava-Test/2.0 (X11)\"\n");
    const ProgramResult result = runProgram(program.executable, {"--pages", "2", "--no-filter-keywords", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<testsupport::RecordedRequest> requests = platform.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_TRUE(requests[0].hadCookieHeader);
    EXPECT_EQ(requests[0].cookieHeader, std::string("sid=") + kSecret + "; pref=zh");
    // The platform's own cookie is merged in front, as always.
    EXPECT_EQ(requests[1].cookieHeader, std::string("srv=1; sid=") + kSecret + "; pref=zh");
    for (const testsupport::RecordedRequest& request : requests)
        EXPECT_EQ(request.userAgent, "Kestrava-Test/2.0 (X11)");

    EXPECT_EQ(result.out.find(kSecret), std::string::npos);
    EXPECT_EQ(result.err.find(kSecret), std::string::npos);
    ASSERT_TRUE(fs::exists(program.directory / "data" / "history.sqlite"));
    EXPECT_EQ(everyOtherFile(program.directory, cookies).find(kSecret), std::string::npos);
    // Read, never written.
    EXPECT_EQ(os::readWholeFile(cookies), cookieFile());
}

TEST(CookieFileCommand, OptionsNameTheFileFromTheCurrentFolderAndTheUserAgentOverTheSettings) {
    CookiePlatform platform;
    ProgramCopy program;
    writeFile(program.directory / "data" / "settings.toml",
              "[platform]\ncookies_file = \"missing.txt\"\nuser_agent = \"from-settings\"\n");
    const fs::path here = program.directory / "work";
    writeFile(here / "mine.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tmine\t1\n");
    const fs::path before = fs::current_path();
    fs::current_path(here);
    const ProgramResult result =
        runProgram(program.executable, {"--search-base", platform.base(), "--cookies", "mine.txt", "--user-agent",
                                        "Option Agent/3", "--pages", "1", "--no-filter-keywords", "kw"});
    fs::current_path(before);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    ASSERT_EQ(platform.requests().size(), 1u);
    EXPECT_EQ(platform.requests()[0].cookieHeader, "mine=1");
    EXPECT_EQ(platform.requests()[0].userAgent, "Option Agent/3");

    // An empty name turns the settings file's cookie file off.
    const ProgramResult without = runProgram(program.executable, {"--search-base", platform.base(), "--cookies", "",
                                                                  "--pages", "1", "--no-filter-keywords", "kw"});
    EXPECT_EQ(without.exitCode, 0) << without.err;
    ASSERT_EQ(platform.requests().size(), 2u);
    EXPECT_FALSE(platform.requests()[1].hadCookieHeader);
    EXPECT_EQ(platform.requests()[1].userAgent, "from-settings");
}

TEST(CookieFileCommand, WithoutACookieFileTheFirstRequestHasNoCookieAndTheDefaultUserAgent) {
    CookiePlatform platform;
    ProgramCopy program;
    const ProgramResult result = runProgram(
        program.executable, {"--search-base", platform.base(), "--pages", "2", "--no-filter-keywords", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    const std::vector<testsupport::RecordedRequest> requests = platform.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hadCookieHeader);
    EXPECT_EQ(requests[1].cookieHeader, "srv=1");
    EXPECT_EQ(requests[0].userAgent, settings::kDefaultUserAgent);
    EXPECT_EQ(requests[0].userAgent, "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)");
}

TEST(CookieFileCommand, AMissingUnreadableOrMalformedFileEndsWithStatus2NamingFileAndLineBeforeAnyRequest) {
    struct Case {
        const char* name;
        const char* content; // nullptr: no file; "<folder>": a folder in its place
        const char* message;
    };
    const std::string secretLine = std::string("127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t") + kSecret + "\n";
    const std::vector<Case> cases = {
        {"missing", nullptr, ": "},
        {"a folder", "<folder>", ": "},
        {"six fields on line 3", "# c\n\n127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\n", ", line 3: "},
        {"bad expiry after a good line", "", ", line 2: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CookiePlatform platform;
        ProgramCopy program;
        const fs::path file = program.directory / "jar.txt";
        if (c.content != nullptr && std::string(c.content) == "<folder>")
            fs::create_directories(file);
        else if (c.content != nullptr && std::string(c.content).empty())
            writeFile(file, secretLine + "127.0.0.1\tFALSE\t/\tFALSE\tsoon\tsid\t" + kSecret + "\n");
        else if (c.content != nullptr)
            writeFile(file, c.content);
        const ProgramResult result =
            runProgram(program.executable, {"--search-base", platform.base(), "--cookies", file.string(), "kw"});
        EXPECT_EQ(result.exitCode, 2) << result.err;
        EXPECT_NE(result.err.find("cookie file " + file.string() + c.message), std::string::npos) << result.err;
        EXPECT_EQ(result.err.find(kSecret), std::string::npos) << result.err;
        EXPECT_TRUE(platform.requests().empty());
        EXPECT_FALSE(fs::exists(program.directory / fs::path(u8"高佣搜索关键词.txt")));
    }
}

TEST(CookieFileCommand, WithoutAPlatformAddressTheProgramSaysWhereToNameOneAndEndsWith2) {
    CookiePlatform platform;
    ProgramCopy program;
    const fs::path settingsFile = program.directory / "data" / "settings.toml";
    ProgramResult result = runProgram(program.executable, {"kw"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("platform.search_base"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(settingsFile.string()), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--search-base"), std::string::npos) << result.err;

    // The keyword server only when the list is to be fetched.
    writeFile(settingsFile, "[platform]\nsearch_base = \"" + platform.base() + "\"\n");
    result = runProgram(program.executable, {"--fetch-filter-keywords", "kw"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(result.err.find("platform.keyword_base"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("--keyword-base"), std::string::npos) << result.err;
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_FALSE(fs::exists(program.directory / fs::path(u8"高佣搜索关键词.txt")));

    result = runProgram(program.executable, {"--pages", "1", "--no-filter-keywords", "kw"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(platform.requests().size(), 1u);
}

} // namespace
