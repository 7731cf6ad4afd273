/*
 * Runs web::plainGet against loopback listeners that send fixed bytes and checks the ok flag and
 * body of the results. A table covers status codes, empty bodies and an answer cut short; further
 * tests cover a refused connection, a proxy named in the environment and the abort flag. Tests
 * that close or abort in mid-request first wait on the listener's counts, and helper threads are
 * joined before results are compared.
 */
#include "web/PlainGet.h"

#include <atomic>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "web/Transfer.h"
#include "support/Environment.h"

namespace {

using webtest::RawListener;

// The name is more than a label: "truncated body" also selects the branch that closes the listener
// early, so both spellings must match.
struct PlainGetCase {
    const char* name;
    std::string answer; // the whole response
    bool ok;
    std::string body;
};

TEST(PlainGet, StatusDecidesSuccessAndTheBodyComesBackWhole) {
    web::initialiseHttp();
    // A literal would end at the NUL, so it is added separately: 5 + 1 + 1 = 7 bytes, and a body
    // cut at the NUL fails the comparison.
    const std::string list = "a|b\r\n" + std::string(1, '\0') + "c";
    const PlainGetCase cases[] = {
        {"200 with body", RawListener::response("200 OK", {"Content-Type: text/plain"}, list), true, list},
        {"200 with empty body", RawListener::response("200 OK", {}, ""), true, ""},
        {"204", "HTTP/1.1 204 No Content\r\n\r\n", true, ""},
        {"404 error page", RawListener::response("404 Not Found", {}, "<html>missing</html>"), false, ""},
        {"500", RawListener::response("500 Internal Server Error", {}, "oops"), false, ""},
        {"truncated body", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nabc", false, ""},
    };
    for (const PlainGetCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = c.answer;
        auto server = std::make_unique<RawListener>([answer](const std::string&) { return answer; });
        if (std::string(c.name) == "truncated body") {
            // The listener keeps connections open; closing it after the answer ends the body early.
            std::thread closer([&] {
                // Ten body bytes are announced and three sent; waiting for the whole answer makes
                // the close fall inside the body, not the head.
                server->waitForBytesSent(answer.size());
                server.reset();
            });
            const web::PlainGetResult result =
                web::plainGet("http://127.0.0.1:" + std::to_string(server->port()) + "/k");
            closer.join();
            EXPECT_EQ(result.ok, c.ok);
            EXPECT_EQ(result.body, c.body);
            continue;
        }
        const web::PlainGetResult result = web::plainGet(server->baseUrl() + "/keywords/guolv.txt");
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.body, c.body);
        ASSERT_EQ(server->heads().size(), 1u);
        EXPECT_EQ(webtest::headLines(server->heads()[0])[0], "GET /keywords/guolv.txt HTTP/1.1");
    }
}

TEST(PlainGet, NoConnectionFails) {
    const web::PlainGetResult result = web::plainGet("http://127.0.0.1:" + std::to_string(webtest::unusedPort()) + "/");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.body, "");
}

TEST(PlainGet, GoesDirectEvenWithAnEnvironmentProxy) {
    RawListener proxy([](const std::string&) { return RawListener::response("200 OK", {}, "proxy"); });
    RawListener server([](const std::string&) { return RawListener::response("200 OK", {}, "direct"); });
    // The proxy is live and would answer "proxy", so a request led through it shows in the body
    // and in heads().
    testsupport::setEnvironmentVariable("http_proxy", proxy.baseUrl());
    const web::PlainGetResult result = web::plainGet(server.baseUrl() + "/");
    testsupport::unsetEnvironmentVariable("http_proxy");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body, "direct");
    EXPECT_TRUE(proxy.heads().empty());
}

TEST(PlainGet, AbortFlagEndsAHangingRequest) {
    RawListener silent([](const std::string&) { return std::string(); });
    std::atomic<bool> abort{false};
    std::thread aborter([&] {
        // The flag goes up once the request has arrived, so it has to end a transfer already
        // waiting for its answer.
        silent.waitForHeads(1);
        abort = true;
    });
    web::PlainGetResult result;
    {
        web::ScopedAbortFlag guard(&abort);
        result = web::plainGet(silent.baseUrl() + "/hang");
    }
    aborter.join();
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.body, "");
}

TEST(PlainGet, AbortFlagsBelongToTheirThread) {
    RawListener server([](const std::string&) { return RawListener::response("200 OK", {}, "fine"); });
    std::atomic<bool> abort{true};
    web::ScopedAbortFlag guard(&abort);
    web::PlainGetResult other;
    // The flag is already up, but its guard was made on the test thread: this worker's request
    // must succeed while the same call below fails.
    std::thread worker([&] { other = web::plainGet(server.baseUrl() + "/"); });
    worker.join();
    EXPECT_TRUE(other.ok);
    EXPECT_EQ(other.body, "fine");
    EXPECT_FALSE(web::plainGet(server.baseUrl() + "/").ok);
}

} // namespace
