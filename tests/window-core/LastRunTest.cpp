// The boxes of the last start click, kept in real files of a temporary program directory.
#include "window-core/LastRun.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "results/HeadlessWindow.h"
#include "results/WindowTexts.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using results::Box;
using windowcore::LastRun;

class LastRunTest : public ::testing::Test {
protected:
    // Saving fails without a data folder, as the last test shows, so the folder is made before any
    // test body runs.
    LastRunTest() { fs::create_directories(dir.path() / "data"); }
    // Reads the boxes back as a start of the program would, with the setting switched on or off.
    LastRun restored(bool restore = true) {
        settings::Window window;
        window.restoreLastRun = restore;
        return windowcore::restoredLastRun(dir.path(), window);
    }
    // A failed ASSERT leaves only this helper: the test is marked as failed, but its body goes on
    // after the call.
    void writeKeywords(const std::string& bytes) {
        ASSERT_TRUE(os::writeWholeFile(windowcore::searchKeywordFile(dir.path()), bytes));
    }
    testsupport::TempDir dir;
};

// Every part of two runs compared, with the part named when they differ.
void expectSameRun(const LastRun& actual, const LastRun& expected) {
    // Converted from GBK so that a failure prints the keywords as UTF-8 text.
    EXPECT_EQ(text::gbkToUtf8(actual.searchKeywords), text::gbkToUtf8(expected.searchKeywords));
    // Each entry of kCriteriaBoxes pairs a box with a member pointer to its text, so the loop
    // needs no field names; a difference prints the box's number.
    for (const results::CriteriaBox& box : results::kCriteriaBoxes)
        EXPECT_EQ(actual.criteria.*box.text, expected.criteria.*box.text) << static_cast<int>(box.box);
    EXPECT_EQ(actual.shopType, expected.shopType);
}

LastRun unusualRun() {
    LastRun run;
    run.searchKeywords = text::gbk("连衣裙\r\n男士 T恤");
    // Each value strains the file format: a backslash followed by the letter n, an equals sign
    // inside the value, an empty text, GBK bytes, a real line break, a lone backslash and a
    // carriage return at the end.
    run.criteria = {"1\\n", "99=9", "", text::gbk("十页"), "a\nb", "\\", "12\r"};
    run.shopType = results::ShopType::Tmall;
    return run;
}

TEST_F(LastRunTest, WithNoFilesTheWindowStartsFromItsInitialContents) {
    const LastRun run = restored();
    EXPECT_EQ(run.searchKeywords, results::initialBoxText(Box::SearchKeywords));
    EXPECT_EQ(text::gbkToUtf8(run.searchKeywords), "男装");
    EXPECT_EQ(run.criteria.rateLow, "50");
    EXPECT_EQ(run.criteria.priceHigh, "999");
    EXPECT_EQ(run.shopType, results::ShopType::All);
    expectSameRun(run, windowcore::initialLastRun());
    // Reading never writes.
    EXPECT_FALSE(fs::exists(windowcore::lastRunFile(dir.path())));
    EXPECT_FALSE(fs::exists(windowcore::searchKeywordFile(dir.path())));
}

TEST_F(LastRunTest, ASavedRunComesBackWholeWithTheKeywordFileReadAsGbk) {
    const LastRun run = unusualRun();
    ASSERT_TRUE(windowcore::saveLastRun(dir.path(), run));
    // The keywords are not among the keys of last-run.txt; they live in a file of their own, which
    // the test therefore writes itself.
    writeKeywords(run.searchKeywords);
    // Nothing is lost because the backslash is escaped too: a backslash and an n in rate_low are
    // stored with the backslash doubled, while the line break in days_left becomes a single
    // backslash and an n. The line rate_high=99=9 is split at its first equals sign and gives
    // 99=9.
    expectSameRun(restored(), run);
    // The documented format: one key a line, line breaks and backslashes escaped.
    EXPECT_EQ(*os::readWholeFile(dir.path() / "data" / "last-run.txt"),
              "# Kestrava: the boxes of the last start click, shown again at the next start.\n"
              "rate_low=1\\\\n\n"
              "rate_high=99=9\n"
              "monthly_sales=\n"
              "pages=" +
                  text::gbk("十页") +
                  "\n"
                  "days_left=a\\nb\n"
                  "price_low=\\\\\n"
                  "price_high=12\\r\n"
                  "shop=tmall\n");
    // The keywords up to the file's first NUL: the most the box holds.
    writeKeywords(std::string("abc\0def", 7));
    // The length 7 above is needed, as a string made from the literal alone would already end at
    // the NUL.
    EXPECT_EQ(restored().searchKeywords, "abc");
    writeKeywords("");
    // An empty keyword file is not the same as a missing one: it gives an empty box and not the
    // initial keywords.
    EXPECT_EQ(restored().searchKeywords, "");
}

TEST_F(LastRunTest, SwitchedOffEveryStartShowsTheInitialContents) {
    ASSERT_TRUE(windowcore::saveLastRun(dir.path(), unusualRun()));
    writeKeywords(text::gbk("连衣裙"));
    // Both files are present and valid, so only the switch can account for the initial contents.
    expectSameRun(restored(false), windowcore::initialLastRun());
    EXPECT_TRUE(settings::defaults().window.restoreLastRun);
}

