// A collection run works on a worker thread.
// Test labels: threads
#include "collector/CollectionRun.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <map>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "collector/SearchQuery.h"
#include "os/WholeFile.h"
#include "support/RecordingWindow.h"
#include "support/Gate.h"
#include "support/RecordingServer.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

using results::Box;
using text::gbk;

// One item of an answer, written as the platform writes it (UTF-8 JSON).
struct Item {
    std::string title;
    std::string dayLeft = "30";
    std::string eventRate = "30.5";
    std::string link = "";
};

std::string itemJson(const Item& item, int serial) {
    const std::string link = item.link.empty() ? "http://item.example/" + std::to_string(serial) : item.link;
    std::string json = "{\"title\":\"" + item.title + "\",\"totalNum\":12,\"biz30day\":340,\"totalFee\":\"56.78\"";
    if (!item.dayLeft.empty())
        json += ",\"dayLeft\":" + item.dayLeft;
    json += ",\"zkPrice\":29.9,\"tkCommFee\":8.97,\"eventRate\":" + item.eventRate + ",\"auctionUrl\":\"" + link +
            "\",\"nick\":\"shop\"}";
    return json;
}

std::string answerJson(const std::vector<Item>& items, const std::string& pages) {
    static int serial = 0;
    std::string json = "{\"data\":{\"pageList\":[";
    for (std::size_t i = 0; i < items.size(); ++i)
        json += (i ? "," : "") + itemJson(items[i], ++serial);
    json += "]";
    if (!pages.empty())
        json += ",\"paginator\":{\"pages\":" + pages + ",\"length\":40}";
    json += "}}";
    return json;
}

// A platform whose answers the test sets per keyword (UTF-8) and page.
class Platform {
public:
    Platform()
        : m_server(
              [this](const httplib::Request& request, httplib::Response& response) { answer(request, response); }) {}

    void setPage(const std::string& keyword, int page, const std::string& body) {
        std::lock_guard lock(m_mutex);
        m_pages[{keyword, page}] = body;
    }
    void setCookie(const std::string& setCookie) {
        std::lock_guard lock(m_mutex);
        m_setCookie = setCookie;
    }
    std::string baseUrl() const { return m_server.baseUrl(); }
    std::vector<testsupport::RecordedRequest> requests() const { return m_server.requests(); }

    // "keyword:page" for every request, in order.
    std::vector<std::string> pagesAsked() const {
        std::vector<std::string> asked;
        const std::regex query(R"(q=([^&]*)&channel=qqhd&toPage=([^&]*)&)");
        for (const auto& request : requests()) {
            std::smatch match;
            if (std::regex_search(request.target, match, query))
                asked.push_back(httplib::detail::decode_url(match[1], false) + ":" + std::string(match[2]));
        }
        return asked;
    }

private:
    void answer(const httplib::Request& request, httplib::Response& response) {
        std::lock_guard lock(m_mutex);
        const std::string keyword = request.get_param_value("q");
        const int page = std::stoi(request.get_param_value("toPage"));
        const auto found = m_pages.find({keyword, page});
        response.set_content(found == m_pages.end() ? answerJson({}, "0") : found->second, "application/json");
        if (!m_setCookie.empty())
            response.set_header("Set-Cookie", m_setCookie);
    }

    mutable std::mutex m_mutex;
    std::map<std::pair<std::string, int>, std::string> m_pages;
    std::string m_setCookie;
    testsupport::RecordingServer m_server;
};

