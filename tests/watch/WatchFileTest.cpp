// data/watches.toml: read and checked as the settings file is (line, key, reason), and edited
// with every comment and line of the user's kept.
#include "watch/WatchFile.h"

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

using watch::WatchesFile;

// A sample watches file that the tests parse and edit as text. Reading turns it into watches and
// channels, or into one problem with a line, key and reason; adding or removing a watch takes the
// text and returns a new one, or nothing when refused. The edit test parses each result again, so
// writer and reader are held to each other. The comments in the sample are part of the test: which
// of them survive a removal is checked.
const std::string kFile = R"(# my watches
[channel.team]   # the sales group
kind = "wecom"
token_variable = "TEAM_KEY"

[watch."早上"]
keywords = ["连衣裙", "衬衫"]
every = "6h"   # four times a day
rate_low = "30"
pages = "3"
shop = "tmall"
retries = 2
notify = ["team"]

# the evening one
[watch.evening]
keywords = ["短裤"]
at = ["08:30", "20:30"]
)";

TEST(WatchFileTest, ReadsWatchesAndChannels) {
    const WatchesFile file = watch::parseWatches(kFile);
    // Fatal, since the checks below index into the watches.
    ASSERT_FALSE(file.problem) << file.problem->line << " " << file.problem->key << " " << file.problem->reason;
    ASSERT_EQ(file.watches.size(), 2u);
    const watch::Watch& morning = file.watches[0];
    // The file is UTF-8, but names and keywords are held in GBK once read.
    EXPECT_EQ(morning.name, text::gbk("早上"));
    EXPECT_EQ(morning.keywords, (std::vector<std::string>{text::gbk("连衣裙"), text::gbk("衬衫")}));
    // Schedules are kept in minutes: 6 x 60 = 360.
    EXPECT_EQ(morning.schedule.everyMinutes, 360);
    EXPECT_EQ(morning.criteria.rateLow, "30");
    EXPECT_EQ(morning.criteria.pages, "3");
    // A criterion the file does not mention keeps its initial text.
    EXPECT_EQ(morning.criteria.priceHigh, results::initialCriteriaTexts().priceHigh);
    EXPECT_EQ(morning.shop, results::ShopType::Tmall);
    EXPECT_EQ(morning.retries, 2);
    // An absent key stays unset, so it can be told apart from a value that was written.
    EXPECT_FALSE(morning.intervalMs);
    EXPECT_EQ(morning.notify, std::vector<std::string>{"team"});
    // Times are minutes since midnight: 8 x 60 + 30 = 510 and 20 x 60 + 30 = 1230.
    EXPECT_EQ(file.watches[1].schedule.atMinutes, (std::vector<int>{510, 1230}));
    ASSERT_NE(file.channelNamed("team"), nullptr);
    EXPECT_EQ(file.channelNamed("team")->kind, notify::ChannelKind::WeCom);
    // The sample gives no url, so the kind's default is filled in.
    EXPECT_EQ(file.channelNamed("team")->url, notify::defaultUrl(notify::ChannelKind::WeCom));
}

TEST(WatchFileTest, AFaultIsSaidWithItsLineAndKey) {
    struct Case {
        const char* name;
        std::string text;
        // Counts from 1; 0 means the problem is reported without a line.
        int line;
        std::string key;
        std::string reasonPart;
    };
    const std::string head = "[watch.a]\nkeywords = [\"x\"]\n";
    const Case cases[] = {
        {"syntax", head + "every = \"6h\n", 3, "", ""},
        {"unknownKey", head + "every = \"6h\"\ncolour = \"red\"\n", 4, "watch.a.colour", "unknown key"},
        {"badEvery", head + "every = \"7h\"\n", 3, "watch.a.every", "7h"},
        {"badAt", head + "at = [\"25:00\"]\n", 3, "watch.a.at", "25:00"},
        {"both", head + "every = \"6h\"\nat = [\"08:00\"]\n", 4, "watch.a.at", "one schedule"},
        {"noSchedule", head, 1, "watch.a", "schedule"},
        {"noKeywords", "[watch.a]\nevery = \"1h\"\n", 1, "watch.a.keywords", "keywords"},
        {"retriesTooMany", head + "every = \"1h\"\nretries = 11\n", 4, "watch.a.retries", "0 to 10"},
        {"retriesText", head + "every = \"1h\"\nretries = \"2\"\n", 4, "watch.a.retries", "whole number"},
        {"shop", head + "every = \"1h\"\nshop = \"jd\"\n", 4, "watch.a.shop", "tmall"},
        {"badName", "[watch.\"a b\"]\nkeywords = [\"x\"]\nevery = \"1h\"\n", 1, "watch.a b", "name"},
        {"unknownChannel", head + "every = \"1h\"\nnotify = [\"nobody\"]\n", 0, "watch.a.notify", "nobody"},
        {"channelKind", "[channel.c]\nkind = \"pager\"\n", 2, "channel.c.kind", "wecom"},
        {"channelSecret", "[channel.c]\nkind = \"wecom\"\ntoken_variable = \"K\"\ntoken = \"abc\"\n", 4,
         "channel.c.token", "environment variable"},
        {"robotWithoutToken", "[channel.c]\nkind = \"dingtalk\"\n", 1, "channel.c.token_variable", "environment"},
        {"topLevel", "every = \"1h\"\n", 1, "every", "unknown"},
        {"unknownAlert", head + "every = \"1h\"\nalerts = [\"new\", \"cheaper\"]\n", 4, "watch.a.alerts",
         "unknown rule cheaper"},
        {"alertWithoutAmount", head + "every = \"1h\"\nalerts = [\"price-down\"]\n", 4, "watch.a.alerts",
         "needs an amount"},
    };
    for (const Case& c : cases) {
        const WatchesFile file = watch::parseWatches(c.text);
        ASSERT_TRUE(file.problem) << c.name;
        EXPECT_EQ(file.problem->line, c.line) << c.name;
        EXPECT_EQ(file.problem->key, c.key) << c.name;
        // An empty reasonPart is found in any text, so the syntax case leaves the wording open.
        EXPECT_NE(file.problem->reason.find(c.reasonPart), std::string::npos) << c.name << ": " << file.problem->reason;
        // One problem empties the whole list; no watch is returned from a file that has a fault.
        EXPECT_TRUE(file.watches.empty()) << c.name;
        // A secret written into the file is never repeated in the reason.
        EXPECT_EQ(file.problem->reason.find("abc"), std::string::npos) << c.name;
    }
}

