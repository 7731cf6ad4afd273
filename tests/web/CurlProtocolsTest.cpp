// A libcurl that cannot hold a transfer to http and https makes no transfer. libcurl before
// 7.85 answers CURLE_UNKNOWN_OPTION to both protocol options; no such libcurl runs here, so
// this program's own curl_easy_setopt passes every option on to the real one and gives that
// answer for the option a test names.
#include <dlfcn.h>

#include <atomic>
#include <cstdarg>
#include <string>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include "RawListener.h"
#include "web/HttpRequest.h"
#include "web/Transfer.h"

namespace {

std::atomic<int> g_refusedOption{0};

} // namespace

extern "C" CURLcode curl_easy_setopt(CURL* easy, CURLoption option, ...) {
    using RealSetopt = CURLcode (*)(CURL*, CURLoption, ...);
    static const auto real = reinterpret_cast<RealSetopt>(dlsym(RTLD_NEXT, "curl_easy_setopt"));
    if (option == g_refusedOption.load())
        return CURLE_UNKNOWN_OPTION;
    // One argument, of the type the option's number range names.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(easy, option, va_arg(arguments, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        result = real(easy, option, va_arg(arguments, curl_off_t));
    } else {
        result = real(easy, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

namespace {

using webtest::RawListener;

TEST(CurlProtocols, ATransferThatCannotBeHeldToHttpAndHttpsIsNotMade) {
    web::initialiseHttp();
    web::HttpRequest request;
    for (const CURLoption option : {CURLOPT_PROTOCOLS_STR, CURLOPT_REDIR_PROTOCOLS_STR}) {
        SCOPED_TRACE(option == CURLOPT_PROTOCOLS_STR ? "CURLOPT_PROTOCOLS_STR" : "CURLOPT_REDIR_PROTOCOLS_STR");
        RawListener server([](const std::string&) { return RawListener::response("200 OK", {}, "through"); });
        g_refusedOption = option;
        const std::string body = request.get(server.baseUrl() + "/p");
        const web::TransferOutcome outcome = web::lastTransferOutcome();
        g_refusedOption = 0;
        EXPECT_EQ(body, "");
        EXPECT_EQ(outcome.kind, web::TransferOutcome::Kind::Failed);
        EXPECT_EQ(server.connectionsAccepted(), 0);
    }
    // With both options taken, the same request goes.
    RawListener server([](const std::string&) { return RawListener::response("200 OK", {}, "through"); });
    EXPECT_EQ(request.get(server.baseUrl() + "/p"), "through");
}

} // namespace