class CollectionRunTest : public ::testing::Test {
protected:
    void run() {
        collector::CollectionRun collection(window, state, snapshot, programDirectory.path(), platform.baseUrl());
        collection.start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (collection.running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_FALSE(collection.running()) << "the run did not end";
    }

    std::vector<std::string> column(int columnNumber) {
        std::vector<std::string> texts;
        for (int row = 0; row < window.rows().rowCount(); ++row)
            texts.push_back(window.rows().cellText(row, columnNumber));
        return texts;
    }

    testsupport::TempDir programDirectory;
    testsupport::RecordingWindow window;
    collector::CollectorState state;
    results::ColumnSnapshot snapshot;
    Platform platform;
};

TEST_F(CollectionRunTest, SearchAddressHasEveryPieceInOrder) {
    const collector::SearchCriteria initial{gbk("男装"), "50", "100", "5", "20", "999"};
    EXPECT_EQ(collector::searchAddress("http://host", initial, "1", results::ShopType::All, "1700000000123"),
              "http://host/items/channel/qqhd.json?q=%E7%94%B7%E8%A3%85&channel=qqhd&toPage=1&pageSize=40"
              "&userType=0&userType=1&startTkRate=50&endTkRate=100&sortType=7&startBiz30day=5&startPrice=20"
              "&endPrice=999&t=1700000000123");

    const struct {
        collector::SearchCriteria criteria;
        results::ShopType shopType;
        std::string expectedPart;
    } cases[] = {
        {{"", "50", "100", "5", "20", "999"}, results::ShopType::All, "?q=&channel=qqhd&toPage=1&"},
        {{"a b", "50", "100", "5", "20", "999"}, results::ShopType::All, "?q=a%20b&"},
        {{"x", "1 0", "100", "5", "20", "999"}, results::ShopType::All, "&startTkRate=1 0&endTkRate=100&"},
        {{"x", "50", "100", "5", "", "999"}, results::ShopType::All, "&startPrice=&endPrice=999&"},
        {{"x", "50", "100", "5", "20", "999"}, results::ShopType::Taobao, "&pageSize=40&userType=0&startTkRate="},
        {{"x", "50", "100", "5", "20", "999"}, results::ShopType::Tmall, "&pageSize=40&userType=1&startTkRate="},
    };
    for (const auto& c : cases) {
        const std::string address = collector::searchAddress("http://host", c.criteria, "1", c.shopType, "0");
        EXPECT_NE(address.find(c.expectedPart), std::string::npos) << address;
    }
}

TEST_F(CollectionRunTest, RequestsCarryTheInitialCriteriaAndAThirteenDigitTimestamp) {
    run();
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_TRUE(std::regex_match(requests[0].target,
                                 std::regex(R"(/items/channel/qqhd\.json\?q=%E7%94%B7%E8%A3%85&channel=qqhd&toPage=1)"
                                            R"(&pageSize=40&userType=0&userType=1&startTkRate=50&endTkRate=100)"
                                            R"(&sortType=7&startBiz30day=5&startPrice=20&endPrice=999&t=\d{13})")))
        << requests[0].target;
}

TEST_F(CollectionRunTest, ShopTypeAndTypedCriteriaReachTheWire) {
    window.setShopTypeSelection(2);
    window.setBoxText(Box::RateLow, "1 0");
    window.setBoxText(Box::PriceLow, "");
    run();
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& target = requests[0].target;
    EXPECT_NE(target.find("&pageSize=40&userType=1&startTkRate=1%200&"), std::string::npos) << target;
    EXPECT_NE(target.find("&startPrice=&endPrice=999&"), std::string::npos) << target;

    // No selection, or one outside the list, searches every shop.
    for (const int selection : {-1, 3}) {
        window.setShopTypeSelection(selection);
        run();
        EXPECT_NE(platform.requests().back().target.find("&pageSize=40&userType=0&userType=1&startTkRate="),
                  std::string::npos)
            << selection;
    }
}

TEST_F(CollectionRunTest, BytesOutsideAnAddressInACriteriaBoxArePercentEncodedAndCutNothingOff) {
    const struct {
        char byte;
        const char* escape;
    } cases[] = {{'#', "%23"}, {'"', "%22"}, {'<', "%3C"}, {'>', "%3E"}, {'\\', "%5C"},
                 {'^', "%5E"}, {'`', "%60"}, {'{', "%7B"}, {'|', "%7C"}, {'}', "%7D"}};
    for (const auto& c : cases) {
        window.setBoxText(Box::PriceLow, std::string("20") + c.byte + "1");
        window.setBoxText(Box::RateHigh, std::string("1") + c.byte + "%41");
        run();
        const std::string target = platform.requests().back().target;
        const std::regex expected(std::string(R"(.*&startTkRate=50&endTkRate=1)") + c.escape +
                                  R"(%41&sortType=7&startBiz30day=5&startPrice=20)" + c.escape +
                                  R"(1&endPrice=999&t=\d{13})");
        EXPECT_TRUE(std::regex_match(target, expected)) << "byte " << c.byte << ": " << target;
    }
}

TEST_F(CollectionRunTest, CookiesSetByTheAnswerTravelWithLaterRequests) {
    platform.setCookie("session=abc; path=/");
    platform.setPage("男装", 1, answerJson({{"t1"}}, "2"));
    run();
    const auto requests = platform.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hadCookieHeader);
    EXPECT_EQ(requests[1].cookieHeader, "session=abc");
    EXPECT_EQ(state.searchCookies, "session=abc");
}

