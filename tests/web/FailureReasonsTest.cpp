// Why a request failed, as the transfer reports it: the HTTP library's own text for a failure
// before an answer (each cause in words of its own), the status code and reason phrase of an
// answer. Built for Linux (libcurl) and Windows (WinHTTP, run under Wine).
#include "web/Transfer.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "support/ScopedTransferLimits.h"
#include "web/HttpRequest.h"

namespace {

using Kind = web::TransferOutcome::Kind;
using testsupport::ScopedTransferLimits;
using webtest::RawListener;

// A search request as the collector makes it (fifteen seconds to connect and between chunks).
web::TransferOutcome searchRequest(const std::string& url) {
    web::HttpRequest request;
    std::string cookies;
    request.get(url, &cookies, nullptr, nullptr, nullptr, false, {}, 15);
    return web::lastTransferOutcome();
}

TEST(FailureReasons, AnAnswerOutsideTwoHundredKeepsItsStatusAndReasonPhrase) {
    struct Case {
        const char* status;
        long code;
        const char* phrase;
    };
    const Case cases[] = {
        {"404 Not Found", 404, "Not Found"},
        {"500 Internal Server Error", 500, "Internal Server Error"},
        {"503 Slow Down Please", 503, "Slow Down Please"},
        {"200 OK", 200, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        RawListener server([&c](const std::string&) { return RawListener::response(c.status, {}, "{}"); });
        const web::TransferOutcome outcome = searchRequest(server.baseUrl() + "/items");
        EXPECT_EQ(outcome.kind, Kind::Completed);
        EXPECT_EQ(outcome.status, c.code);
        EXPECT_EQ(outcome.statusText, c.phrase);
        EXPECT_EQ(outcome.reason, "");
    }
}

// Connection refused, a host that cannot be resolved and TLS spoken to a plain HTTP port all
// fail before an answer, and each says so in words of its own.
TEST(FailureReasons, RefusedUnknownHostAndTlsToAPlainPortReadDifferently) {
    RawListener plain([](const std::string&) { return RawListener::response("200 OK", {}, "{}"); });
    struct Case {
        const char* name;
        std::string url;
    };
    const Case cases[] = {
        {"refused", "http://127.0.0.1:" + std::to_string(webtest::unusedPort()) + "/items"},
        // The .invalid domain never resolves (RFC 6761); the resolver answers at once, offline too.
        {"unknown host", "http://nonexistent.invalid/items"},
        {"TLS to a plain port", "https://127.0.0.1:" + std::to_string(plain.port()) + "/items"},
    };
    std::set<std::string> reasons;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const web::TransferOutcome outcome = searchRequest(c.url);
        EXPECT_NE(outcome.kind, Kind::Completed);
        EXPECT_NE(outcome.kind, Kind::TimedOut);
        EXPECT_EQ(outcome.status, 0);
        EXPECT_FALSE(outcome.reason.empty());
        reasons.insert(outcome.reason);
    }
    EXPECT_EQ(reasons.size(), std::size(cases));
}

TEST(FailureReasons, GarbageInsteadOfAnAnswerIsAFailureWithTheLibrarysReason) {
    RawListener garbage([](const std::string&) { return std::string("\x01\x02 this is no HTTP at all\r\n\r\n"); });
    const web::TransferOutcome outcome = searchRequest(garbage.baseUrl() + "/items");
    EXPECT_NE(outcome.kind, Kind::Completed);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_FALSE(outcome.reason.empty());
}

// A server that never answers runs into the bound on the whole request, which the reason names.
TEST(FailureReasons, ASilentServerEndsAtTheRequestBoundWhichTheReasonNames) {
    ScopedTransferLimits lower({web::TransferLimits::kDefaultMaxAnswerBytes, 700});
    RawListener silent([](const std::string&) { return std::string(); });
    const web::TransferOutcome outcome = searchRequest(silent.baseUrl() + "/items");
    EXPECT_EQ(outcome.kind, Kind::TimedOut);
    EXPECT_EQ(outcome.reason, "not finished within 700 ms");
}

TEST(FailureReasons, AnAnswerPastTheBoundSaysWhichBound) {
    ScopedTransferLimits lower({1000, web::TransferLimits::kDefaultMaxRequestMs});
    RawListener large([](const std::string&) { return RawListener::response("200 OK", {}, std::string(5000, 'x')); });
    const web::TransferOutcome outcome = searchRequest(large.baseUrl() + "/items");
    EXPECT_EQ(outcome.kind, Kind::TooLarge);
    EXPECT_EQ(outcome.reason, "the answer passed the bound of 1000 bytes");
}

} // namespace
