/*
 * Feeds raw header text to web::scanResponseHeaders and checks the two strings it updates: the
 * redirect address, which is replaced, and the returned cookies, which are appended to.
 */
#include "web/ResponseHeaders.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct ScanCase {
    const char* headers;
    const char* redirectAddress;
    const char* returnedCookies;
};

TEST(ResponseHeadersTest, TakesTheLastLocationAndEveryCookieUpToItsFirstSemicolon) {
    // A cookie line without a semicolon still adds its separator: "noend" in the third case leaves
    // just "; ".
    const ScanCase cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html", "before", ""},
        {"HTTP/1.1 302 Found\r\nLocation:  http://a/1 \r\nLocation: http://a/2", "http://a/2", ""},
        {"Set-Cookie: sid=9; Path=/\r\nSet-Cookie:  b = 2 ;x\r\nSet-Cookie: noend", "before", "sid=9; b = 2; ; "},
        // The name is matched exactly as sent, anywhere in the line; the cookie starts after
        // the first "Set-Cookie:" of the line.
        {"set-cookie: lower=1\r\nX-Set-Cookie: Set-Cookie: c=3;", "before", "Set-Cookie: c=3; "},
        {"Location:\r\n\r\n", "", ""},
        {"", "before", ""},
    };
    for (const ScanCase& c : cases) {
        // The marker tells an absent Location, which leaves it standing, from an empty one, which
        // clears it.
        std::string redirectAddress = "before";
        std::string returnedCookies;
        web::scanResponseHeaders(c.headers, redirectAddress, returnedCookies);
        EXPECT_EQ(redirectAddress, c.redirectAddress) << c.headers;
        EXPECT_EQ(returnedCookies, c.returnedCookies) << c.headers;
    }
}

// The earlier cookie must stay in front, with the new one added in the same "name=value; " form.
TEST(ResponseHeadersTest, AppendsToCookiesAlreadyReturned) {
    std::string redirectAddress;
    std::string returnedCookies = "a=1; ";
    web::scanResponseHeaders("Set-Cookie: b=2; HttpOnly", redirectAddress, returnedCookies);
    EXPECT_EQ(returnedCookies, "a=1; b=2; ");
    EXPECT_EQ(redirectAddress, "");
}

} // namespace
