#include "settings/SettingsFile.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "support/AddressCases.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using settings::Key;

settings::Settings fallback() {
    settings::Settings values = settings::defaults();
    values.platform = {"http://fallback.test:1", "http://fallback-keywords.test:2"};
    return values;
}

void expectSameValues(const settings::Settings& a, const settings::Settings& b) {
    for (Key key : settings::kKeys)
        EXPECT_EQ(settings::valueText(a, key), settings::valueText(b, key)) << settings::keyPath(key);
}

class SettingsFileTest : public ::testing::Test {
protected:
    fs::path write(const std::string& content) {
        fs::create_directories(dir.path() / "data");
        const fs::path file = settings::settingsFile(dir.path());
        EXPECT_TRUE(os::writeWholeFile(file, content));
        return file;
    }
    testsupport::TempDir dir;
};

TEST_F(SettingsFileTest, NoFileOrAnEmptyOneGivesTheFallback) {
    const settings::FileReading missing = settings::readSettingsFile(settings::settingsFile(dir.path()), fallback());
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(missing.problem);
    expectSameValues(missing.values, fallback());
    EXPECT_FALSE(fs::exists(settings::settingsFile(dir.path()))); // reading never creates it

    for (const char* empty : {"", "\n\n", "# only a comment\n"}) {
        const settings::FileReading reading = settings::readSettingsFile(write(empty), fallback());
        EXPECT_TRUE(reading.found);
        EXPECT_FALSE(reading.problem) << empty;
        expectSameValues(reading.values, fallback());
    }
}

TEST_F(SettingsFileTest, ReadsEveryKey) {
    const fs::path file = write("[platform]\n"
                                "search_base = \"http://search.test:8080/\"\n"
                                "keyword_base = \"https://keywords.test\"\n"
                                "cookies_file = \"/home/me/导出/cookies.txt\"\n"
                                "user_agent = \"Mozilla/5.0 (X11; Linux x86_64)\"\n"
                                "[pace]\n"
                                "interval_ms = 1500\n"
                                "jitter_ms = 250\n"
                                "retries = 3\n"
                                "retry_wait_ms = 2000\n"
                                "[proxy]\n"
                                "url = \"socks5://proxy.test:1080\"\n"
                                "user = \"张三\"\n"
                                "[history]\n"
                                "keep = false\n"
                                "keep_days = 30\n"
                                "[window]\n"
                                "restore_last_run = false\n");
    const settings::FileReading reading = settings::readSettingsFile(file, fallback());
    ASSERT_FALSE(reading.problem) << reading.problem->reason;
    const settings::Settings& v = reading.values;
    EXPECT_EQ(v.platform.searchBase, "http://search.test:8080"); // the trailing "/" goes
    EXPECT_EQ(v.platform.keywordBase, "https://keywords.test");
    EXPECT_EQ(v.pace.intervalMs, 1500);
    EXPECT_EQ(v.pace.jitterMs, 250);
    EXPECT_EQ(v.pace.retries, 3);
    EXPECT_EQ(v.pace.retryWaitMs, 2000);
    EXPECT_EQ(v.proxy.url, "socks5://proxy.test:1080");
    EXPECT_EQ(v.proxy.user, text::gbk("张三")); // GBK inside the program
    EXPECT_TRUE(v.proxy.password.empty());
    EXPECT_FALSE(v.history.keep);
    EXPECT_EQ(v.history.keepDays, 30);
    EXPECT_FALSE(v.window.restoreLastRun);
    EXPECT_EQ(v.identity.cookiesFile, text::gbk("/home/me/导出/cookies.txt"));
    EXPECT_EQ(v.identity.userAgent, "Mozilla/5.0 (X11; Linux x86_64)");
}

TEST_F(SettingsFileTest, KeysLeftOutKeepTheirFallback) {
    const settings::FileReading reading = settings::readSettingsFile(write("[pace]\nretries = 2\n"), fallback());
    ASSERT_FALSE(reading.problem);
    settings::Settings expected = fallback();
    expected.pace.retries = 2;
    expectSameValues(reading.values, expected);
}

struct BadFile {
    const char* name;
    const char* content;
    int line;
    const char* key;
    const char* reasonPart; // UTF-8, found in the reason; never empty
};

