/*
 * Checks the sample platform, a local HTTP server that imitates a paged item search and a keyword
 * list, through real requests from an httplib client. Most tests call start() of the fixture,
 * build a path with searchPath, and read the answer through decoded(). Later tests make the server
 * misbehave, for the whole server or for single keywords, and check that each fault looks to the
 * client as intended. Server threads write to the fixture's log while the tests run, so that log
 * has its own mutex.
 */
#include "SamplePlatform.h"

#include <functional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "SampleCatalog.h"
#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Encoding.h"

namespace {

using testing::HasSubstr;

// Builds the query with the keyword as percent-encoded GBK bytes, though callers pass UTF-8.
// Further parameters in extra must begin with "&". The value of t is fixed, so equal arguments
// give equal paths.
std::string searchPath(const std::string& keywordUtf8, int page, const std::string& extra = "") {
    return "/items/channel/qqhd.json?q=" + web::urlEncode(text::utf8ToGbk(keywordUtf8), true, true) +
           "&channel=qqhd&toPage=" + std::to_string(page) + "&pageSize=40&userType=0&userType=1" + extra +
           "&sortType=7&t=1700000000000";
}

// The answer as the client reads it: percent-decoded as a whole, then parsed (UTF-8 kept).
nlohmann::json decoded(const std::string& body) {
    // The last argument turns exceptions off: text that is no JSON gives a discarded value, which
    // FaultModes asks for with is_discarded().
    return nlohmann::json::parse(web::percentDecode(body), nullptr, false);
}

// The platform sends some numbers as JSON strings, so 12.5 and "12.5" must both read as 12.5. A
// string that holds no number makes stod throw and fails the test.
double asNumber(const nlohmann::json& value) {
    return value.is_string() ? std::stod(value.get<std::string>()) : value.get<double>();
}

class SamplePlatformTest : public testing::Test {
protected:
    // Not part of SetUp, because tests choose their own options first. Port and log are
    // overwritten here whatever the caller set: port 0 asks for a free port, so parallel runs
    // don't collide.
    void start(sampleplatform::Options options = {}) {
        options.port = 0;
        options.log = [this](const std::string& line) {
            std::lock_guard lock(m_logMutex);
            m_log.push_back(line);
        };
        const int port = platform.start(options);
        ASSERT_GT(port, 0);
        client = std::make_unique<httplib::Client>("127.0.0.1", port);
        // Bounds each read, so a server that stops answering fails the test instead of stalling
        // it.
        client->set_read_timeout(10, 0);
    }
    // Returns a copy made under the lock, since server threads may be adding lines meanwhile.
    std::vector<std::string> log() {
        std::lock_guard lock(m_logMutex);
        return m_log;
    }

private:
    // Declared before the server: it logs from its threads until it has stopped.
    std::mutex m_logMutex;
    std::vector<std::string> m_log;

protected:
    sampleplatform::SamplePlatform platform;
    std::unique_ptr<httplib::Client> client;
};

TEST_F(SamplePlatformTest, AnswerHasTheShapeTheClientReads) {
    start();
    const auto answer = client->Get(searchPath("连衣裙", 1));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    const nlohmann::json json = decoded(answer->body);
    ASSERT_TRUE(json.is_object());
    EXPECT_EQ(json["data"]["paginator"]["pages"], 5);
    const nlohmann::json& list = json["data"]["pageList"];
    ASSERT_TRUE(list.is_array());
    ASSERT_EQ(list.size(), 40u);
    // A set drops duplicates, so its size equals the list's only if no two items share an address.
    std::set<std::string> urls;
    // These features need not be in every item; each flag records whether at least one item of the
    // page showed it.
    bool below7 = false, above7 = false, fractional = false, stringNumber = false, literalPercent = false,
         decodedChinese = false;
    for (const nlohmann::json& item : list) {
        for (const char* member : {"title", "totalNum", "biz30day", "totalFee", "dayLeft", "zkPrice", "tkCommFee",
                                   "eventRate", "auctionUrl", "auctionId", "nick", "pictUrl"})
            EXPECT_TRUE(item.contains(member)) << member;
        const std::string title = item["title"];
        const std::string url = item["auctionUrl"];
        // Searching backwards from position 0 can match only at the start, so this is a test for
        // the prefix.
        EXPECT_EQ(url.rfind("http://item.example/", 0), 0u);
        urls.insert(url);
        const double days = asNumber(item["dayLeft"]);
        below7 |= days < 7;
        above7 |= days > 7;
        // The cast cuts off the fraction: 6.5 becomes 6 and differs, while 6.0 stays equal.
        fractional |= days != static_cast<long long>(days);
        stringNumber |= item["totalNum"].is_string() || item["zkPrice"].is_string();
        // The title has been decoded already, so a percent sign found here is part of the text
        // itself.
        literalPercent |= title.find('%') != std::string::npos;
        decodedChinese |= title.find("<span class=H>连衣裙</span>") != std::string::npos;
    }
    EXPECT_EQ(urls.size(), list.size());
    EXPECT_TRUE(below7 && above7 && fractional && stringNumber && literalPercent && decodedChinese);
    // Some titles carry a percent-encoded part in the raw answer.
    EXPECT_THAT(answer->body, HasSubstr("\"title\":\"%E"));
}

TEST_F(SamplePlatformTest, PagingAndBoundsAreHonoured) {
    sampleplatform::Options options;
    options.pages = 3;
    start(options);
    // The expected count is that of the single page asked for. Past the last of the 3 pages, and
    // with a lowest price above the highest, the list is empty but the answer is still valid JSON.
    struct Case {
        const char* name;
        std::string path;
        std::size_t items;
    } cases[] = {
        {"last page", searchPath("男装", 3), 40},
        {"past the last page", searchPath("男装", 4), 0},
        {"page size capped", "/items/channel/qqhd.json?q=a&toPage=1&pageSize=100", 40},
        {"small page", "/items/channel/qqhd.json?q=a&toPage=1&pageSize=7", 7},
        {"bounds", searchPath("男装", 1, "&startTkRate=50&endTkRate=60&startBiz30day=100&startPrice=20&endPrice=30"),
         40},
        {"impossible price range", searchPath("男装", 1, "&startPrice=50&endPrice=10"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto answer = client->Get(c.path);
        ASSERT_TRUE(answer);
        const nlohmann::json json = decoded(answer->body);
        EXPECT_EQ(json["data"]["pageList"].size(), c.items);
    }
    const auto bounded =
        client->Get(searchPath("男装", 2, "&startTkRate=50&endTkRate=60&startBiz30day=100&startPrice=20&endPrice=30"));
    ASSERT_TRUE(bounded);
    const nlohmann::json boundedJson = decoded(bounded->body);
    ASSERT_EQ(boundedJson["data"]["pageList"].size(), 40u);
    // Both ends of a range belong to it: a rate of exactly 50 or 60 is allowed. The page is still
    // full, so the bounds shape the items instead of thinning them out.
    for (const nlohmann::json& item : boundedJson["data"]["pageList"]) {
        EXPECT_GE(asNumber(item["eventRate"]), 50);
        EXPECT_LE(asNumber(item["eventRate"]), 60);
        EXPECT_GE(asNumber(item["zkPrice"]), 20);
        EXPECT_LE(asNumber(item["zkPrice"]), 30);
        EXPECT_GE(asNumber(item["biz30day"]), 100);
    }
    // Written out by hand because searchPath always asks for both user types, which would not show
    // that the filter works.
    const auto mallOnly = client->Get("/items/channel/qqhd.json?q=x&toPage=1&userType=1");
    ASSERT_TRUE(mallOnly);
    const nlohmann::json mallJson = decoded(mallOnly->body);
    ASSERT_EQ(mallJson["data"]["pageList"].size(), 40u);
    for (const nlohmann::json& item : mallJson["data"]["pageList"])
        EXPECT_EQ(item["userType"], 1);
}

TEST_F(SamplePlatformTest, AnswersAreDeterministicAndRepeatTitles) {
    start();
    const auto first = client->Get(searchPath("男装", 1));
    const auto again = client->Get(searchPath("男装", 1));
    const auto second = client->Get(searchPath("男装", 2));
    const auto other = client->Get(searchPath("连衣裙", 1));
    ASSERT_TRUE(first && again && second && other);
    // Compares the raw bytes, so order, number formats and encoding must repeat too, not just the
    // parsed values.
    EXPECT_EQ(first->body, again->body);
    // Repeats within one page vanish in the set, so the overlap checks below speak only of titles
    // shared between two answers.
    auto titles = [](const std::string& body) {
        std::set<std::string> set;
        const nlohmann::json json = decoded(body);
        for (const nlohmann::json& item : json["data"]["pageList"])
            set.insert(item["title"].get<std::string>());
        return set;
    };
    auto overlaps = [](const std::set<std::string>& a, const std::set<std::string>& b) {
        for (const std::string& title : a) {
            if (b.count(title) != 0)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(overlaps(titles(first->body), titles(second->body)));
    EXPECT_TRUE(overlaps(titles(first->body), titles(other->body)));
    EXPECT_NE(first->body, other->body);
}

TEST_F(SamplePlatformTest, FirstAnswerSetsACookieAndEveryFifthChangesIt) {
    start();
    std::vector<std::string> cookies;
    // The numbering matches the server's count of requests: the first answer is cookies[0] and the
    // fifth is cookies[4].
    for (int i = 1; i <= 5; ++i) {
        const auto answer = client->Get(searchPath("a", 1));
        ASSERT_TRUE(answer);
        std::string joined;
        // An answer may carry several Set-Cookie headers, so all are joined. An empty string then
        // means that the answer set none.
        for (std::size_t n = 0; n < answer->get_header_value_count("Set-Cookie"); ++n)
            joined += answer->get_header_value("Set-Cookie", n) + "\n";
        cookies.push_back(joined);
    }
    EXPECT_THAT(cookies[0], HasSubstr("sp_sid="));
    EXPECT_THAT(cookies[0], testing::ContainsRegex("[Pp]ath=/"));
    EXPECT_EQ(cookies[1], "");
    EXPECT_THAT(cookies[4], HasSubstr("sp_sid="));
    // The requests are identical and send no cookie of their own, so the new value comes from the
    // count of requests.
    EXPECT_NE(cookies[4], cookies[0]);
    EXPECT_EQ(platform.requests().size(), 5u);
}

TEST_F(SamplePlatformTest, FilterKeywordListIsGbk) {
    start();
    const auto answer = client->Get("/keywords/guolv.txt");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_THAT(answer->get_header_value("Content-Type"), HasSubstr("text/plain"));
    // Compared as GBK bytes, without decoding: a list sent as UTF-8 would fail here even with the
    // same words.
    EXPECT_EQ(answer->body, text::utf8ToGbk(sampleplatform::filterKeywordsUtf8()));
    EXPECT_EQ(text::split(answer->body, "|").size(), 10u);
    EXPECT_EQ(text::find(answer->body, text::gbk("清仓")) != 0, true);
}

TEST_F(SamplePlatformTest, RequestsAreLogged) {
    start();
    ASSERT_TRUE(client->Get("/keywords/guolv.txt"));
    ASSERT_TRUE(client->Get("/missing?x=1"));
    // After the stop no server thread is left to write, so the log is complete when it is read.
    platform.stop();
    // Each line is written when its answer has gone out, so two quick requests may log in either order.
    EXPECT_THAT(log(), testing::UnorderedElementsAre("GET /keywords/guolv.txt 200", "GET /missing?x=1 404"));
}

TEST_F(SamplePlatformTest, FaultModes) {
    // The status and the content type alone don't reveal each fault: the truncated answer has 200
    // and application/json like the good one, and only parsing tells them apart.
    struct Case {
        sampleplatform::Fault fault;
        int status;
        bool jsonParses;
        std::string contentType;
    } cases[] = {
        {sampleplatform::Fault::Html, 200, false, "text/html"},
        {sampleplatform::Fault::Truncated, 200, false, "application/json"},
        {sampleplatform::Fault::Status500, 500, false, "text/plain"},
        {sampleplatform::Fault::None, 200, true, "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        // Each case needs different options, so it gets a server and client of its own; those of
        // the fixture stay unused.
        sampleplatform::SamplePlatform server;
        sampleplatform::Options options;
        options.port = 0;
        options.fault = c.fault;
        const int port = server.start(options);
        ASSERT_GT(port, 0);
        httplib::Client faulty("127.0.0.1", port);
        const auto answer = faulty.Get(searchPath("a", 1));
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, c.status);
        EXPECT_THAT(answer->get_header_value("Content-Type"), HasSubstr(c.contentType));
        EXPECT_EQ(!decoded(answer->body).is_discarded(), c.jsonParses);
    }
}

TEST_F(SamplePlatformTest, HangingAnswerNeverComesAndStopReleasesIt) {
    sampleplatform::Options options;
    options.fault = sampleplatform::Fault::Hang;
    start(options);
    // Shortens the fixture's 10 seconds, since this test has to sit out the whole timeout.
    client->set_read_timeout(1, 0);
    const auto answer = client->Get(searchPath("a", 1));
    EXPECT_FALSE(answer);
    platform.stop(); // returns although the handler still waits
    // The request counts as received although it was never answered.
    EXPECT_EQ(platform.requests().size(), 1u);
}

TEST(SampleCatalog, FaultNames) {
    sampleplatform::Fault fault = sampleplatform::Fault::None;
    EXPECT_TRUE(sampleplatform::parseFault("hang", fault));
    EXPECT_EQ(fault, sampleplatform::Fault::Hang);
    EXPECT_TRUE(sampleplatform::parseFault("status500", fault));
    EXPECT_EQ(fault, sampleplatform::Fault::Status500);
    EXPECT_TRUE(sampleplatform::parseFault("pages-fraction", fault));
    EXPECT_EQ(fault, sampleplatform::Fault::PagesFraction);
    // An unknown name must leave the output as it was, so fault still holds the value of the call
    // before.
    EXPECT_FALSE(sampleplatform::parseFault("sluggish", fault));
    EXPECT_EQ(fault, sampleplatform::Fault::PagesFraction);
    // Every listed name parses.
    std::string names = sampleplatform::faultNames() + "|";
    // The bar appended above ends the last name as well. With "a|b|" the passes take "a", then
    // "b", and the empty rest has no bar and ends the loop.
    for (std::size_t bar = names.find('|'); bar != std::string::npos; bar = names.find('|')) {
        EXPECT_TRUE(sampleplatform::parseFault(names.substr(0, bar), fault)) << names.substr(0, bar);
        names.erase(0, bar + 1);
    }
}

// Each fault set for one keyword changes that keyword's answers only.
TEST_F(SamplePlatformTest, KeywordFaultsApplyToTheirKeywordOnly) {
    using sampleplatform::Fault;
    // The check gets the finished search path and makes its own request, because several faults
    // show only in how the body arrives.
    struct Case {
        const char* keyword;
        Fault fault;
        std::function<void(const std::string& path)> check;
    };
    // Returns the JSON value itself, not an int, so the cases can compare a number beyond 32 bits,
    // a negative one, 2.5 and the string "2", which is not equal to the number 2.
    auto pages = [](const std::string& body) { return decoded(body)["data"]["paginator"]["pages"]; };
    // These lambdas are built before start() creates the client; that works because they reach it
    // through this when they are called.
    std::vector<Case> cases = {
        {"重置", Fault::Reset,
         [this](const std::string& path) {
             std::string received;
             // The receiver collects the pieces as they come, so the part that arrived before the
             // break can be checked although the call itself reports failure.
             const auto answer = client->Get(path, [&](const char* data, std::size_t size) {
                 received.append(data, size);
                 return true;
             });
             EXPECT_FALSE(answer); // the connection went before the announced length
             EXPECT_FALSE(received.empty());
         }},
        {"慢", Fault::Slow,
         [this](const std::string& path) {
             std::vector<std::size_t> chunks;
             client->Get(path, [&](const char*, std::size_t size) {
                 chunks.push_back(size);
                 // Returning false cancels the transfer after the second piece, so the test need
                 // not wait for the whole slow answer. Both pieces must be a single byte.
                 return chunks.size() < 2;
             });
             EXPECT_THAT(chunks, testing::ElementsAre(1u, 1u));
         }},
        {"环", Fault::RedirectLoop,
         [this](const std::string& path) {
             // httplib follows redirects only when told to, so the 302 itself arrives here instead
             // of an endless chain.
             const auto answer = client->Get(path);
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->status, 302);
             // The client hands header values over percent-decoded.
             EXPECT_EQ(answer->get_header_value("Location"), web::percentDecode(path));
         }},
        {"巨", Fault::Huge,
         [this](const std::string& path) {
             std::string length;
             std::string head;
             // The first callback sees the headers before any body, and the second breaks off at
             // 100000 bytes. The announced length is thus checked without downloading that much.
             client->Get(
                 path,
                 [&](const httplib::Response& response) {
                     length = response.get_header_value("Content-Length");
                     return true;
                 },
                 [&](const char* data, std::size_t size) {
                     head.append(data, size);
                     return head.size() < 100000;
                 });
             EXPECT_EQ(length, std::to_string(sampleplatform::kHugeAnswerBytes));
             EXPECT_THAT(head, testing::StartsWith("{\"data\":"));
         }},
        {"乱码", Fault::BadUtf8,
         [this](const std::string& path) {
             const auto answer = client->Get(path);
             ASSERT_TRUE(answer);
             // The byte 0xFF never occurs in valid UTF-8. It must be there in the raw body, and
             // the conversion below must turn it into the replacement character U+FFFD.
             EXPECT_NE(answer->body.find("\"title\":\"\xFF"), std::string::npos);
             EXPECT_EQ(text::utf8ToUtf16(answer->body).find(u'\xFFFD') != std::u16string::npos, true);
         }},
        {"深", Fault::Deep,
         [this](const std::string& path) {
             const auto answer = client->Get(path);
             ASSERT_TRUE(answer);
             // Searched for as text and not parsed: 100000 opening brackets in a row, with the
             // first closing one right after the innermost.
             EXPECT_NE(answer->body.find(std::string(100000, '[') + "]"), std::string::npos);
         }},
        {"非对象", Fault::NonObjects,
         [this](const std::string& path) {
             const auto answer = client->Get(path);
             ASSERT_TRUE(answer);
             const nlohmann::json list = decoded(answer->body)["data"]["pageList"];
             ASSERT_TRUE(list.is_array());
             // Guards the loop below, which would pass without checking anything on an empty list.
             EXPECT_GT(list.size(), 3u);
             for (const auto& element : list)
                 EXPECT_FALSE(element.is_object());
         }},
        {"大页", Fault::PagesHuge,
         [&](const std::string& path) { EXPECT_EQ(pages(client->Get(path)->body), 99999999999LL); }},
        {"负页", Fault::PagesNegative, [&](const std::string& path) { EXPECT_EQ(pages(client->Get(path)->body), -3); }},
        {"半页", Fault::PagesFraction,
         [&](const std::string& path) { EXPECT_EQ(pages(client->Get(path)->body), 2.5); }},
        {"字页", Fault::PagesString, [&](const std::string& path) { EXPECT_EQ(pages(client->Get(path)->body), "2"); }},
        {"空", Fault::Status204,
         [this](const std::string& path) {
             const auto answer = client->Get(path);
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->status, 204);
             EXPECT_EQ(answer->body, "");
         }},
        {"零", Fault::OnlyNul,
         [this](const std::string& path) {
             const auto answer = client->Get(path);
             ASSERT_TRUE(answer);
             EXPECT_EQ(answer->status, 200);
             // The counted form is needed: a literal "\0" would convert to an empty string and
             // match an empty body instead.
             EXPECT_EQ(answer->body, std::string(1, '\0'));
         }},
    };
    sampleplatform::Options options;
    // Differs from the default of 5 and from the page counts the faults send, so the check on the
    // good keyword shows that this setting is in force.
    options.pages = 3;
    // One server holds all the faults together, so a fault that leaked to another keyword would
    // show. The keys are UTF-8, while the requests carry the keyword in GBK.
    for (const Case& c : cases)
        options.keywordFaults[c.keyword] = c.fault;
    start(options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyword);
        // A failed ASSERT inside a check leaves only that lambda, so the good keyword is still
        // asked afterwards.
        c.check(searchPath(c.keyword, 1));
        // A good keyword asked right after gets its usual answer.
        const auto good = client->Get(searchPath("男装", 1));
        // Also holds after checks that cancelled a transfer halfway: the same client must be able
        // to go on with a fresh request.
        ASSERT_TRUE(good);
        EXPECT_EQ(good->status, 200);
        EXPECT_EQ(decoded(good->body)["data"]["pageList"].size(), 40u);
        EXPECT_EQ(pages(good->body), 3);
    }
    // The keyword list is no search answer: the search-only kinds leave it alone.
    EXPECT_EQ(client->Get("/keywords/guolv.txt")->body, text::utf8ToGbk(sampleplatform::filterKeywordsUtf8()));
}

} // namespace