TEST_F(CollectionRunTest, PagesPerKeywordFollowTheBoxAndTheReportedCount) {
    const struct {
        std::string pagesBox;
        std::string reported; // "" leaves "paginator" out; "fail" answers an error page
        int expectedPages;
    } cases[] = {
        {"", "25", 1}, {"0", "25", 1}, {"1", "25", 1},   {"abc", "25", 1}, {"5", "5", 5},    {"5", "2", 2},
        {"5", "0", 1}, {"5", "", 1},   {"5", "fail", 1}, {"10", "3", 3},   {"10", "25", 10}, {gbk("３"), "25", 3},
    };
    for (const auto& c : cases) {
        Platform local;
        collector::CollectorState localState;
        testsupport::RecordingWindow localWindow;
        localWindow.setBoxText(Box::PagesPerKeyword, c.pagesBox);
        local.setPage("男装", 1,
                      c.reported == "fail" ? "<html><body>502 Bad Gateway</body></html>" : answerJson({}, c.reported));
        collector::CollectionRun collection(localWindow, localState, snapshot, programDirectory.path(),
                                            local.baseUrl());
        collection.start();
        while (collection.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        EXPECT_EQ(local.requests().size(), static_cast<std::size_t>(c.expectedPages))
            << "box '" << c.pagesBox << "' reported '" << c.reported << "'";
    }
}

TEST_F(CollectionRunTest, EveryLineIsAKeywordAndStatusTextsFollowTheRun) {
    window.setBoxText(Box::SearchKeywords, "a\r\n\r\nb\r\n");
    window.setBoxText(Box::PagesPerKeyword, "");
    platform.setPage("a", 1, answerJson({{"t1"}, {"t2"}}, "1"));
    platform.setPage("b", 1, answerJson({{"t3"}}, "1"));
    run();
    EXPECT_EQ(platform.pagesAsked(), (std::vector<std::string>{"a:1", ":1", "b:1"}));
    EXPECT_EQ(window.statusHistory(0),
              (std::vector<std::string>{gbk("无任务"), gbk("正在采集[高佣采集]任务的第[1]个关键词：a"),
                                        gbk("正在采集[高佣采集]任务的第[2]个关键词："),
                                        gbk("正在采集[高佣采集]任务的第[3]个关键词：b"), gbk("全部关键词采集完成！")}));
    EXPECT_EQ(window.statusText(1), gbk("共采集到：3件宝贝"));
    EXPECT_TRUE(window.startButtonEnabled());
}

TEST_F(CollectionRunTest, EmptyKeywordBoxClearsTheListAndEndsAtOnce) {
    window.rows().appendRow();
    window.setBoxText(Box::SearchKeywords, "");
    run();
    EXPECT_TRUE(platform.requests().empty());
    EXPECT_EQ(window.rows().rowCount(), 0);
    EXPECT_EQ(window.statusText(0), gbk("全部关键词采集完成！"));
    EXPECT_EQ(window.statusText(1), gbk("未采集到宝贝"));
    EXPECT_TRUE(window.startButtonEnabled());
}

TEST_F(CollectionRunTest, RowsShowTheMemberTextsUnchangedAndNumbered) {
    window.setBoxText(Box::PagesPerKeyword, "");
    platform.setPage("男装", 1,
                     answerJson({{"<span class=H>男装</span>秋季 <SPAN class=H>新款</SPAN>", "30", "30.5",
                                  "http://item.example/%E7%94%B7?id=1"}},
                                "1"));
    run();
    ASSERT_EQ(window.rows().rowCount(), 1);
    const results::Row expected{
        "1",    gbk("男装秋季 <SPAN class=H>新款</SPAN>"), "12", "340", "56.78", "30", "29.9", "8.97",
        "30.5", gbk("http://item.example/男?id=1")};
    for (int c = 0; c < results::kColumnCount; ++c)
        EXPECT_EQ(window.rows().cellText(0, c), expected[static_cast<std::size_t>(c)]) << "column " << c;
    EXPECT_EQ(snapshot.size(), 1);
    EXPECT_EQ(snapshot.entry(9, 1), expected[9]);
}

TEST_F(CollectionRunTest, DaysLeftMustExceedTheBox) {
    const struct {
        std::string box;
        std::vector<Item> items;
        std::vector<std::string> kept;
    } cases[] = {
        {"7", {{"a", "7"}, {"b", "7.5"}, {"c", "8"}, {"d", "6"}}, {"b", "c"}},
        {"", {{"a", "0"}, {"b", ""}, {"c", "0.5"}, {"d", "\"3\""}}, {"c", "d"}},
        {gbk("７"), {{"a", "7"}, {"b", "8"}}, {"b"}},
    };
    for (const auto& c : cases) {
        Platform local;
        testsupport::RecordingWindow localWindow;
        localWindow.setBoxText(Box::DaysLeft, c.box);
        local.setPage("男装", 1, answerJson(c.items, "1"));
        collector::CollectionRun collection(localWindow, state, snapshot, programDirectory.path(), local.baseUrl());
        collection.start();
        while (collection.running())
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::vector<std::string> kept;
        for (int row = 0; row < localWindow.rows().rowCount(); ++row)
            kept.push_back(localWindow.rows().cellText(row, 1));
        EXPECT_EQ(kept, c.kept) << "box '" << c.box << "'";
    }
}

TEST_F(CollectionRunTest, DuplicatesAndFilterKeywordsAreLeftOut) {
    window.setBoxText(Box::SearchKeywords, "a\r\nb");
    window.setBoxText(Box::FilterKeywords, gbk("仿品|二手"));
    window.setBoxText(Box::PagesPerKeyword, "2");
    platform.setPage("a", 1, answerJson({{"one"}, {"one"}, {"short", "3"}, {"fake 仿品"}}, "2"));
    platform.setPage("a", 2, answerJson({{"two"}, {"one"}}, "2"));
    // Titles met under "a" are duplicates under "b", even those the tests dropped.
    platform.setPage("b", 1, answerJson({{"short", "30"}, {"fake 仿品"}, {"two"}, {"three"}}, "1"));
    run();
    EXPECT_EQ(column(1), (std::vector<std::string>{"one", "two", "three"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(state.seenTitles.size(), 5u);
}

TEST_F(CollectionRunTest, AnEmptyFilterPieceDropsEveryTitledItem) {
    window.setBoxText(Box::FilterKeywords, "a||b");
    platform.setPage("男装", 1, answerJson({{"x"}, {"y"}}, "1"));
    run();
    EXPECT_EQ(window.rows().rowCount(), 0);
}

TEST_F(CollectionRunTest, NewRowsContinueTheNumbering) {
    std::vector<Item> first;
    for (int i = 0; i < 37; ++i)
        first.push_back({"item" + std::to_string(i)});
    platform.setPage("男装", 1, answerJson(first, "2"));
    platform.setPage("男装", 2, answerJson({{"new1"}, {"new2"}, {"new3"}}, "2"));
    run();
    ASSERT_EQ(window.rows().rowCount(), 40);
    EXPECT_EQ(window.rows().cellText(37, 0), "38");
    EXPECT_EQ(window.rows().cellText(39, 0), "40");
    EXPECT_EQ(snapshot.size(), 40);
}

TEST_F(CollectionRunTest, ReportedPageCountFollowsTheLastPage) {
    platform.setPage("男装", 1, answerJson({{"x"}}, "25"));
    window.setBoxText(Box::PagesPerKeyword, "1");
    run();
    EXPECT_EQ(state.reportedPageCount, "25");
    platform.setPage("男装", 1, answerJson({{"x"}}, ""));
    run();
    EXPECT_EQ(state.reportedPageCount, "");
}

TEST_F(CollectionRunTest, KeywordFileHoldsTheBoxOfTheLastClick) {
    const auto keywordFile = programDirectory.path() / std::filesystem::path(u8"高佣搜索关键词.txt");
    window.setBoxText(Box::SearchKeywords, gbk("男装\r\n女装"));
    run();
    EXPECT_EQ(os::readWholeFile(keywordFile), gbk("男装\r\n女装"));
    window.setBoxText(Box::SearchKeywords, "");
    run();
    EXPECT_EQ(os::readWholeFile(keywordFile), "");
}

TEST_F(CollectionRunTest, ASecondRunStartsWithAnEmptyListAndForgetsSeenTitles) {
    platform.setPage("男装", 1, answerJson({{"x"}, {"y"}}, "1"));
    run();
    run();
    EXPECT_EQ(column(1), (std::vector<std::string>{"x", "y"}));
}

// A window whose click handler runs the moment the worker enables the start button, while the
// worker still waits inside that window step: the latest a click can come in the real window.
class ClickOnEnableWindow : public testsupport::RecordingWindow {
public:
    void setStartButtonEnabled(bool enabled) override {
        RecordingWindow::setStartButtonEnabled(enabled);
        std::unique_lock lock(m_mutex);
        if (!enabled) {
            ++m_disabledCount;
            m_released = true; // a new run began: the old worker may finish its step
            m_changed.notify_all();
        } else if (std::this_thread::get_id() != m_clickThread && m_holdNextEnable) {
            m_holdNextEnable = false;
            m_enabledByWorker = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        }
    }

    void holdNextEnable() {
        std::lock_guard lock(m_mutex);
        m_clickThread = std::this_thread::get_id();
        m_holdNextEnable = true;
        m_released = false;
    }
    void waitUntilEnabledByWorker() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_enabledByWorker; });
    }
    void release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    int disabledCount() {
        std::lock_guard lock(m_mutex);
        return m_disabledCount;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::thread::id m_clickThread;
    bool m_holdNextEnable = false;
    bool m_enabledByWorker = false;
    bool m_released = true;
    int m_disabledCount = 0;
};

TEST_F(CollectionRunTest, AClickOnTheButtonTheRunEnabledStartsTheNextRun) {
    ClickOnEnableWindow clickWindow;
    platform.setPage("男装", 1, answerJson({{"x"}}, "1"));
    collector::CollectionRun collection(clickWindow, state, snapshot, programDirectory.path(), platform.baseUrl());
    clickWindow.holdNextEnable();
    collection.start();
    clickWindow.waitUntilEnabledByWorker();
    collection.start(); // the click, handled while the enabling step has not yet returned
    const bool secondRunStarted = clickWindow.disabledCount() == 2;
    clickWindow.release();
    EXPECT_TRUE(secondRunStarted) << "a click on the enabled start button started nothing";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (collection.running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(collection.running());
    EXPECT_EQ(platform.pagesAsked().size(), secondRunStarted ? 2u : 1u);
}

TEST_F(CollectionRunTest, StopEndsARunWaitingOnAHangingRequestPromptly) {
    testsupport::Gate release;
    testsupport::RecordingServer hanging([&release](const httplib::Request&, httplib::Response& response) {
        release.wait();
        response.set_content("{}", "application/json");
    });
    collector::CollectionRun collection(window, state, snapshot, programDirectory.path(), hanging.baseUrl());
    collection.start();
    while (hanging.requests().empty())
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto before = std::chrono::steady_clock::now();
    window.close();
    collection.stop();
    const auto waited = std::chrono::steady_clock::now() - before;
    release.open();
    EXPECT_FALSE(collection.running());
    EXPECT_LT(waited, std::chrono::seconds(5)) << "stop waited for the request to end by itself";
}

TEST(ForEachPage, VisitsEveryPageOnceAndEndsAtTheLastEvenAtTheIntLimit) {
    const struct {
        int first;
        int last;
        int stopAfter; // the visit answers false at this many calls
        std::vector<int> expected;
    } cases[] = {
        {2, 1, 10, {}},
        {2, 2, 10, {2}},
        {2, 5, 10, {2, 3, 4, 5}},
        {2, 5, 2, {2, 3}},
        {INT_MAX - 2, INT_MAX, 10, {INT_MAX - 2, INT_MAX - 1, INT_MAX}},
        {INT_MAX, INT_MAX, 10, {INT_MAX}},
    };
    for (const auto& c : cases) {
        std::vector<int> visited;
        // A counter stepping past INT_MAX would go on with negative pages; the limit of calls
        // keeps such a fault from running for ever.
        collector::forEachPage(c.first, c.last, [&](int page) {
            visited.push_back(page);
            return static_cast<int>(visited.size()) < c.stopAfter;
        });
        EXPECT_EQ(visited, c.expected) << c.first << ".." << c.last;
    }
}

} // namespace