TEST(WatchFileTest, AddingAndRemovingKeepsEveryOtherLine) {
    watch::Watch added;
    added.name = text::gbk("午间");
    // The quotes inside the keyword must be escaped when written, or the new text would not parse
    // back to the same keyword.
    added.keywords = {text::gbk("外套 \"冬\"")};
    std::string reason;
    added.schedule = *watch::parseAt("12:00", reason);
    added.criteria.priceLow = "10";
    added.intervalMs = 500;
    // Set but empty, which differs from unset: the empty text must come back as a value, while
    // retries, never set here, must come back unset.
    added.proxy = "";
    added.notify = {"team"};
    added.alertRules = {"price-down:10", "new"};
    added.templateName = text::gbk("群发");
    const std::optional<std::string> withAdded = watch::withWatchAdded(kFile, added);
    ASSERT_TRUE(withAdded);
    // The original text must be an unchanged prefix, so the new watch goes after everything the
    // user wrote.
    EXPECT_EQ(withAdded->substr(0, kFile.size()), kFile);
    const WatchesFile read = watch::parseWatches(*withAdded);
    ASSERT_FALSE(read.problem) << read.problem->reason;
    const watch::Watch* back = read.watchNamed(added.name);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->keywords, added.keywords);
    EXPECT_EQ(back->schedule, added.schedule);
    EXPECT_EQ(back->criteria.priceLow, "10");
    EXPECT_EQ(back->intervalMs, 500);
    EXPECT_EQ(back->proxy, std::string());
    EXPECT_FALSE(back->retries);
    EXPECT_EQ(back->alertRules, added.alertRules);
    EXPECT_EQ(back->templateName, added.templateName);
    // A second watch of the same name is refused.
    EXPECT_FALSE(watch::withWatchAdded(*withAdded, added));

    // Removes from the text that already holds the added watch, so a table from the user and one
    // written by the program must both survive.
    const std::optional<std::string> withoutMorning = watch::withWatchRemoved(*withAdded, text::gbk("早上"));
    ASSERT_TRUE(withoutMorning);
    const WatchesFile after = watch::parseWatches(*withoutMorning);
    ASSERT_FALSE(after.problem) << after.problem->reason;
    EXPECT_EQ(after.watchNamed(text::gbk("早上")), nullptr);
    EXPECT_NE(after.watchNamed("evening"), nullptr);
    EXPECT_NE(after.watchNamed(added.name), nullptr);
    // "# the evening one" stands between the removed table and the next one, so the removal has to
    // stop before it.
    for (const char* kept : {"# my watches", "# the sales group", "# the evening one", "kind = \"wecom\""})
        EXPECT_NE(withoutMorning->find(kept), std::string::npos) << kept;
    // A comment on a line inside the removed table goes with that line.
    EXPECT_EQ(withoutMorning->find("four times a day"), std::string::npos);
    // Removing a name that is no longer there gives nothing rather than the unchanged text.
    EXPECT_FALSE(watch::withWatchRemoved(*withoutMorning, text::gbk("早上")));
}

TEST(WatchFileTest, AFreshFileIsCommentedAndAMissingOneHasNoWatches) {
    testsupport::TempDir dir;
    // Nothing has been written to the folder yet. A missing file is no problem, only not found,
    // with an empty list.
    const WatchesFile missing = watch::readWatchesFile(dir.path() / "watches.toml");
    EXPECT_FALSE(missing.found);
    EXPECT_FALSE(missing.problem);
    watch::Watch added;
    added.name = "a";
    added.keywords = {"x"};
    added.schedule.everyMinutes = 60;
    const std::optional<std::string> fresh = watch::withWatchAdded({}, added);
    ASSERT_TRUE(fresh);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // text begins with a comment.
    EXPECT_EQ(fresh->rfind("# ", 0), 0u);
    ASSERT_TRUE(os::writeWholeFile(dir.path() / "watches.toml", *fresh));
    const WatchesFile read = watch::readWatchesFile(dir.path() / "watches.toml");
    EXPECT_TRUE(read.found);
    ASSERT_EQ(read.watches.size(), 1u);
    EXPECT_EQ(read.watches[0].schedule.everyMinutes, 60);
    std::filesystem::create_directory(dir.path() / "folder.toml");
    const WatchesFile folder = watch::readWatchesFile(dir.path() / "folder.toml");
    ASSERT_TRUE(folder.problem);
    EXPECT_EQ(folder.problem->line, 0);
}

} // namespace
