#include "web/HttpRequest.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <regex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#ifdef _WIN32
#include <windows.h>

#include <bcrypt.h>
#else
#include <openssl/evp.h>
#endif

#include "RawListener.h"
#include "text/Codepage.h"
#include "web/Transfer.h"
#include "support/Environment.h"

namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::HasSubstr;
using testing::Not;
using webtest::headLines;
using webtest::RawListener;

// This and the next constant hold whole header lines, name included, because they are compared
// both with lines on the wire and with pieces of the written-back header block.
const std::string kUserAgent = "User-Agent: Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)";
const std::string kContentType = "Content-Type: application/x-www-form-urlencoded";

// The body comes first because most handlers set nothing else; extra header lines are passed
// second and go into the response head.
std::string ok(const std::string& body = "ok", const std::vector<std::string>& lines = {}) {
    return RawListener::response("200 OK", lines, body);
}

// The header lines of a recorded head after the request line and the Host line.
std::vector<std::string> headersAfterHost(const std::string& head) {
    std::vector<std::string> lines = headLines(head);
    // A failed EXPECT does not stop the function, so a head that is too short ends at lines.at(1),
    // which throws. The begin() + 2 below is therefore reached only with at least two lines.
    EXPECT_GE(lines.size(), 2u);
    EXPECT_THAT(lines.at(1), testing::StartsWith("Host: "));
    return {lines.begin() + 2, lines.end()};
}

// The path of a recorded request head: the request line's target.
std::string requestPath(const std::string& head) {
    const std::string line = headLines(head).at(0);
    // For "GET /moved HTTP/1.1" start is 4 and the next space is at 10, so six characters,
    // "/moved", are returned. A request sent through a proxy would give the full address here.
    const std::size_t start = line.find(' ') + 1;
    return line.substr(start, line.find(' ', start) - start);
}

// The value of the first header line named `name` in a request head; "<none>" without one.
std::string requestHeader(const std::string& head, const std::string& name) {
    for (const std::string& line : headLines(head)) {
        // rfind with position 0 tests the start of the line only, so the name cannot match inside
        // another header's name or value. The comparison is case-sensitive, and the 2 skips the
        // colon and the space.
        if (line.rfind(name + ": ", 0) == 0)
            return line.substr(name.size() + 2);
    }
    return "<none>";
}

// The suite set-up runs once before the first of these tests, while GoogleTest builds a new
// fixture for each test, so no test inherits a request object that another one used.
class HttpRequestTest : public testing::Test {
protected:
    static void SetUpTestSuite() { web::initialiseHttp(); }
    web::HttpRequest request;
};

TEST_F(HttpRequestTest, DefaultHeadersGoOutInOrderAndAreWrittenBack) {
    RawListener listener([](const std::string&) { return ok(); });
    const std::string url = listener.baseUrl() + "/items?q=1";
    // A pointer to empty cookie text must send no Cookie header; the exact list of header lines
    // below would fail on one.
    std::string cookies;
    std::string block;
    EXPECT_EQ(request.get(url, &cookies, nullptr, &block), "ok");

    const std::vector<std::string> expected = {"Accept: */*", "Referer: " + url, "Accept-Language: zh-cn", kUserAgent,
                                               kContentType};
    ASSERT_EQ(listener.heads().size(), 1u);
    EXPECT_EQ(headLines(listener.heads()[0])[0], "GET /items?q=1 HTTP/1.1");
    EXPECT_THAT(headersAfterHost(listener.heads()[0]), ElementsAreArray(expected));
    // The block written back has the same lines in the same order as the wire, joined by CRLF with
    // none at the end. The Host line is not part of it.
    EXPECT_EQ(block,
              "Accept: */*\r\nReferer: " + url + "\r\nAccept-Language: zh-cn\r\n" + kUserAgent + "\r\n" + kContentType);
}

TEST_F(HttpRequestTest, CookieHeaderComesFirstWhenTheCookieTextIsNotEmpty) {
    RawListener listener([](const std::string&) { return ok(); });
    std::string cookies = "a=1; b=2";
    request.get(listener.baseUrl() + "/", &cookies);
    ASSERT_EQ(listener.heads().size(), 1u);
    const std::vector<std::string> lines = headersAfterHost(listener.heads()[0]);
    // Six lines are the Cookie line plus the five defaults. The assertion stops the test here, so
    // the indexing below stays in range.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Cookie: a=1; b=2");
    EXPECT_EQ(lines[1], "Accept: */*");
}

TEST_F(HttpRequestTest, TheUserAgentSetGoesOutInTheDefaultsPlaceAndCopiesKeepIt) {
    RawListener listener([](const std::string&) { return ok(); });
    const std::string url = listener.baseUrl() + "/ua";
    web::HttpRequest own("Kestrava/1.0 (X11; test)");
    std::string cookies = "a=1";
    std::string block;
    own.get(url, &cookies, nullptr, &block);
    own.copy()->get(url);
    ASSERT_EQ(listener.heads().size(), 2u);
    const std::vector<std::string> expected = {"Cookie: a=1",
                                               "Accept: */*",
                                               "Referer: " + url,
                                               "Accept-Language: zh-cn",
                                               "User-Agent: Kestrava/1.0 (X11; test)",
                                               kContentType};
    EXPECT_THAT(headersAfterHost(listener.heads()[0]), ElementsAreArray(expected));
    EXPECT_EQ(requestHeader(listener.heads()[1], "User-Agent"), "Kestrava/1.0 (X11; test)");
    EXPECT_NE(block.find("\r\nUser-Agent: Kestrava/1.0 (X11; test)\r\n"), std::string::npos);
    // A User-Agent line of the caller's header block still wins.
    std::string callerBlock = "User-Agent: caller";
    own.get(url, nullptr, nullptr, &callerBlock);
    ASSERT_EQ(listener.heads().size(), 3u);
    EXPECT_EQ(requestHeader(listener.heads()[2], "User-Agent"), "caller");
}

