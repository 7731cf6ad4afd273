// The two bounds every request is held to: the size of an answer and the time of the whole
// request, for the search requests (the request object) and the filter keyword fetch (plain GET).
#include "web/Transfer.h"

#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "support/ScopedTransferLimits.h"
#include "SamplePlatform.h"
#include "web/HttpRequest.h"
#include "web/PlainGet.h"

namespace {

using testsupport::ScopedTransferLimits;
using webtest::RawListener;

struct Outcome {
    bool ok;
    std::string body;
};

// The two ways into the web, each as its caller uses it.
struct Client {
    const char* name;
    std::function<Outcome(const std::string& url)> fetch;
};

const Client kClients[] = {
    {"search request",
     [](const std::string& url) {
         web::HttpRequest request;
         std::string cookies;
         std::string headers;
         std::string body = request.get(url, &cookies, nullptr, nullptr, nullptr, false, {}, 15, {}, {}, 1, &headers);
         // The request object tells success only by a body or header lines.
         return Outcome{!body.empty() || !headers.empty(), body};
     }},
    {"plain GET",
     [](const std::string& url) {
         web::PlainGetResult result = web::plainGet(url);
         return Outcome{result.ok, result.body};
     }},
};

std::string chunked(const std::string& body) {
    char size[32];
    std::snprintf(size, sizeof size, "%zx", body.size());
    return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(size) + "\r\n" + body +
           "\r\n0\r\n\r\n";
}

TEST(TransferLimits, DefaultsAreTheDocumentedFigures) {
    const web::TransferLimits limits = web::transferLimits();
    EXPECT_EQ(limits.maxAnswerBytes, 4u * 1024 * 1024);
    EXPECT_EQ(limits.maxRequestMs, 60000);
}

TEST(TransferLimits, BodyUpToTheLimitArrivesAndOneByteMoreFails) {
    constexpr std::size_t kLimit = 64 * 1024;
    ScopedTransferLimits lower({kLimit, 60000});
    struct Case {
        const char* name;
        std::size_t size;
        bool announced; // Content-Length, or chunked without a length
        bool ok;
    } cases[] = {
        {"one below", kLimit - 1, true, true},
        {"at the limit", kLimit, true, true},
        {"one above", kLimit + 1, true, false},
        {"at the limit, chunked", kLimit, false, true},
        {"one above, chunked", kLimit + 1, false, false},
        {"far above, chunked", 40 * kLimit, false, false},
    };
    for (const Client& client : kClients) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(client.name) + ", " + c.name);
            const std::string body(c.size, 'x');
            const std::string answer = c.announced ? RawListener::response("200 OK", {}, body) : chunked(body);
            RawListener server([answer](const std::string&) { return answer; });
            const Outcome outcome = client.fetch(server.baseUrl() + "/keywords/guolv.txt");
            EXPECT_EQ(outcome.ok, c.ok);
            EXPECT_EQ(outcome.body, c.ok ? body : std::string());
        }
    }
}

TEST(TransferLimits, HeaderFloodFails) {
    ScopedTransferLimits lower({16 * 1024, 60000});
    for (const Client& client : kClients) {
        SCOPED_TRACE(client.name);
        for (const int lines : {10, 100}) {
            std::vector<std::string> headerLines(static_cast<std::size_t>(lines), "X-Filler: " + std::string(200, 'h'));
            const std::string answer = RawListener::response("200 OK", headerLines, "body");
            RawListener server([answer](const std::string&) { return answer; });
            const Outcome outcome = client.fetch(server.baseUrl() + "/");
            EXPECT_EQ(outcome.ok, lines == 10) << lines;
        }
    }
}

// A 200 MB answer is dropped soon after the limit: the server gets to write the limit and what
// the loopback socket buffers hold (a few MB), not more, before the connection is gone.
TEST(TransferLimits, HugeAnswerIsStoppedNearTheLimit) {
    for (const Client& client : kClients) {
        SCOPED_TRACE(client.name);
        sampleplatform::SamplePlatform platform;
        sampleplatform::Options options;
        options.port = 0;
        options.fault = sampleplatform::Fault::Huge;
        ASSERT_GT(platform.start(options), 0);
        const Outcome outcome =
            client.fetch("http://127.0.0.1:" + std::to_string(platform.port()) + "/keywords/guolv.txt");
        platform.stop();
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.body, "");
        EXPECT_GT(platform.streamedBytes(), web::transferLimits().maxAnswerBytes);
        EXPECT_LT(platform.streamedBytes(), web::transferLimits().maxAnswerBytes + 16u * 1024 * 1024);
    }
}

// One byte a second never lets the silence budget run out; the bound on the whole request does.
TEST(TransferLimits, TricklingAnswerEndsAtTheRequestBound) {
    ScopedTransferLimits lower({web::TransferLimits::kDefaultMaxAnswerBytes, 2500});
    for (const Client& client : kClients) {
        SCOPED_TRACE(client.name);
        sampleplatform::SamplePlatform platform;
        sampleplatform::Options options;
        options.port = 0;
        options.fault = sampleplatform::Fault::Slow;
        ASSERT_GT(platform.start(options), 0);
        const Outcome outcome =
            client.fetch("http://127.0.0.1:" + std::to_string(platform.port()) + "/keywords/guolv.txt");
        EXPECT_FALSE(outcome.ok);
        EXPECT_EQ(outcome.body, "");
        EXPECT_GE(platform.streamedBytes(), 1u);
        platform.stop();
    }
}

// A request given no time-out at all is not bounded in time either; one with time-outs is.
TEST(TransferLimits, RequestBoundFollowsTheTimeoutArgument) {
    ScopedTransferLimits lower({web::TransferLimits::kDefaultMaxAnswerBytes, 300});
    sampleplatform::SamplePlatform platform;
    sampleplatform::Options options;
    options.port = 0;
    options.delayMs = 1200;
    ASSERT_GT(platform.start(options), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(platform.port()) + "/keywords/guolv.txt";
    web::HttpRequest request;
    EXPECT_FALSE(request.get(url).empty()); // time-out 0: none
    EXPECT_EQ(request.get(url, nullptr, nullptr, nullptr, nullptr, false, {}, 15), "");
    EXPECT_EQ(request.get(url, nullptr, nullptr, nullptr, nullptr, false, {}, -1), "");
}

} // namespace
