// A run's cookies from a real cookie file in a temporary program directory, as the window's start
// click and kestrava-collect prepare them.
#include "collector/RunCookies.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "os/PathText.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;

// Writes cookie files into a temporary program directory, has prepareRunCookies read them for a
// search address at a fixed time, and checks the result. A preparation ends in one of three ways:
// no cookie text and no problem, a cookie text, or a problem without a text. The first two tests
// pass the result on to applyRunIdentity to see what reaches the collector state, and the last one
// checks what a refusal tells the user.
constexpr std::int64_t kNow = 1800000000;

class RunCookiesTest : public ::testing::Test {
protected:
    // Relative cookie file names are looked up in this folder, so it must exist before a test
    // writes there.
    RunCookiesTest() { fs::create_directories(dir.path() / "data"); }
    collector::RunCookies prepare(const std::string& cookiesFileGbk, const std::string& searchBase = "http://a.test") {
        settings::Identity identity;
        identity.cookiesFile = cookiesFileGbk;
        return collector::prepareRunCookies(identity, searchBase, dir.path(), kNow);
    }
    testsupport::TempDir dir;
};

TEST_F(RunCookiesTest, NoCookieFileNamedLeavesTheCookiesAsTheyAre) {
    const collector::RunCookies cookies = prepare("");
    EXPECT_FALSE(cookies.cookieText);
    EXPECT_FALSE(cookies.problem);
    collector::CollectorState state;
    state.searchCookies = "platform=set";
    // With neither text nor problem, applying must leave cookies set earlier alone; an identity
    // without a user agent falls back to the default one.
    collector::applyRunIdentity(state, settings::Identity{}, cookies);
    EXPECT_EQ(state.searchCookies, "platform=set");
    EXPECT_EQ(state.http->userAgent(), settings::kDefaultUserAgent);
}

TEST_F(RunCookiesTest, ARelativeChineseNameIsFoundInTheDataFolderAndItsCookiesReplaceTheOldOnes) {
    ASSERT_TRUE(os::writeWholeFile(dir.path() / "data" / fs::path(u8"我的cookies.txt"),
                                   "a.test\tFALSE\t/items\tFALSE\t0\tsid\tv1\n"
                                   "a.test\tFALSE\t/keywords\tFALSE\t0\tkw\tno\n"
                                   ".a.test\tTRUE\t/\tFALSE\t1900000000\tpref\tzh\n"));
    const collector::RunCookies cookies = prepare(text::gbk("我的cookies.txt"));
    // The message is evaluated only when the assertion fails, so the empty problem is not
    // dereferenced on success.
    ASSERT_FALSE(cookies.problem) << text::gbkToUtf8(collector::refusalText(*cookies.problem));
    ASSERT_TRUE(cookies.cookieText);
    // Matched against the item search's path, below the base address.
    EXPECT_EQ(*cookies.cookieText, "sid=v1; pref=zh");
    EXPECT_EQ(*prepare(text::gbk("我的cookies.txt"), "http://www.a.test").cookieText, "pref=zh");
    // The base path goes in front of the item path, so /items no longer matches and only the
    // cookie for / is left.
    EXPECT_EQ(*prepare(text::gbk("我的cookies.txt"), "http://a.test/base").cookieText, "pref=zh");

    collector::CollectorState state;
    state.searchCookies = "old=1";
    settings::Identity identity;
    identity.userAgent = "Agent/9";
    collector::applyRunIdentity(state, identity, cookies);
    EXPECT_EQ(state.searchCookies, "sid=v1; pref=zh");
    EXPECT_EQ(state.http->userAgent(), "Agent/9");
}

TEST_F(RunCookiesTest, ARefusalNamesTheFileTheLineAndTheReasonButNoCookie) {
    const fs::path absolute = dir.path() / "jar.txt";
    ASSERT_TRUE(os::writeWholeFile(absolute, "a.test\tFALSE\t/\tFALSE\t0\tsid\tsecret-1\n"
                                             "a.test\tFALSE\t/\tFALSE\tnever\tsid\tsecret-2\n"));
    struct Case {
        const char* name;
        std::string file; // GBK, as the settings hold it
        // 0 stands for a refusal that concerns the file as a whole.
        int line;
        const char* reason; // UTF-8
    };
    const Case cases[] = {
        {"malformed", text::utf8ToGbk(os::utf8Path(absolute)), 2, "过期时间"},
        {"missing", "gone.txt", 0, "文件不存在"},
        {"a folder", ".", 0, "无法读取"},
        {"too large", "large.txt", 0, "文件过大"},
    };
    // Comment lines only, one byte past the bound.
    std::string large(collector::kMaxCookieFileBytes + 1, '#');
    // Each line break is followed by another #, so every line stays a comment and the size alone
    // is left as the reason to refuse.
    for (std::size_t at = 1000; at < large.size(); at += 1000)
        large[at] = '\n';
    ASSERT_TRUE(os::writeWholeFile(dir.path() / "data" / "large.txt", large));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const collector::RunCookies cookies = prepare(c.file);
        // One bad line refuses the whole file: the valid first line of jar.txt yields no cookie
        // text either.
        EXPECT_FALSE(cookies.cookieText);
        ASSERT_TRUE(cookies.problem);
        EXPECT_EQ(cookies.problem->line, c.line);
        const std::string text = text::gbkToUtf8(collector::refusalText(*cookies.problem));
        EXPECT_NE(text.find("Cookie文件无法使用："), std::string::npos) << text;
        EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        // The literal 2 is enough because the malformed case is the only one with a line number.
        EXPECT_EQ(c.line > 0, text.find("，第2行：") != std::string::npos) << text;
        EXPECT_EQ(text.find("secret"), std::string::npos) << text;
        // The file as the user finds it: resolved against the data folder when relative.
        const std::string shown = text::gbkToUtf8(cookies.problem->file);
        if (std::string(c.name) == "missing") {
            EXPECT_NE(shown.find("gone.txt"), std::string::npos) << shown;
            EXPECT_NE(shown.find("data"), std::string::npos) << shown;
        }
    }
}

} // namespace
