// An answer that trickles in, a byte at a time, on either backend: the bound on the whole
// request ends it, and so does the thread's abort flag (a window's close), both while the body
// is still coming, never only once the server has sent it all.
#include "web/Transfer.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "support/ScopedTransferLimits.h"
#include "web/HttpRequest.h"
#include "web/PlainGet.h"

namespace {

using testsupport::ScopedTransferLimits;
using webtest::RawListener;

// The two ways into the web, each as its caller uses it; true when a body came.
struct Client {
    const char* name;
    std::function<bool(const std::string& url)> fetch;
};

const Client kClients[] = {
    {"search request",
     [](const std::string& url) {
         web::HttpRequest request;
         // Fifteen seconds between bytes, as every search request: a byte every 250 ms never
         // runs that out.
         return !request.get(url, nullptr, nullptr, nullptr, nullptr, false, {}, web::kFifteenSecondTimeout).empty();
     }},
    {"plain GET", [](const std::string& url) { return web::plainGet(url).ok; }},
};

// 88 bytes of body at four a second: some 22 s if nothing ends the request first.
const std::string kAnswer = RawListener::response("200 OK", {"Content-Type: text/plain"}, std::string(88, 'x'));
constexpr std::chrono::milliseconds kPause{250};

TEST(TricklingAnswer, TheRequestBoundEndsItWhileTheBodyIsStillComing) {
    web::initialiseHttp();
    ScopedTransferLimits lower({web::TransferLimits::kDefaultMaxAnswerBytes, 1500});
    for (const Client& client : kClients) {
        SCOPED_TRACE(client.name);
        RawListener slow([](const std::string&) { return RawListener::trickled(kAnswer, kPause); });
        EXPECT_FALSE(client.fetch(slow.baseUrl() + "/keywords/guolv.txt"));
        EXPECT_EQ(web::lastTransferOutcome().kind, web::TransferOutcome::Kind::TimedOut);
        EXPECT_GT(slow.bytesSent(), kAnswer.size() - 88) << "some of the body came";
        EXPECT_LT(slow.bytesSent(), kAnswer.size()) << "the request ended before the server had sent it all";
    }
}

TEST(TricklingAnswer, TheAbortFlagEndsItWhileTheBodyIsStillComing) {
    web::initialiseHttp();
    for (const Client& client : kClients) {
        SCOPED_TRACE(client.name);
        RawListener slow([](const std::string&) { return RawListener::trickled(kAnswer, kPause); });
        std::atomic<bool> abort{false};
        std::thread aborter([&] {
            // A few bytes into the body, as a close comes in the middle of a page.
            slow.waitForBytesSent(kAnswer.size() - 88 + 3);
            abort = true;
        });
        bool ok = true;
        {
            web::ScopedAbortFlag guard(&abort);
            ok = client.fetch(slow.baseUrl() + "/keywords/guolv.txt");
        }
        const std::size_t sentWhenItEnded = slow.bytesSent();
        aborter.join();
        EXPECT_FALSE(ok);
        EXPECT_EQ(web::lastTransferOutcome().kind, web::TransferOutcome::Kind::Aborted);
        EXPECT_LT(sentWhenItEnded, kAnswer.size()) << "the request ended before the server had sent it all";
    }
}

} // namespace
