// The digest as a chat text cut to a channel's limits, and as the JSON of the webhook and
// command channels.
#include "notify/Digest.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

results::Row item(int number) {
    const std::string n = std::to_string(number);
    return {n,    text::gbk("连衣裙 ") + n,      "12", "340", "56.78", "30", "29.9", "8.9" + n,
            "60", "http://item.example/?id=" + n};
}

notify::Message digestOf(int items) {
    notify::Message message;
    message.watchName = text::gbk("早上");
    message.when = 1780000000;
    message.rows = 40;
    message.newItems = items;
    message.failedPages = 1;
    for (int i = 1; i <= items; ++i)
        message.items.push_back(item(i));
    return message;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

TEST(DigestTest, ItemsAreCutToTheChannelsLimitsWithTheRestCounted) {
    struct Case {
        int items;
        int maxItems;
        std::size_t maxBytes;
        std::size_t shown;
        std::string tail;
    };
    const Case cases[] = {
        {3, 20, 4000, 3, ""}, {30, 20, 100000, 20, "及另外 10 件"}, {30, 5, 100000, 5, "及另外 25 件"},
        {30, 20, 600, 0, ""}, // as many as fit; checked below
        {0, 20, 4000, 0, ""},
    };
    for (const Case& c : cases) {
        const std::string text = notify::messageText(digestOf(c.items), c.maxItems, c.maxBytes);
        EXPECT_LE(text.size(), c.maxBytes) << c.items;
        EXPECT_NE(text.find("早上"), std::string::npos);
        EXPECT_NE(text.find("采集 40 件，新 " + std::to_string(c.items) + " 件，失败页 1"), std::string::npos) << text;
        const std::size_t shown = count(text, "http://item.example/");
        if (c.maxBytes == 600) {
            EXPECT_GT(shown, 0u);
            EXPECT_LT(shown, 20u);
            EXPECT_NE(text.find("及另外 " + std::to_string(30 - shown) + " 件"), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(shown, c.shown) << text;
        if (c.tail.empty())
            EXPECT_EQ(text.find("及另外"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.tail), std::string::npos) << text;
    }
    const std::string one = notify::messageText(digestOf(1), 20, 4000);
    EXPECT_NE(one.find("1. 连衣裙 1 | 佣金 8.91 | 佣金比率 60% | http://item.example/?id=1"), std::string::npos) << one;
}

TEST(DigestTest, ItemsWithPostsAreSentAsTheirPostsAndCutTheSameWay) {
    struct Case {
        int items;
        int maxItems;
        std::size_t maxBytes;
        std::size_t shown;
        std::string tail;
    };
    const Case cases[] = {
        {3, 20, 4000, 3, ""},
        {30, 5, 100000, 5, "及另外 25 件"},
        {30, 20, 300, 0, ""}, // the bytes decide: checked below
    };
    for (const Case& c : cases) {
        notify::Message message = digestOf(c.items);
        for (int i = 1; i <= c.items; ++i)
            message.posts.push_back("好物 " + std::to_string(i) +
                                    "\n到手价见链接 http://item.example/?id=" + std::to_string(i) + "\n");
        const std::string text = notify::messageText(message, c.maxItems, c.maxBytes);
        EXPECT_LE(text.size(), c.maxBytes);
        const std::size_t shown = count(text, "到手价见链接");
        // The posts stand for the items: no item line is added beside them.
        EXPECT_EQ(text.find(" | 佣金 "), std::string::npos) << text;
        if (c.maxBytes == 300) {
            EXPECT_GT(shown, 0u) << text;
            EXPECT_NE(text.find("及另外 " + std::to_string(30 - shown) + " 件"), std::string::npos) << text;
            continue;
        }
        EXPECT_EQ(shown, c.shown) << text;
        EXPECT_NE(text.find("好物 1\n到手价见链接 http://item.example/?id=1\n\n好物 2\n"), std::string::npos) << text;
        if (c.tail.empty())
            EXPECT_EQ(text.find("及另外"), std::string::npos) << text;
        else
            EXPECT_NE(text.find(c.tail), std::string::npos) << text;
    }
    // The JSON carries each item's post beside its fields.
    notify::Message message = digestOf(1);
    message.posts = {"好物 1\n"};
    EXPECT_EQ(nlohmann::json::parse(notify::messageJson(message))["items"][0]["post"], "好物 1\n");
}

TEST(DigestTest, AlertsComeBeforeTheNewItemsAndShareTheirLimits) {
    const auto alertOf = [](int i) {
        return notify::ItemAlert{"price-down:10", text::gbk("连衣裙 ") + std::to_string(i),
                                 "http://item.example/?id=" + std::to_string(100 + i), "12.00", "9.90"};
    };
    struct Case {
        int alerts;
        int items;
        int maxItems;
        std::size_t alertsShown;
        std::size_t itemsShown;
        std::vector<std::string> tails;
    };
    const Case cases[] = {
        {2, 3, 20, 2, 3, {}},
        {2, 3, 4, 2, 2, {"及另外 1 件"}},
        {5, 3, 4, 4, 0, {"及另外 1 条提醒", "及另外 3 件"}},
        {1, 0, 20, 1, 0, {}},
    };
    for (const Case& c : cases) {
        notify::Message message = digestOf(c.items);
        for (int i = 1; i <= c.alerts; ++i)
            message.alerts.push_back(alertOf(i));
        const std::string text = notify::messageText(message, c.maxItems, 4000);
        EXPECT_EQ(count(text, "【提醒】price-down:10 连衣裙 "), c.alertsShown) << text;
        EXPECT_EQ(count(text, "http://item.example/?id=") - c.alertsShown, c.itemsShown) << text;
        EXPECT_NE(text.find("【提醒】price-down:10 连衣裙 1 12.00 → 9.90 http://item.example/?id=101\n"),
                  std::string::npos)
            << text;
        // Every alert line stands before the first item.
        if (c.itemsShown > 0) {
            EXPECT_LT(text.rfind("【提醒】"), text.find("1. 连衣裙 1 |")) << text;
        }
        for (const std::string& tail : c.tails)
            EXPECT_NE(text.find(tail), std::string::npos) << text;
        if (c.tails.empty()) {
            EXPECT_EQ(text.find("及另外"), std::string::npos) << text;
        }
    }
    notify::Message message = digestOf(0);
    message.alerts = {alertOf(1), {"new", text::gbk("新品"), "http://item.example/?id=7", "", ""}};
    const nlohmann::json json = nlohmann::json::parse(notify::messageJson(message));
    ASSERT_EQ(json["alerts"].size(), 2u);
    EXPECT_EQ(json["alerts"][0]["rule"], "price-down:10");
    EXPECT_EQ(json["alerts"][0]["title"], "连衣裙 1");
    EXPECT_EQ(json["alerts"][0]["before"], "12.00");
    EXPECT_EQ(json["alerts"][0]["after"], "9.90");
    EXPECT_EQ(json["alerts"][1]["link"], "http://item.example/?id=7");
    // A rule without figures (new) says none.
    EXPECT_NE(notify::messageText(message, 20, 4000).find("【提醒】new 新品 http://item.example/?id=7\n"),
              std::string::npos);
}

TEST(DigestTest, TheJsonHoldsEveryFieldOfEveryItem) {
    notify::Message message = digestOf(2);
    message.items[1][1] = text::gbk("带\"引号\"和\\的标题");
    const nlohmann::json json = nlohmann::json::parse(notify::messageJson(message));
    EXPECT_EQ(json["kind"], "digest");
    EXPECT_EQ(json["watch"], "早上");
    EXPECT_EQ(json["when_unix"], 1780000000);
    EXPECT_EQ(json["rows"], 40);
    EXPECT_EQ(json["new"], 2);
    EXPECT_EQ(json["failed_pages"], 1);
    ASSERT_EQ(json["items"].size(), 2u);
    const char* fields[] = {"number",    "title", "promotions", "monthly_sales",   "expenditure",
                            "days_left", "price", "commission", "commission_rate", "link"};
    for (std::size_t i = 0; i < 2; ++i)
        for (int column = 0; column < 10; ++column)
            EXPECT_EQ(json["items"][i][fields[column]], text::gbkToUtf8(message.items[i][column])) << fields[column];
}

TEST(DigestTest, AlertsAndTestsSayWhatTheyAre) {
    notify::Message message = digestOf(0);
    message.kind = notify::MessageKind::Failing;
    message.failuresInRow = 3;
    message.lastOutcome = "failed: every page failed";
    message.lastOutcomeChinese = "失败：每一页都失败";
    // The groups read the reason in Chinese; a script reads both from the JSON.
    const std::string text = notify::messageText(message, 20, 4000);
    EXPECT_NE(text.find("连续失败 3 次，最近一次：失败：每一页都失败"), std::string::npos) << text;
    EXPECT_EQ(text.find("failed"), std::string::npos) << text;
    // When the days without a success called for it, the text says the days.
    message.failuresInRow = 2;
    message.daysWithoutSuccess = 3;
    EXPECT_NE(
        notify::messageText(message, 20, 4000).find("已 3 天没有成功（连续失败 2 次），最近一次：失败：每一页都失败"),
        std::string::npos);
    message.daysWithoutSuccess = 0;
    const nlohmann::json json = nlohmann::json::parse(notify::messageJson(message));
    EXPECT_EQ(json["last_outcome"], "failed: every page failed");
    EXPECT_EQ(json["last_outcome_zh"], "失败：每一页都失败");
    message.kind = notify::MessageKind::WorkingAgain;
    EXPECT_NE(notify::messageText(message, 20, 4000).find("恢复正常"), std::string::npos);
    message.kind = notify::MessageKind::Test;
    EXPECT_NE(notify::messageText(message, 20, 4000).find("测试消息"), std::string::npos);
    EXPECT_EQ(nlohmann::json::parse(notify::messageJson(message))["kind"], "test");
}

} // namespace
