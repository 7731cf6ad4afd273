/*
 * Checks which alerts a whole run yields and how they are written as CSV. The fixture stands in
 * for the stored history with two maps, one of item pasts and one of earlier alerts, which
 * runAlerts() reads through callbacks. A test fills the maps first and then calls decide().
 */
#include "alerts/RunAlerts.h"

#include <map>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using text::gbk;

constexpr std::time_t kDay = 24 * 60 * 60;
constexpr std::time_t kRunStart = 1799064000;

// The link, built from the id, is what identifies an item; the leading "1" is the same in all
// rows.
results::Row row(const char* id, const char* utf8Title, const char* price, const char* rate) {
    return {"1", gbk(utf8Title), "", "", "", "", price, "5", rate, std::string("http://item.example/") + id};
}

std::vector<alerts::Rule> rules(std::initializer_list<const char*> texts) {
    std::vector<alerts::Rule> parsed;
    for (const char* given : texts)
        parsed.push_back(std::get<alerts::Rule>(alerts::parseRule(given)));
    return parsed;
}

class RunAlerts : public testing::Test {
protected:
    RunAlerts() {
        // Item 1 starts with rate 40, commission 5, last price 20 and lowest price 18.
        alerts::ItemPast cheaper;
        cheaper.recorded = true;
        cheaper.last = {"40", "5", "20"};
        cheaper.lowestPrice = "18";
        cheaper.lastRecorded = kRunStart - kDay;
        pasts["http://item.example/1"] = cheaper;
    }
    std::vector<alerts::ItemAlert> decide(const std::vector<results::Row>& rows,
                                          std::initializer_list<const char*> given, int capDays = 7) {
        return alerts::runAlerts(
            rows, rules(given),
            [&](const std::string& link) {
                const auto found = pasts.find(link);
                return found == pasts.end() ? alerts::ItemPast{} : found->second;
            },
            [&](const std::string& link, const std::string& rule) -> std::optional<std::time_t> {
                // The key is the link, a space and the rule's text, so tests must write it in
                // exactly this form.
                const auto found = alerted.find(link + " " + rule);
                if (found == alerted.end())
                    return std::nullopt;
                return found->second;
            },
            capDays, kRunStart);
    }
    std::map<std::string, alerts::ItemPast> pasts;
    std::map<std::string, std::time_t> alerted;
};

TEST_F(RunAlerts, EachItemOnceInRowOrderAndEachRuleInItsOrder) {
    // Item 1 fires "price-low" (17 is below 18) and "rate-up:5" (46 - 40 = 6) but is not new. Item
    // 2 has no past, so only "new" fires. The third row repeats item 1 and is passed over.
    const auto fired = decide({row("1", "甲", "17", "46"), row("2", "乙", "9", "50"), row("1", "甲", "10", "90")},
                              {"price-low", "new", "rate-up:5"});
    ASSERT_EQ(fired.size(), 3u);
    EXPECT_EQ(fired[0].alert.rule, "price-low");
    EXPECT_EQ(fired[0].alert.before, "18");
    EXPECT_EQ(fired[0].alert.after, "17");
    EXPECT_EQ(fired[0].title, gbk("甲"));
    EXPECT_EQ(fired[1].alert.rule, "rate-up:5");
    EXPECT_EQ(fired[1].link, "http://item.example/1");
    EXPECT_EQ(fired[2].alert.rule, "new");
    EXPECT_EQ(fired[2].link, "http://item.example/2");
}

TEST_F(RunAlerts, ARuleAlertsAnItemAtMostOnceInTheCapDays) {
    // With a cap of 7 days an alert 6 days old still blocks its rule, one exactly 7 days old does
    // not. A cap of 8 blocks both, and 0 blocks neither.
    alerted["http://item.example/1 price-low"] = kRunStart - 6 * kDay;
    alerted["http://item.example/1 rate-up:5"] = kRunStart - 7 * kDay;
    const auto fired = decide({row("1", "甲", "17", "46")}, {"price-low", "rate-up:5"});
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].alert.rule, "rate-up:5");
    EXPECT_TRUE(decide({row("1", "甲", "17", "46")}, {"price-low", "rate-up:5"}, 8).empty());
    EXPECT_EQ(decide({row("1", "甲", "17", "46")}, {"price-low", "rate-up:5"}, 0).size(), 2u);
}

TEST_F(RunAlerts, CsvHasTheRuleTheItemBeforeAndAfter) {
    // The leading "=" gets an apostrophe, which keeps a spreadsheet from reading a formula, and
    // the comma puts the field in quotes.
    const auto fired = decide({row("1", "=甲,乙", "17", "40")}, {"price-low"});
    EXPECT_EQ(alerts::alertsCsv(fired, listtools::TableEncoding::Utf8WithBom),
              "\xEF\xBB\xBF规则,链接,商品标题,之前,之后\r\n"
              "price-low,http://item.example/1,\"'=甲,乙\",18,17\r\n");
    // The GBK table has no byte order mark; it is converted back to compare with the UTF-8
    // literal.
    EXPECT_EQ(text::gbkToUtf8(alerts::alertsCsv(fired, listtools::TableEncoding::Gbk)),
              "规则,链接,商品标题,之前,之后\r\nprice-low,http://item.example/1,\"'=甲,乙\",18,17\r\n");
}

} // namespace