const BadFile kBadFiles[] = {
    // A file that is no TOML at all is described by the TOML reader, in English.
    {"does_not_parse", "[pace]\ninterval_ms = 5\nretries = [1,\n", 3, "", "end-of-file"},
    {"no_closing_bracket", "[pace\nretries = 1\n", 1, "", "expected ']'"},
    {"unknown_key", "[pace]\nretries = 1\ninterval = 5\n", 3, "pace.interval", "未知的设置项"},
    {"unknown_table", "\n[speed]\nretries = 1\n", 2, "speed", "未知的设置项"},
    {"table_as_value", "pace = 5\n", 1, "pace", "须为一节"},
    {"number_as_text", "[pace]\nretries = \"3\"\n", 2, "pace.retries", "须为整数"},
    {"fraction", "[pace]\ninterval_ms = 1.5\n", 2, "pace.interval_ms", "须为整数"},
    {"text_as_number", "[proxy]\nuser = 7\n", 2, "proxy.user", "须为加引号的文字"},
    {"negative", "[pace]\n\njitter_ms = -1\n", 3, "pace.jitter_ms", "须为0到600000之间的整数"},
    {"retries_above_ten", "[pace]\nretries = 11\n", 2, "pace.retries", "须为0到10之间的整数"},
    {"interval_above_ten_minutes", "[pace]\ninterval_ms = 600001\n", 2, "pace.interval_ms", "600000"},
    {"retry_wait_above_a_minute", "[pace]\nretry_wait_ms = 60001\n", 2, "pace.retry_wait_ms", "60000"},
    {"base_without_scheme", "[platform]\nsearch_base = \"search.test\"\n", 2, "platform.search_base", "http://"},
    {"base_with_other_scheme", "[platform]\nkeyword_base = \"ftp://k.test\"\n", 2, "platform.keyword_base", "http://"},
    {"base_without_host", "[platform]\nsearch_base = \"http://\"\n", 2, "platform.search_base", "主机名"},
    {"base_with_bad_port", "[platform]\nsearch_base = \"http://s.test:99999\"\n", 2, "platform.search_base",
     "带主机名的地址"},
    {"proxy_other_scheme", "[proxy]\nurl = \"socks4://p.test:1\"\n", 2, "proxy.url", "socks5://"},
    {"proxy_without_host", "[proxy]\nurl = \"http://:8080\"\n", 2, "proxy.url", "带主机名的地址"},
    {"keep_as_text", "[history]\nkeep = \"false\"\n", 2, "history.keep", "须为true或false"},
    {"keep_as_number", "[history]\nkeep = 0\n", 2, "history.keep", "须为true或false"},
    {"keep_days_above_a_century", "[history]\nkeep_days = 36501\n", 2, "history.keep_days", "36500"},
    {"keep_days_negative", "[history]\n\nkeep_days = -1\n", 3, "history.keep_days", "须为0到36500之间的整数"},
    {"password_in_proxy_url", "[proxy]\nurl = \"http://bob:hunter2@p.test:3128\"\n", 2, "proxy.url",
     "KESTRAVA_PROXY_PASSWORD"},
    {"user_in_base", "[platform]\nkeyword_base = \"https://bob@k.test\"\n", 2, "platform.keyword_base",
     "不能含用户名或密码"},
    {"password_in_file", "[proxy]\nurl = \"http://p.test:1\"\npassword = \"secret\"\n", 3, "proxy.password",
     "KESTRAVA_PROXY_PASSWORD"},
    {"earliest_line_wins", "[pace]\nretries = 99\n[proxy]\nurl = \"x\"\n[platform]\nsearch_base = 1\n", 2,
     "pace.retries", "须为0到10之间的整数"},
};