TEST_F(LastRunTest, AnUnreadableKeywordFileKeepsTheInitialKeywordsAndTheCriteriaStillComeBack) {
    ASSERT_TRUE(windowcore::saveLastRun(dir.path(), unusualRun()));
    // A directory in the file's place makes the read fail without relying on file permissions.
    fs::create_directory(windowcore::searchKeywordFile(dir.path()));
    const LastRun run = restored();
    EXPECT_EQ(run.searchKeywords, results::initialBoxText(Box::SearchKeywords));
    EXPECT_EQ(run.shopType, results::ShopType::Tmall);
    // The two files are read independently, so the failure of one leaves what the other holds in
    // use.
    EXPECT_EQ(run.criteria.rateHigh, "99=9");
}

TEST_F(LastRunTest, AMalformedFileGivesTheInitialCriteriaAndShopButKeepsTheKeywords) {
    // A valid file, so that in the first three cases the appended line is the only thing wrong.
    const std::string whole = windowcore::lastRunText(unusualRun());
    struct Case {
        const char* name;
        std::string text;
    };
    // One bad line rejects the whole file: the good values around it are dropped as well. A
    // backslash followed by t is no escape of the format, and neither is one with nothing after it
    // on its line.
    const std::vector<Case> cases = {
        {"a line without =", whole + "garbage\n"},
        {"an unknown key", whole + "colour=blue\n"},
        {"a key twice", whole + "rate_low=3\n"},
        {"a key missing", "rate_low=1\nshop=all\n"},
        {"an unknown shop", "rate_low=1\nrate_high=2\nmonthly_sales=3\npages=4\ndays_left=5\nprice_low=6\n"
                            "price_high=7\nshop=market\n"},
        {"a bad escape", "rate_low=\\t\nrate_high=2\nmonthly_sales=3\npages=4\ndays_left=5\nprice_low=6\n"
                         "price_high=7\nshop=all\n"},
        {"a backslash at the end", "rate_low=1\\\nrate_high=2\nmonthly_sales=3\npages=4\ndays_left=5\n"
                                   "price_low=6\nprice_high=7\nshop=all\n"},
    };
    writeKeywords(text::gbk("连衣裙"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(os::writeWholeFile(windowcore::lastRunFile(dir.path()), c.text));
        LastRun expected = windowcore::initialLastRun();
        // The keywords still come from their own file, which stays valid throughout; only the
        // criteria and the shop fall back.
        expected.searchKeywords = text::gbk("连衣裙");
        expectSameRun(restored(), expected);
    }
    // Comments, blank lines and CR LF line ends are of the format.
    ASSERT_TRUE(os::writeWholeFile(windowcore::lastRunFile(dir.path()),
                                   "# mine\r\n\r\nrate_low=1\r\nrate_high=2\r\nmonthly_sales=3\r\npages=4\r\n"
                                   "days_left=5\r\nprice_low=6\r\nprice_high=7\r\nshop=taobao\r\n"));
    const LastRun run = restored();
    EXPECT_EQ(run.criteria.rateLow, "1");
    EXPECT_EQ(run.criteria.priceHigh, "7");
    // The carriage return before each line feed belongs to the line end and not to the value,
    // which is why a real one at the end of a value has to be escaped when saved.
    EXPECT_EQ(run.shopType, results::ShopType::Taobao);
}

TEST_F(LastRunTest, TheWindowsBoxesAreWhatASaveKeepsAndWithoutADataFolderNothingIsWritten) {
    results::HeadlessWindow window;
    window.setBoxText(Box::SearchKeywords, text::gbk("袜子"));
    window.setBoxText(Box::RateLow, "30");
    window.setBoxText(Box::PriceHigh, "");
    window.setShopTypeSelection(1);
    const LastRun run = windowcore::lastRunOf(window);
    EXPECT_EQ(run.searchKeywords, text::gbk("袜子"));
    EXPECT_EQ(run.criteria.rateLow, "30");
    // This box was never set, so it still holds the window's initial text.
    EXPECT_EQ(run.criteria.rateHigh, "100");
    // An emptied box is kept as empty and does not go back to its initial 999.
    EXPECT_EQ(run.criteria.priceHigh, "");
    EXPECT_EQ(run.shopType, results::ShopType::Taobao);
    ASSERT_TRUE(windowcore::saveLastRun(dir.path(), run));
    const LastRun back = restored();
    EXPECT_EQ(back.criteria.rateLow, "30");
    EXPECT_EQ(back.shopType, results::ShopType::Taobao);

    // The program never makes its data folder (an installer does): without one nothing is written.
    testsupport::TempDir bare;
    // The result is false and the folder is not made; the check below shows that no partial file
    // stays behind either.
    EXPECT_FALSE(windowcore::saveLastRun(bare.path(), run));
    EXPECT_TRUE(fs::is_empty(bare.path()));
}

} // namespace