// One caller-supplied header block and its two results: the text written back to the caller, and
// the lines that reach the server. They can differ, since a line such as "X-No-Colon" stays in the
// text but is not sent.
struct HeaderBlockCase {
    const char* name;
    std::string block;
    std::string completedBlock; // "{url}" stands for the address
    std::vector<std::string> wire;
};

std::string withUrl(std::string text, const std::string& url) {
    // Each search starts again at the beginning, so the loop ends only if the address does not
    // itself contain "{url}". The 5 is the length of that placeholder.
    for (std::size_t at = text.find("{url}"); at != std::string::npos; at = text.find("{url}"))
        text.replace(at, 5, url);
    return text;
}

TEST_F(HttpRequestTest, CallerHeaderBlocksAreCompletedAndSetByName) {
    // The defaults that follow Accept, in the fixed order in which they are appended. The
    // listener's port is known only once it runs, so the address is a placeholder until then.
    const std::string defaultsAfterAccept =
        "\r\nReferer: {url}\r\nAccept-Language: zh-cn\r\n" + kUserAgent + "\r\n" + kContentType;
    // The caller's lines keep their place and text in the block, and each missing default is
    // appended after them. With a Referer given, for example, Accept comes second and no other
    // Referer is added. Spaces around name and value stay in the block but are trimmed on the
    // wire: "  X-Extra  :  value one  " is sent as "X-Extra: value one".
    const HeaderBlockCase cases[] = {
        // A lower-case accept line still gets the default appended; set by name, the later
        // value replaces the earlier one in its place, so one Accept goes out.
        {"lower-case accept",
         "accept: text/html",
         "accept: text/html\r\nAccept: */*" + defaultsAfterAccept,
         {"Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        {"existing referer",
         "Referer: http://example.invalid/start",
         "Referer: http://example.invalid/start\r\nAccept: */*\r\nAccept-Language: zh-cn\r\n" + kUserAgent + "\r\n" +
             kContentType,
         {"Referer: http://example.invalid/start", "Accept: */*", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        {"line without colon",
         "X-No-Colon",
         "X-No-Colon\r\nAccept: */*" + defaultsAfterAccept,
         {"Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        {"own header and spaces around name and value",
         "  X-Extra  :  value one  ",
         "  X-Extra  :  value one  \r\nAccept: */*" + defaultsAfterAccept,
         {"X-Extra: value one", "Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        // A value that holds a lone CR or LF would end the header line early: it is not sent.
        {"value with line feed",
         "X-Injected: a\nEvil: 1",
         "X-Injected: a\nEvil: 1\r\nAccept: */*" + defaultsAfterAccept,
         {"Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        {"value with carriage return",
         "X-Injected: a\rEvil: 1",
         "X-Injected: a\rEvil: 1\r\nAccept: */*" + defaultsAfterAccept,
         {"Accept: */*", "Referer: {url}", "Accept-Language: zh-cn", kUserAgent, kContentType}},
        {"all defaults given",
         "Accept: text/plain\r\nReferer: r\r\nAccept-Language: en\r\nUser-Agent: ua\r\nContent-Type: t/t",
         "Accept: text/plain\r\nReferer: r\r\nAccept-Language: en\r\nUser-Agent: ua\r\nContent-Type: t/t",
         {"Accept: text/plain", "Referer: r", "Accept-Language: en", "User-Agent: ua", "Content-Type: t/t"}},
    };
    for (const HeaderBlockCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawListener listener([](const std::string&) { return ok(); });
        const std::string url = listener.baseUrl() + "/h";
        // get completes the block in place, so it works on a copy and the case table stays as
        // written.
        std::string block = c.block;
        EXPECT_EQ(request.get(url, nullptr, nullptr, &block), "ok");
        EXPECT_EQ(block, withUrl(c.completedBlock, url));
        ASSERT_EQ(listener.heads().size(), 1u);
        std::vector<std::string> wire;
        for (const std::string& line : c.wire)
            wire.push_back(withUrl(line, url));
        EXPECT_THAT(headersAfterHost(listener.heads()[0]), ElementsAreArray(wire));
    }
}

// A line break makes the whole Cookie header drop out; it is not cut at the break, so even the
// harmless "a=1" is not sent.
TEST_F(HttpRequestTest, CookieTextWithLineBreakIsNotSent) {
    RawListener listener([](const std::string&) { return ok(); });
    std::string cookies = "a=1\r\nX-Evil: 1";
    request.get(listener.baseUrl() + "/", &cookies);
    ASSERT_EQ(listener.heads().size(), 1u);
    EXPECT_THAT(listener.heads()[0], Not(HasSubstr("Cookie")));
    EXPECT_THAT(listener.heads()[0], Not(HasSubstr("X-Evil")));
}

TEST_F(HttpRequestTest, CookiesAreCarriedAndMergedAcrossRequests) {
    std::atomic<int> answers{0};
    RawListener http([&](const std::string&) {
        // The first answer sets a and b, and each later one sets only b, to a new value, so the
        // second merge has one cookie to replace and one to keep.
        if (++answers == 1)
            return ok("page", {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2; Path=/; HttpOnly"});
        return ok("page", {"Set-Cookie: b=3; path=/"});
    });
    std::string cookies;
    std::string returned;
    EXPECT_EQ(request.get(http.baseUrl() + "/page", &cookies, &returned), "page");
    EXPECT_EQ(cookies, "a=1; b=2");
    EXPECT_EQ(returned, "a=1;b=2;");
    // Emptied so that whatever the string holds after the second request can come only from the
    // second answer.
    returned.clear();
    EXPECT_EQ(request.get(http.baseUrl() + "/page", &cookies, &returned), "page");
    // New cookies go first and replace older ones of the same name: b=3 takes the place of b=2,
    // and the untouched a=1 follows it.
    EXPECT_EQ(cookies, "b=3; a=1");
    std::vector<std::string> seenCookies;
    for (const std::string& head : http.heads())
        seenCookies.push_back(requestHeader(head, "Cookie"));
    // The second request carries the text as it was before its own answer was merged, hence b=2
    // and not b=3.
    EXPECT_THAT(seenCookies, ElementsAre("<none>", "a=1; b=2"));
}

// One set of response lines with the two cookie texts it leads to. The returned text ends each
// cookie with ";" and has no spaces, while the merged text puts "; " between cookies and nothing
// at the end.
struct SetCookieCase {
    const char* name;
    std::vector<std::string> responseLines;
    std::string cookiesBefore;
    std::string returnedAfter;
    std::string cookiesAfter;
};

TEST_F(HttpRequestTest, SetCookieLinesFeedTheReturnedCookiesAndTheMerge) {
    // A cookie is the part of the line before its first ";". "Set-Cookie: c=3" has none, so it
    // yields an empty cookie, which shows as a lone ";" in the returned text. The value "deleted"
    // removes the cookie from the merged text, yet "b=deleted;" is still reported as returned.
    const SetCookieCase cases[] = {
        {"two cookies with attributes",
         {"Set-Cookie: a=1; path=/", "Set-Cookie: b=2; Path=/; HttpOnly"},
         "",
         "a=1;b=2;",
         "a=1; b=2"},
        {"no semicolon gives an empty cookie", {"Set-Cookie: c=3"}, "", ";", ""},
        // The empty cookie is an entry of its own and stays before the older cookies.
        {"Set-Cookie2 gives an empty cookie", {"Set-Cookie2: d=4; Version=1"}, "x=1", ";", "; x=1"},
        {"deleted cookie leaves", {"Set-Cookie: b=deleted; path=/"}, "a=1; b=2", "b=deleted;", "a=1"},
        {"no cookies keeps the text", {"X-Other: 1"}, "a=1", "", "a=1"},
    };
    for (const SetCookieCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = c.responseLines;
        RawListener listener([lines](const std::string&) { return ok("body", lines); });
        std::string cookies = c.cookiesBefore;
        std::string returned;
        std::string headers;
        // The response headers are the last parameter, so all the ones before it are spelled out:
        // no header block, no redirect address, redirects followed, no proxy, no time-out, no user
        // or password, and 1 as the credentials' target.
        EXPECT_EQ(request.get(listener.baseUrl() + "/", &cookies, &returned, nullptr, nullptr, false, {}, 0, {}, {}, 1,
                              &headers),
                  "body");
        EXPECT_EQ(returned, c.returnedAfter);
        EXPECT_EQ(cookies, c.cookiesAfter);
        // The header text keeps each line whole, with the attributes that the cookie texts leave
        // out.
        for (const std::string& line : lines)
            EXPECT_THAT(headers, HasSubstr(line));
    }
}

struct LocationCase {
    const char* name;
    std::vector<std::string> responseLines;
    std::string expected;
};

// The answers have status 200, so nothing is followed here: a Location line is reported to the
// caller whatever the status. Without such a line the caller's string is left alone, so it must
// not be read as proof that this answer held an address.
TEST_F(HttpRequestTest, LocationLinesSetTheRedirectAddress) {
    const LocationCase cases[] = {
        {"two Location lines: the second wins", {"Location: /first", "Location: /second"}, "/second"},
        {"Content-Location counts too", {"Content-Location: /content"}, "/content"},
        {"no Location keeps what was there", {"X-Other: 1"}, "caller's"},
    };
    for (const LocationCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> lines = c.responseLines;
        RawListener listener([lines](const std::string&) { return ok("b", lines); });
        std::string redirect = "caller's";
        request.get(listener.baseUrl() + "/", nullptr, nullptr, nullptr, &redirect);
        EXPECT_EQ(redirect, c.expected);
    }
}

TEST_F(HttpRequestTest, RedirectsAreFollowedUnlessAskedNotTo) {
    // One listener plays both hops: "/moved" answers with a cookie and the new address, and any
    // other path gives the final page.
    RawListener http([](const std::string& head) {
        if (requestPath(head) == "/moved")
            return RawListener::response("302 Found", {"Set-Cookie: hop=1; path=/", "Location: /final"}, "");
        return ok("final body", {"X-Final: yes"});
    });

    std::string cookies;
    std::string redirect = "unchanged";
    std::string headers;
    EXPECT_EQ(request.get(http.baseUrl() + "/moved", &cookies, nullptr, nullptr, &redirect, false, {}, 0, {}, {}, 1,
                          &headers),
              "final body");
    // After a followed redirect the header text describes the last answer alone, without its
    // status line and without a closing line break. The redirect address and the cookies are read
    // from that same text, so the first hop's Location and its hop=1 cookie never reach the
    // caller.
    EXPECT_THAT(headers, HasSubstr("X-Final: yes"));
    EXPECT_THAT(headers, Not(HasSubstr("Location")));
    EXPECT_THAT(headers, Not(HasSubstr("HTTP/")));
    EXPECT_THAT(headers, Not(HasSubstr("hop=1")));
    EXPECT_EQ(headers.find("\r\n\r\n"), std::string::npos);
    EXPECT_NE(headers.substr(headers.size() - 2), "\r\n");
    EXPECT_EQ(redirect, "unchanged");
    EXPECT_EQ(cookies, "");

    // Cleared so that the checks below cannot be met by text left over from the first request.
    headers.clear();
    const std::string body =
        request.get(http.baseUrl() + "/moved", &cookies, nullptr, nullptr, &redirect, true, {}, 0, {}, {}, 1, &headers);
    EXPECT_NE(body, "final body");
    EXPECT_THAT(headers, HasSubstr("Location: /final"));
    EXPECT_THAT(headers, Not(HasSubstr("X-Final")));
    EXPECT_EQ(redirect, "/final");
    // With following switched off the 302 is itself the final answer, so its cookie is merged and
    // its Location is reported.
    EXPECT_EQ(cookies, "hop=1");
}

TEST_F(HttpRequestTest, BodyBytesComeBackExactlyAndHeadersAsGbk) {
    // The length is given because the text begins with a NUL, where a plain C string would end.
    // The 14 bytes also hold "%41" and a CRLF, which would show any decoding or line-end
    // conversion of the body.
    const std::string binary("\x00\x01\xFF\xFE%41\r\n\x00tail", 14);
    RawListener http([&](const std::string&) {
        return ok(binary, {"Content-Type: application/octet-stream", "X-Word: 连衣裙"});
    });
    std::string headers;
    EXPECT_EQ(
        request.get(http.baseUrl() + "/bin", nullptr, nullptr, nullptr, nullptr, false, {}, 0, {}, {}, 1, &headers),
        binary);
    // The handler sends the word in the source text's own encoding, and it comes back in GBK. The
    // conversion applies to the headers; the binary body above is returned unchanged.
    EXPECT_THAT(headers, HasSubstr("X-Word: " + text::gbk("连衣裙")));
}

// What a failed request leaves behind, whatever made it fail.
void expectFailedRequestOutcome(web::HttpRequest& request, const std::string& url, int timeout) {
    // The uneven spaces show whether the merge ran: text that was merely left alone would still
    // contain them.
    std::string cookies = "a=1;  b = 2";
    std::string returned = "c=3; ";
    std::string redirect = "kept";
    std::string headers = "old headers";
    const std::string body =
        request.get(url, &cookies, &returned, nullptr, &redirect, false, {}, timeout, {}, {}, 1, &headers);
    EXPECT_EQ(body, "");
    EXPECT_EQ(headers, "");
    EXPECT_EQ(redirect, "kept");
    // The merge ran with the returned cookies as passed in: spaces gone, c=3 first.
    EXPECT_EQ(returned, "c=3;");
    EXPECT_EQ(cookies, "c=3; a=1; b=2");
}

TEST_F(HttpRequestTest, ServerThatNeverAnswersTimesOut) {
    RawListener silent([](const std::string&) { return std::string(); });
    expectFailedRequestOutcome(request, silent.baseUrl() + "/hang", 1);
    // One recorded head means that the request was not sent again after it timed out.
    EXPECT_EQ(silent.heads().size(), 1u);
}

// How long a request to a server that never answers lasts, for each time-out argument: all of
// them at once on threads of their own, so the whole test takes about 20 seconds.
TEST_F(HttpRequestTest, TimeOutArgumentGivesOneSecondFifteenSecondsOrNoLimit) {
    using Clock = std::chrono::steady_clock;
    struct TimeoutCase {
        int timeout;
        double atLeast; // seconds
        double below;   // seconds; 0: still waiting when the test gives up on it
    };
    // The cases without a limit are given up at 21 s; a sleep under Wine may wake a little
    // early, and 20 s is past any 15 s limit all the same.
    const TimeoutCase cases[] = {{1, 0.9, 10}, {2, 14.5, 20}, {30, 14.5, 20}, {0, 20, 0}, {-1, 20, 0}};
    RawListener silent([](const std::string&) { return std::string(); });
    std::atomic<bool> giveUp{false};
    std::vector<double> lasted(std::size(cases));
    std::vector<std::thread> requests;
    const auto began = Clock::now();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        requests.emplace_back([&, k] {
            web::ScopedAbortFlag guard(&giveUp);
            web::HttpRequest own;
            own.get(silent.baseUrl() + "/t" + std::to_string(k), nullptr, nullptr, nullptr, nullptr, false, {},
                    cases[k].timeout);
            lasted[k] = std::chrono::duration<double>(Clock::now() - began).count();
        });
    }
    std::this_thread::sleep_until(began + std::chrono::seconds(21));
    giveUp = true;
    for (std::thread& thread : requests)
        thread.join();
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE("time-out argument " + std::to_string(cases[k].timeout));
        EXPECT_GE(lasted[k], cases[k].atLeast);
        if (cases[k].below > 0) {
            EXPECT_LT(lasted[k], cases[k].below);
        }
    }
    EXPECT_EQ(silent.heads().size(), std::size(cases));
}

TEST_F(HttpRequestTest, FailedConnectionGivesEmptyResultsAndStillMerges) {
    // The time-out argument 0 means no limit, so the failure has to come from the refused
    // connection and not from a timer.
    expectFailedRequestOutcome(request, "http://127.0.0.1:" + std::to_string(webtest::unusedPort()) + "/", 0);
}

TEST_F(HttpRequestTest, UnsupportedSchemeFailsWithoutSending) {
    expectFailedRequestOutcome(request, "file:///etc/passwd", 0);
}

// The value of the first line of `lines` that starts with `prefix`, without the prefix.
std::string lineValue(const std::vector<std::string>& lines, const std::string& prefix) {
    // A missing line and an empty value both give an empty string. The challenge handler below
    // relies on this and treats either as no credentials given.
    for (const std::string& line : lines) {
        if (line.rfind(prefix, 0) == 0)
            return line.substr(prefix.size());
    }
    return {};
}

// The value of key="value" (or key=value) in an authorization header value.
std::string authField(const std::string& header, const std::string& key) {
    // The leading group demands the start, a space or a comma before the key, so "nonce" does not
    // match inside "cnonce". The key goes into the pattern unescaped and must be a plain word. The
    // raw string needs its "re" delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote.
    const std::regex field("(?:^|[ ,])" + key + R"re(=(?:"([^"]*)"|([^, ]*)))re");
    std::smatch match;
    if (!std::regex_search(header, match, field))
        return {};
    // Group 1 takes part only for a quoted value, and then counts even when empty; an unquoted
    // value is in group 2.
    return match[1].matched ? match[1].str() : match[2].str();
}

std::string md5Hex(const std::string& data) {
    // The buffer has room for any OpenSSL digest, while an MD5 digest takes 16 bytes.
    // BCryptFinishHash wants exactly that length, and EVP_Digest overwrites it with the size it
    // wrote.
    unsigned char digest[64];
    unsigned int length = 16;
#ifdef _WIN32
    BCRYPT_ALG_HANDLE md5 = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
    BCryptOpenAlgorithmProvider(&md5, BCRYPT_MD5_ALGORITHM, nullptr, 0);
    BCryptCreateHash(md5, &hash, nullptr, 0, nullptr, 0, 0);
    BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(data.data())), static_cast<ULONG>(data.size()), 0);
    BCryptFinishHash(hash, digest, length, 0);
    // The hash is destroyed before the provider it was created from is closed.
    BCryptDestroyHash(hash);
    BCryptCloseAlgorithmProvider(md5, 0);
#else
    EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
#endif
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int k = 0; k < length; ++k) {
        // The high half of the byte comes first, so 0xC4 becomes "c4". Digest hashes these
        // lower-case digits as text, so upper case would give a different result.
        hex.push_back(kHex[digest[k] >> 4]);
        hex.push_back(kHex[digest[k] & 0x0F]);
    }
    return hex;
}

// True when a Digest authorization proves the password for the method and its own uri.
bool digestProvesPassword(const std::string& header, const std::string& user, const std::string& password) {
    const std::string realm = authField(header, "realm");
    const std::string nonce = authField(header, "nonce");
    const std::string uri = authField(header, "uri");
    // This follows the Digest scheme with qop: hash user, realm and password, hash method and uri,
    // then hash both results together with the nonce fields. The counter nc and the cnonce are the
    // client's own choice, so they are taken from its header. The method is fixed to GET, so the
    // function cannot check a POST.
    const std::string ha1 = md5Hex(user + ":" + realm + ":" + password);
    const std::string ha2 = md5Hex("GET:" + uri);
    const std::string expected = md5Hex(ha1 + ":" + nonce + ":" + authField(header, "nc") + ":" +
                                        authField(header, "cnonce") + ":" + authField(header, "qop") + ":" + ha2);
    // Realm and nonce are compared with the literals that the challenge in the credentials test
    // sends; change them in both places together.
    return authField(header, "username") == user && realm == "kestrava" && nonce == "n0nce" &&
           authField(header, "response") == expected;
}

// True in a Windows build that runs under Wine rather than on Windows.
bool runsUnderWine() {
#ifdef _WIN32
    // GetModuleHandleW adds no reference to the module, so there is nothing to release. Wine's
    // ntdll exports wine_get_version, which the one in Windows lacks.
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

TEST_F(HttpRequestTest, CredentialsAnswerTheChallengeOfTheProxyOrServer) {
    struct ChallengeCase {
        const char* name;
        int target;         // 1: the proxy's credentials, 0: the server's
        const char* scheme; // what the challenge asks for
    };
    const ChallengeCase cases[] = {
        {"proxy asks for Digest", 1, "Digest"},
        {"proxy asks for Basic", 1, "Basic"},
        {"server asks for Digest", 0, "Digest"},
        {"server asks for Basic", 0, "Basic"},
    };
    for (const ChallengeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const bool proxyAsks = c.target == 1;
        if (std::string(c.scheme) == "Digest" && runsUnderWine()) {
            // Wine's WinHTTP answers no Digest challenge, neither a proxy's nor a server's behind
            // one (Windows' own does); both Basic cases are checked below under Wine too.
            std::cout << "[ SKIPPED  ] " << c.name << ": not answered by Wine's WinHTTP\n";
            continue;
        }
        const std::string answerName = proxyAsks ? "Proxy-Authorization: " : "Authorization: ";
        // For a proxy that asks for Digest this gives: Proxy-Authenticate: Digest
        // realm="kestrava", nonce="n0nce", qop="auth". Basic needs the realm alone.
        const std::string challenge = std::string(proxyAsks ? "Proxy-Authenticate: " : "WWW-Authenticate: ") +
                                      c.scheme + R"( realm="kestrava")" +
                                      (std::string(c.scheme) == "Digest" ? R"(, nonce="n0nce", qop="auth")" : "");
        // The listener stands for the proxy, and behind it for the server.
        RawListener proxy([&](const std::string& head) {
            const std::string given = lineValue(headLines(head), answerName);
            if (given.empty())
                return RawListener::response(proxyAsks ? "407 Proxy Authentication Required" : "401 Unauthorized",
                                             {challenge}, "ask");
            return ok("let in");
        });
        const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
        // The host name need not resolve, because the request goes to the proxy with the full
        // address in its request line.
        EXPECT_EQ(request.get("http://item.example/x?id=1", nullptr, nullptr, nullptr, nullptr, false, proxyAddress, 0,
                              "user", "secret", c.target),
                  "let in");
        const std::vector<std::string> heads = proxy.heads();
        // Exactly two requests are expected, the one that is challenged and the one that answers.
        // A third would mean that the credentials were offered again.
        ASSERT_EQ(heads.size(), 2u) << testing::PrintToString(heads);
        // The searched word is part of both header names, so this covers the proxy's and the
        // server's credentials alike.
        EXPECT_THAT(heads[0], Not(HasSubstr("Authorization"))) << "credentials went out before the challenge";
        const std::vector<std::string> lines = headLines(heads[1]);
        EXPECT_EQ(lines[0], "GET http://item.example/x?id=1 HTTP/1.1");
        const std::string answer = lineValue(lines, answerName);
        if (std::string(c.scheme) == "Basic") {
            // Basic depends on nothing but user and password, so its value can be compared whole.
            // A Digest answer contains a client-chosen cnonce and has to be recomputed.
            EXPECT_EQ(answer, "Basic dXNlcjpzZWNyZXQ=");
        } else {
            EXPECT_THAT(answer, testing::StartsWith("Digest "));
            EXPECT_TRUE(digestProvesPassword(answer, "user", "secret")) << answer;
        }
    }
}

#ifdef _WIN32
// WinHTTP has no SOCKS and no TLS proxy: such an address fails at once and nothing reaches it.
TEST_F(HttpRequestTest, ProxyOtherThanHttpFailsWithoutSendingOnWindows) {
    RawListener proxy([](const std::string&) { return ok("via proxy"); });
    for (const std::string scheme : {"socks5://", "https://"}) {
        SCOPED_TRACE(scheme);
        const std::string address = scheme + "127.0.0.1:" + std::to_string(proxy.port());
        EXPECT_EQ(
            request.get("http://item.example/x?id=1", nullptr, nullptr, nullptr, nullptr, false, address, 0, "", "", 1),
            "");
        // An empty body alone could also be a valid answer, so the recorded outcome is checked
        // too.
        EXPECT_EQ(web::lastTransferOutcome().kind, web::TransferOutcome::Kind::Failed);
    }
    // The same listener then serves a plain HTTP proxy address. The single head counted at the end
    // shows that it was reachable all along and that the two other schemes sent nothing.
    const std::string plain = "http://127.0.0.1:" + std::to_string(proxy.port());
    EXPECT_EQ(request.get("http://item.example/x?id=1", nullptr, nullptr, nullptr, nullptr, false, plain, 0, "", "", 1),
              "via proxy");
    EXPECT_EQ(proxy.heads().size(), 1u);
}
#endif

TEST_F(HttpRequestTest, NamedProxyWithoutUserSendsNoCredentials) {
    RawListener proxy([](const std::string&) { return ok("via proxy"); });
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());
    // The empty user name decides: the password given beside it is not used.
    EXPECT_EQ(request.get("http://item.example/x?id=1", nullptr, nullptr, nullptr, nullptr, false, proxyAddress, 0, "",
                          "secret", 1),
              "via proxy");
    ASSERT_EQ(proxy.heads().size(), 1u);
    const std::vector<std::string> lines = headLines(proxy.heads()[0]);
    EXPECT_EQ(lines[0], "GET http://item.example/x?id=1 HTTP/1.1");
    // Host names the requested server and not the proxy.
    EXPECT_THAT(lines, testing::Contains("Host: item.example"));
    EXPECT_THAT(proxy.heads()[0], Not(HasSubstr("Authorization")));
}

TEST_F(HttpRequestTest, ProxyUserWithoutProxyAddressIsIgnored) {
    RawListener server([](const std::string&) { return ok("direct"); });
    EXPECT_EQ(
        request.get(server.baseUrl() + "/d", nullptr, nullptr, nullptr, nullptr, false, {}, 0, "user", "secret", 1),
        "direct");
    ASSERT_EQ(server.heads().size(), 1u);
    // The request line holds just the path, the form used when talking to the server directly, so
    // no proxy was assumed from the user name.
    EXPECT_EQ(headLines(server.heads()[0])[0], "GET /d HTTP/1.1");
    EXPECT_THAT(server.heads()[0], Not(HasSubstr("Authorization")));
}

TEST_F(HttpRequestTest, EnvironmentProxyIsIgnored) {
    RawListener proxy([](const std::string&) { return ok("from proxy"); });
    RawListener server([](const std::string&) { return ok("from server"); });
    const std::string proxyUrl = proxy.baseUrl();
    // Environment variables belong to the whole process, so they are removed right after the
    // request, before the checks, and later tests do not see them.
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        testsupport::setEnvironmentVariable(name, proxyUrl);
    const std::string body = request.get(server.baseUrl() + "/e");
    for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"})
        testsupport::unsetEnvironmentVariable(name);
    EXPECT_EQ(body, "from server");
    EXPECT_TRUE(proxy.heads().empty());
}

TEST_F(HttpRequestTest, AddressWithSpaceOrChineseGoesOutPercentEncoded) {
    RawListener server([](const std::string&) { return ok(); });
    const std::string url = server.baseUrl() + "/a b?q=" + text::gbk("连衣裙") + "&t=\x01";
    std::string block;
    EXPECT_EQ(request.get(url, nullptr, nullptr, &block), "ok");
    ASSERT_EQ(server.heads().size(), 1u);
    const std::vector<std::string> lines = headLines(server.heads()[0]);
    // The address goes in as GBK and comes out as percent-encoded UTF-8, so each of the three
    // Chinese characters takes three bytes. The space and the control byte 0x01 are encoded too,
    // while "?", "=" and "&" keep their meaning.
    EXPECT_EQ(lines[0], "GET /a%20b?q=%E8%BF%9E%E8%A1%A3%E8%A3%99&t=%01 HTTP/1.1");
    // The Referer carries the address in the same wire form, in the block and on the wire.
    const std::string wireForm = server.baseUrl() + "/a%20b?q=%E8%BF%9E%E8%A1%A3%E8%A3%99&t=%01";
    EXPECT_THAT(block, HasSubstr("\r\nReferer: " + wireForm + "\r\n"));
    EXPECT_THAT(lines, testing::Contains("Referer: " + wireForm));
}

TEST_F(HttpRequestTest, LineBreaksInTheAddressCannotAddAHeader) {
    RawListener server([](const std::string&) { return ok(); });
    const std::string url = server.baseUrl() + "/p?a=1\r\nX-Injected: 3\r\n&b=2";
    std::string block;
    EXPECT_EQ(request.get(url, nullptr, nullptr, &block), "ok");
    ASSERT_EQ(server.heads().size(), 1u);
    const std::vector<std::string> lines = headLines(server.heads()[0]);
    // CR and LF become %0D and %0A, so the injected text stays inside the request line; the colon
    // is left as it is. The Referer and the written-back block are built from the same address and
    // are checked for the same reason.
    EXPECT_EQ(lines[0], "GET /p?a=1%0D%0AX-Injected:%203%0D%0A&b=2 HTTP/1.1");
    EXPECT_THAT(lines, testing::Contains("Referer: " + server.baseUrl() + "/p?a=1%0D%0AX-Injected:%203%0D%0A&b=2"));
    EXPECT_THAT(server.heads()[0], Not(HasSubstr("\r\nX-Injected")));
    EXPECT_THAT(block, Not(HasSubstr("\r\nX-Injected")));
}

TEST_F(HttpRequestTest, AnAddressEndsAtItsFirstNul) {
    RawListener server([](const std::string&) { return ok(); });
    // The NUL is added as a one-character string because a literal passed as a C string would end
    // there. What follows it, "&b=2", is lost from both the request line and the Referer.
    const std::string url = server.baseUrl() + "/p?a=1" + std::string(1, '\0') + "&b=2";
    std::string block;
    EXPECT_EQ(request.get(url, nullptr, nullptr, &block), "ok");
    ASSERT_EQ(server.heads().size(), 1u);
    const std::vector<std::string> lines = headLines(server.heads()[0]);
    EXPECT_EQ(lines[0], "GET /p?a=1 HTTP/1.1");
    EXPECT_THAT(lines, testing::Contains("Referer: " + server.baseUrl() + "/p?a=1"));
}

TEST_F(HttpRequestTest, SequentialRequestsReuseTheConnectionButNothingElse) {
    RawListener server([](const std::string& head) {
        return head.find("GET /first") == 0 ? ok("1", {"Set-Cookie: s=1; path=/"}) : ok("2");
    });
    std::string block = "X-Only-First: yes";
    EXPECT_EQ(request.get(server.baseUrl() + "/first", nullptr, nullptr, &block), "1");
    EXPECT_EQ(request.get(server.baseUrl() + "/second"), "2");
    // A single connection for two requests shows that it was kept open. The checks below show that
    // neither the cookie set by the first answer nor the caller's extra header travels with it;
    // cookies pass between requests only through the caller's string.
    EXPECT_EQ(server.connectionsAccepted(), 1);
    ASSERT_EQ(server.heads().size(), 2u);
    EXPECT_THAT(server.heads()[1], Not(HasSubstr("Cookie")));
    EXPECT_THAT(server.heads()[1], Not(HasSubstr("X-Only-First")));
}

TEST_F(HttpRequestTest, AbortFlagEndsAHangingRequest) {
    RawListener silent([](const std::string&) { return std::string(); });
    std::atomic<bool> abort{false};
    std::thread aborter([&] {
        // Waiting until the request has arrived makes sure that a running transfer is interrupted;
        // setting the flag earlier would test the case where nothing is sent.
        silent.waitForHeads(1);
        abort = true;
    });
    std::string cookies = "a=1";
    std::string body;
    {
        web::ScopedAbortFlag guard(&abort);
        body = request.get(silent.baseUrl() + "/slow", &cookies); // no time-out at all
    }
    aborter.join();
    EXPECT_EQ(body, "");
    EXPECT_EQ(cookies, "a=1");
    // The flag itself is still true here, so the false result shows that the guard's end took it
    // out of use.
    EXPECT_FALSE(web::ScopedAbortFlag::abortRequested());
}

TEST_F(HttpRequestTest, AbortFlagAlreadySetSendsNothing) {
    RawListener server([](const std::string&) { return ok(); });
    // The flag is set before the guard exists, so the request must give up before it contacts the
    // server.
    std::atomic<bool> abort{true};
    web::ScopedAbortFlag guard(&abort);
    EXPECT_TRUE(web::ScopedAbortFlag::abortRequested());
    EXPECT_EQ(request.get(server.baseUrl() + "/"), "");
    EXPECT_TRUE(server.heads().empty());
}

TEST_F(HttpRequestTest, PostSendsTheBodyAndTheSameHeaders) {
    RawListener http([](const std::string&) { return ok("posted"); });
    EXPECT_EQ(request.post(http.baseUrl() + "/post", "k=" + text::gbk("你好")), "posted");
    // The length keeps the leading NUL in the string. When these bytes are given, the text
    // argument "ignored" is not sent.
    const std::string bytes("\x00\xC4\xE3", 3);
    EXPECT_EQ(request.post(http.baseUrl() + "/post", "ignored", nullptr, nullptr, nullptr, nullptr, false, bytes),
              "posted");
    const std::vector<std::string> bodies = http.bodies();
    ASSERT_EQ(bodies.size(), 2u);
    // The text body was passed in GBK and arrives in UTF-8, and Content-Length counts the
    // converted bytes: two for "k=" and three for each character, 8 in all. The byte argument goes
    // out unconverted.
    EXPECT_EQ(bodies[0], "k=你好");
    EXPECT_EQ(bodies[1], bytes);
    const std::vector<std::string> heads = http.heads();
    EXPECT_EQ(headLines(heads[0])[0], "POST /post HTTP/1.1");
    EXPECT_EQ(requestHeader(heads[0], "Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requestHeader(heads[0], "Content-Length"), std::to_string(std::string("k=你好").size()));
    EXPECT_EQ(requestHeader(heads[1], "Content-Length"), "3");
}

TEST_F(HttpRequestTest, CopyBehavesIdentically) {
    RawListener http([](const std::string& head) {
        return ok("copy:" + requestHeader(head, "Cookie"), {"Set-Cookie: k=v; path=/"});
    });
    const std::unique_ptr<web::HttpRequest> copy = request.copy();
    ASSERT_NE(copy, nullptr);
    std::string cookiesA = "z=9";
    std::string cookiesB = "z=9";
    std::string blockA;
    std::string blockB;
    // Both calls use the same address, since the Referer in the block contains it, and each has
    // its own strings, so the first result cannot feed the second.
    const std::string bodyA = request.get(http.baseUrl() + "/c", &cookiesA, nullptr, &blockA);
    const std::string bodyB = copy->get(http.baseUrl() + "/c", &cookiesB, nullptr, &blockB);
    EXPECT_EQ(bodyA, "copy:z=9");
    EXPECT_EQ(bodyB, bodyA);
    EXPECT_EQ(cookiesB, cookiesA);
    EXPECT_EQ(blockB, blockA);
    EXPECT_EQ(copy->headerName("A: b"), request.headerName("A: b"));
}

struct HeaderLineCase {
    std::string line;
    std::string name;
    std::string value;
};

TEST(HttpRequestHeaderLine, NameAndValue) {
    // Two bytes that form one full-width space in GBK.
    const std::string ideographicSpace = "\xA1\xA1";
    // Spaces and full-width spaces are trimmed around both parts, but tabs are kept. The first
    // colon splits the line, so "a:b:c" gives "a" and "b:c", and a line without one gives two
    // empty parts. The literal with the byte 0x3A is split in two because the following "a" would
    // otherwise be read as another hex digit.
    const HeaderLineCase cases[] = {
        {"Accept: */*", "Accept", "*/*"},
        {"  Name  :  value  ", "Name", "value"},
        {"NoColon", "", ""},
        {"a:b:c", "a", "b:c"},
        {":only value", "", "only value"},
        {"name:", "name", ""},
        {"\tTab:\tv\t", "\tTab", "\tv\t"},
        {ideographicSpace + "X" + ideographicSpace + ":" + ideographicSpace + "y" + ideographicSpace, "X", "y"},
        // The ":" is searched at character starts: the trail byte 0x3A of a GBK character is no colon.
        {"\x81\x3A"
         "a: b",
         "\x81\x3A"
         "a",
         "b"},
        {"", "", ""},
    };
    // Splitting a line needs no HTTP set-up, so this test does without the fixture.
    const web::HttpRequest request;
    for (const HeaderLineCase& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(request.headerName(c.line), c.name);
        EXPECT_EQ(request.headerValue(c.line), c.value);
    }
}

} // namespace
