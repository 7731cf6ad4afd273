// The web layer sends nothing to or through an address the settings and the command line would
// refuse: the shared table of addresses through a real transfer, with a loopback listener as
// the proxy (for the platform's addresses) or in the proxy's place (for the proxy's).
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "RawListener.h"
#include "support/AddressCases.h"
#include "text/GbkText.h"
#include "web/PlainGet.h"
#include "web/Transfer.h"

namespace {

using testsupport::AddressCase;
using testsupport::AddressFor;
using testsupport::AddressVerdict;
using webtest::RawListener;

// Whether the backend of this build goes to the address: every accepted one, but WinHTTP
// speaks to HTTP proxies only.
bool backendGoesTo(const AddressCase& c) {
    if (c.verdict != AddressVerdict::Accepted)
        return false;
#ifdef _WIN32
    if (c.use == AddressFor::Proxy && !text::startsWithIgnoringCase(c.text, "http://"))
        return false;
#endif
    return true;
}

// A plain GET of `url` through `proxy`, ended once `listener` has a connection: what follows (a
// TLS or SOCKS greeting it cannot answer) is not this test's business.
web::TransferOutcome getUntilConnected(const RawListener& listener, const std::string& url, const std::string& proxy) {
    std::atomic<bool> abort{false};
    std::atomic<bool> done{false};
    std::thread watcher([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done && listener.connectionsAccepted() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        abort = true;
    });
    web::TransferOutcome outcome;
    {
        web::ScopedAbortFlag abortFlag(&abort);
        web::plainGet(url, {proxy, "", ""});
        outcome = web::lastTransferOutcome();
    }
    done = true;
    watcher.join();
    return outcome;
}

TEST(AddressCheck, ATransferGoesOnlyWhereTheSharedTableAcceptsAnAddress) {
    web::initialiseHttp();
    for (const AddressCase& c : testsupport::kAddressCases) {
        RawListener listener([](const std::string&) { return RawListener::response("200 OK", {}, "through"); });
        const bool platform = c.use == AddressFor::Platform;
        const std::string url = platform ? testsupport::addressText(c) : "http://item.test/x";
        const std::string proxy = platform ? listener.baseUrl() : testsupport::addressText(c, listener.port());
        SCOPED_TRACE(url + " through " + proxy);
        const web::TransferOutcome outcome = getUntilConnected(listener, url, proxy);
        if (backendGoesTo(c)) {
            EXPECT_GE(listener.connectionsAccepted(), 1);
        } else {
            EXPECT_EQ(listener.connectionsAccepted(), 0);
            EXPECT_EQ(outcome.kind, web::TransferOutcome::Kind::Failed);
        }
    }
}

} // namespace