class BadSettingsFile : public SettingsFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(BadSettingsFile, GivesTheFallbackAndWhereTheFaultIsAndLeavesTheFile) {
    const BadFile& bad = GetParam();
    const fs::path file = write(bad.content);
    const auto before = fs::last_write_time(file);
    const settings::FileReading reading = settings::readSettingsFile(file, fallback());
    ASSERT_TRUE(reading.problem);
    EXPECT_EQ(reading.problem->line, bad.line);
    EXPECT_EQ(reading.problem->key, bad.key);
    ASSERT_NE(std::string(bad.reasonPart), "");
    EXPECT_NE(text::gbkToUtf8(reading.problem->reason).find(bad.reasonPart), std::string::npos)
        << text::gbkToUtf8(reading.problem->reason);
    expectSameValues(reading.values, fallback());
    EXPECT_EQ(os::readWholeFile(file), std::string(bad.content));
    EXPECT_EQ(fs::last_write_time(file), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, BadSettingsFile, ::testing::ValuesIn(kBadFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SettingsFileTest, AFolderInPlaceOfTheFileIsAProblem) {
    fs::create_directories(settings::settingsFile(dir.path()));
    const settings::FileReading reading = settings::readSettingsFile(settings::settingsFile(dir.path()), fallback());
    ASSERT_TRUE(reading.problem);
    EXPECT_EQ(reading.problem->line, 0);
    expectSameValues(reading.values, fallback());
}

#ifndef _WIN32
// A file that cannot even be looked at is there all the same: it cannot be read, and saving
// leaves it alone.
TEST_F(SettingsFileTest, AFileThatCannotBeLookedAtCannotBeRead) {
    const fs::path file = settings::settingsFile(dir.path());
    fs::create_directories(file.parent_path());
    // A link to itself: looking at it fails with "too many levels of links", whoever runs this.
    fs::create_symlink(file.filename(), file);
    settings::FileReading reading = settings::readSettingsFile(file, fallback());
    EXPECT_TRUE(reading.found);
    ASSERT_TRUE(reading.problem);
    EXPECT_EQ(reading.problem->line, 0);
    EXPECT_EQ(text::gbkToUtf8(reading.problem->reason), "无法读取");
    expectSameValues(reading.values, fallback());
    EXPECT_FALSE(settings::saveSettingsFile(file, fallback()));
    EXPECT_TRUE(fs::is_symlink(file));
    EXPECT_EQ(fs::read_symlink(file), file.filename());
    fs::remove(file);

    // A folder that may not be searched: its files cannot be looked at (root may look anyway).
    if (::geteuid() == 0) {
        std::cout << "[ SKIPPED  ] a folder without permission: running as root, which permission bits do not stop\n";
        return;
    }
    os::writeWholeFile(file, "[pace]\nretries = 1\n");
    fs::permissions(file.parent_path(), fs::perms::none);
    reading = settings::readSettingsFile(file, fallback());
    fs::permissions(file.parent_path(), fs::perms::owner_all);
    EXPECT_TRUE(reading.found);
    ASSERT_TRUE(reading.problem);
    EXPECT_EQ(reading.problem->line, 0);
    expectSameValues(reading.values, fallback());
}
#endif

// The table every entry point judges alike, here through the file: a user part is named as the
// fault and never repeated.
TEST_F(SettingsFileTest, EveryAddressGetsTheVerdictOfTheSharedTable) {
    using testsupport::AddressVerdict;
    for (const testsupport::AddressCase& c : testsupport::kAddressCases) {
        const std::string address = testsupport::addressText(c);
        std::string quoted;
        for (char ch : address) {
            if (ch == '\\' || ch == '"')
                quoted += '\\';
            quoted += ch;
        }
        const char* keys[] = {"[platform]\nsearch_base", "[platform]\nkeyword_base"};
        const char* proxyKey[] = {"[proxy]\nurl"};
        for (const char* key : c.use == testsupport::AddressFor::Platform ? std::span<const char*>(keys)
                                                                          : std::span<const char*>(proxyKey)) {
            SCOPED_TRACE(std::string(key) + " = " + address);
            const settings::FileReading reading =
                settings::readSettingsFile(write(std::string(key) + " = \"" + quoted + "\"\n"), fallback());
            const std::string reason = reading.problem ? text::gbkToUtf8(reading.problem->reason) : "";
            AddressVerdict verdict = AddressVerdict::Malformed;
            if (!reading.problem)
                verdict = AddressVerdict::Accepted;
            else if (reason.find("不能含用户名或密码") != std::string::npos)
                verdict = AddressVerdict::UserPart;
            EXPECT_EQ(testsupport::verdictName(verdict), testsupport::verdictName(c.verdict)) << reason;
            if (c.verdict == AddressVerdict::UserPart) {
                EXPECT_EQ(reason.find(c.userPart), std::string::npos) << reason;
            }
        }
    }
}

struct TypedValue {
    Key key;
    const char* text;
    bool accepted;
};

TEST(SettingsValues, EachKeyAcceptsWhatItCanUse) {
    const TypedValue cases[] = {
        {Key::IntervalMs, "0", true},
        {Key::IntervalMs, "600000", true},
        {Key::IntervalMs, "600001", false},
        {Key::IntervalMs, "", false},
        {Key::IntervalMs, "-5", false},
        {Key::IntervalMs, "1.5", false},
        {Key::IntervalMs, " 5", false},
        {Key::IntervalMs, "99999999999999", false},
        {Key::JitterMs, "600000", true},
        {Key::Retries, "10", true},
        {Key::Retries, "11", false},
        {Key::RetryWaitMs, "60000", true},
        {Key::RetryWaitMs, "60001", false},
        {Key::SearchBase, "http://a", true},
        {Key::SearchBase, "HTTPS://a.test:443/base", true},
        {Key::SearchBase, "", true}, // not named yet
        {Key::KeywordBase, "", true},
        {Key::SearchBase, "http://a b", false},
        {Key::SearchBase, "http://user@a.test", false},
        {Key::KeywordBase, "https://", false},
        {Key::KeywordBase, "http://a.test:0", false},
        {Key::ProxyUrl, "", true},
        {Key::ProxyUrl, "http://127.0.0.1:3128", true},
        {Key::ProxyUrl, "https://p.test:443", true},
        {Key::ProxyUrl, "socks5://p.test:1080", true},
        {Key::ProxyUrl, "p.test:3128", false},
        {Key::ProxyUrl, "socks5h://p.test:1080", false},
        {Key::ProxyUrl, "p.test/?next=http://a@b", false},
        {Key::ProxyUser, "", true},
        {Key::ProxyUser, "someone", true},
        {Key::ProxyUser, "two\nlines", false},
        {Key::HistoryKeep, "true", true},
        {Key::HistoryKeep, "false", true},
        {Key::HistoryKeep, "False", false},
        {Key::HistoryKeep, "1", false},
        {Key::HistoryKeep, "", false},
        {Key::HistoryKeepDays, "0", true},
        {Key::HistoryKeepDays, "36500", true},
        {Key::HistoryKeepDays, "36501", false},
        {Key::CookiesFile, "", true},
        {Key::CookiesFile, "/home/me/cookies.txt", true},
        {Key::CookiesFile, "cookies\n.txt", false},
        {Key::UserAgent, "Mozilla/5.0 (X11; Linux x86_64)", true},
        {Key::UserAgent, "", false},
        {Key::UserAgent, "two\r\nX-Forged: 1", false},
        {Key::UserAgent, "tab\there", false},
        {Key::UserAgent, "Agent \xB2\xE2\xCA\xD4", false}, // not ASCII
        {Key::RestoreLastRun, "true", true},
        {Key::RestoreLastRun, "false", true},
        {Key::RestoreLastRun, "yes", false},
    };
    for (const TypedValue& typed : cases) {
        const std::string problem = settings::problemWith(typed.key, typed.text);
        EXPECT_EQ(problem.empty(), typed.accepted) << settings::keyPath(typed.key) << " = \"" << typed.text << "\"";
        settings::Settings values = fallback();
        EXPECT_EQ(settings::setValue(values, typed.key, typed.text), typed.accepted);
        if (typed.accepted && typed.key != Key::SearchBase) {
            EXPECT_EQ(settings::valueText(values, typed.key), typed.text);
        }
        if (!typed.accepted) {
            expectSameValues(values, fallback());
        }
    }
}

settings::Settings edited() {
    settings::Settings values = fallback();
    values.platform.searchBase = "http://new-search.test:81";
    values.pace.intervalMs = 700;
    values.pace.retries = 4;
    values.proxy.url = "http://proxy.test:3128";
    values.proxy.user = text::gbk("用户\"一\"");
    values.proxy.password = "never-written";
    values.history.keep = false;
    values.history.keepDays = 14;
    values.identity.cookiesFile = "cookies.txt";
    values.identity.userAgent = "Kestrava-Test/1.0";
    values.window.restoreLastRun = false;
    return values;
}

TEST_F(SettingsFileTest, SavingKeepsCommentsAndLayoutAndReadsBackTheSameValues) {
    const std::string previous = "# my settings\n"
                                 "[platform]   # where\n"
                                 "search_base = \"http://old.test\"   # the old one\n"
                                 "\n"
                                 "[pace]\n"
                                 "  interval_ms = 0x10 # hex\n"
                                 "retries=1\n"
                                 "# end of pace\n";
    const fs::path file = write(previous);
    ASSERT_TRUE(settings::saveSettingsFile(file, edited()));
    const std::string saved = *os::readWholeFile(file);
    EXPECT_EQ(saved.substr(0, saved.find("[pace]")), "# my settings\n"
                                                     "[platform]   # where\n"
                                                     "search_base = \"http://new-search.test:81\"   # the old one\n"
                                                     "keyword_base = \"http://fallback-keywords.test:2\"\n"
                                                     "cookies_file = \"cookies.txt\"\n"
                                                     "user_agent = \"Kestrava-Test/1.0\"\n"
                                                     "\n");
    EXPECT_NE(saved.find("  interval_ms = 700 # hex\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("retries=4\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("# end of pace\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n[proxy]\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n[history]\nkeep = false\nkeep_days = 14\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\n[window]\nrestore_last_run = false\n"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("never-written"), std::string::npos);
    EXPECT_FALSE(fs::exists(file.string() + ".bak"));

    const settings::FileReading reading = settings::readSettingsFile(file, settings::defaults());
    ASSERT_FALSE(reading.problem) << text::gbkToUtf8(reading.problem->reason);
    settings::Settings expected = edited();
    expected.proxy.password.clear();
    expectSameValues(reading.values, expected);
}

TEST_F(SettingsFileTest, SavingWithoutAFileWritesACommentedOneThatReadsBack) {
    fs::create_directories(dir.path() / "data");
    const fs::path file = settings::settingsFile(dir.path());
    ASSERT_TRUE(settings::saveSettingsFile(file, edited()));
    const std::string saved = *os::readWholeFile(file);
    for (const char* part : {"[platform]", "[pace]", "[proxy]", "# pause between two requests", "retry_wait_ms = 1000",
                             "[history]", "keep = false", "keep_days = 14"})
        EXPECT_NE(saved.find(part), std::string::npos) << part;
    EXPECT_EQ(saved.find("never-written"), std::string::npos);
    const settings::FileReading reading = settings::readSettingsFile(file, settings::defaults());
    ASSERT_FALSE(reading.problem);
    settings::Settings expected = edited();
    expected.proxy.password.clear();
    expectSameValues(reading.values, expected);
}

TEST_F(SettingsFileTest, AFileThatCannotBeEditedIsKeptBesideAFreshOne) {
    for (const char* previous : {"[pace]\nretries = [1,\n", "[pace]\nspeed = 3\n", "pace = { retries = 1 }\n"}) {
        const fs::path file = write(previous);
        fs::remove(file.string() + ".bak");
        ASSERT_TRUE(settings::saveSettingsFile(file, edited())) << previous;
        EXPECT_EQ(os::readWholeFile(file.string() + ".bak"), std::string(previous));
        const settings::FileReading reading = settings::readSettingsFile(file, settings::defaults());
        ASSERT_FALSE(reading.problem) << previous;
        EXPECT_EQ(reading.values.pace.retries, 4);
    }
}

TEST_F(SettingsFileTest, AFailedSaveLeavesTheFileAsItWas) {
    // No data/ folder: nothing can be written, and nothing is.
    const fs::path nowhere = dir.path() / "missing" / "settings.toml";
    EXPECT_FALSE(settings::saveSettingsFile(nowhere, edited()));
    EXPECT_FALSE(fs::exists(nowhere.parent_path()));

    // A file the save cannot edit must first be kept as settings.toml.bak; a folder in that
    // place makes the save fail, and the file keeps every byte it had.
    const std::string previous = "# mine\r\n[pace]\nretries = [1,\n\xE4\xB8\xAD";
    const fs::path file = write(previous);
    const fs::path backup = file.string() + ".bak";
    fs::create_directories(backup);
    EXPECT_FALSE(settings::saveSettingsFile(file, edited()));
    EXPECT_EQ(os::readWholeFile(file), std::optional<std::string>(previous));
    // Nor is anything left beside it: no temporary file, nothing in the folder in the way.
    std::vector<fs::path> left;
    for (const fs::directory_entry& entry : fs::directory_iterator(file.parent_path()))
        left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<fs::path>{"settings.toml", "settings.toml.bak"}));
    EXPECT_TRUE(fs::is_empty(backup));
}

} // namespace
