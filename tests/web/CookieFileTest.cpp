/*
 * Checks how a tab-separated cookie file is read and which of its cookies go with a request. The
 * text goes through readCookieFile, which yields either the cookies in file order or a problem
 * with its line number. Those cookies are then matched against a URL and a fixed time, singly by
 * cookieMatches and as joined "name=value" text by cookieTextFor. Tables hold the matching rules
 * and the malformed lines. Problem texts are GBK and are converted to UTF-8 before they are
 * compared or printed.
 */
#include "web/CookieFile.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

// The expiries 1800000001 and 1800000000 in the table lie one second after this moment and exactly
// on it, so they must change together with it.
constexpr std::int64_t kNow = 1800000000;

struct MatchCase {
    const char* name;
    // Seven fields split by tabs: domain, subdomain flag, path, secure flag, expiry, name, value.
    // The test adds the line end.
    const char* line; // one cookie line of a file
    const char* url;
    bool sent;
};

const MatchCase kMatchCases[] = {
    {"exact host", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://a.test/items/channel/qqhd.json?q=x", true},
    {"host in other letter case", "A.Test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://a.TEST/x", true},
    {"other host", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://b.test/x", false},
    {"subdomain without the flag", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://www.a.test/x", false},
    {"subdomain with the flag", "a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://www.a.test/x", true},
    {"deeper subdomain with the flag", "a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://x.y.a.test/x", true},
    {"leading dot matches the domain itself", ".a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://a.test/x", true},
    {"leading dot and the flag: subdomain", ".a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://www.a.test/x", true},
    {"leading dot without the flag: no subdomain", ".a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://www.a.test/x", false},
    {"a name that only ends like the domain", "a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://evila.test/x", false},
    {"the domain under a longer host's parent", "www.a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://a.test/x", false},
    {"an address by number", "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\t1", "http://127.0.0.1:18080/x", true},
    {"an IPv6 address", "[::1]\tFALSE\t/\tFALSE\t0\tsid\t1", "http://[::1]:18080/x", true},
    {"another IPv6 address", "[::2]\tTRUE\t/\tFALSE\t0\tsid\t1", "http://[::1]:18080/x", false},
    {"no subdomains of a number", "0.0.1\tTRUE\t/\tFALSE\t0\tsid\t1", "http://127.0.0.1:18080/x", false},
    {"path prefix at a slash", "a.test\tFALSE\t/items\tFALSE\t0\tsid\t1", "http://a.test/items/channel/qqhd.json",
     true},
    {"path equal", "a.test\tFALSE\t/items/channel/qqhd.json\tFALSE\t0\tsid\t1",
     "http://a.test/items/channel/qqhd.json?q=1", true},
    {"path ending in a slash", "a.test\tFALSE\t/items/\tFALSE\t0\tsid\t1", "http://a.test/items/channel", true},
    {"path prefix inside a segment", "a.test\tFALSE\t/item\tFALSE\t0\tsid\t1", "http://a.test/items/channel", false},
    {"other path", "a.test\tFALSE\t/keywords\tFALSE\t0\tsid\t1", "http://a.test/items/channel", false},
    {"path case counts", "a.test\tFALSE\t/Items\tFALSE\t0\tsid\t1", "http://a.test/items/channel", false},
    {"a query is no path", "a.test\tFALSE\t/x\tFALSE\t0\tsid\t1", "http://a.test/?p=/x", false},
    {"secure over https", "a.test\tFALSE\t/\tTRUE\t0\tsid\t1", "https://a.test/x", true},
    {"secure over http", "a.test\tFALSE\t/\tTRUE\t0\tsid\t1", "http://a.test/x", false},
    {"flags in lower case", "a.test\ttrue\t/\ttrue\t0\tsid\t1", "https://www.a.test/x", true},
    {"session cookie", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://a.test/x", true},
    {"expires later", "a.test\tFALSE\t/\tFALSE\t1800000001\tsid\t1", "http://a.test/x", true},
    {"expires now", "a.test\tFALSE\t/\tFALSE\t1800000000\tsid\t1", "http://a.test/x", false},
    {"expired", "a.test\tFALSE\t/\tFALSE\t1500000000\tsid\t1", "http://a.test/x", false},
    {"HttpOnly prefix", "#HttpOnly_a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "http://a.test/x", true},
    {"HttpOnly prefix and a leading dot", "#HttpOnly_.a.test\tTRUE\t/\tFALSE\t0\tsid\t1", "http://m.a.test/x", true},
    {"an address that is no platform's", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1", "ftp://a.test/x", false},
};

TEST(CookieFile, EachCookieGoesWhereDomainPathSecureAndExpiryLetIt) {
    for (const MatchCase& c : kMatchCases) {
        SCOPED_TRACE(c.name);
        const web::CookieFileReading reading = web::readCookieFile(std::string(c.line) + "\n");
        // Stops the whole test, not just this row, because the lines below index the first cookie.
        ASSERT_TRUE(reading.ok()) << text::gbkToUtf8(reading.problem);
        ASSERT_EQ(reading.cookies.size(), 1u);
        EXPECT_EQ(web::cookieMatches(reading.cookies[0], c.url, kNow), c.sent);
        EXPECT_EQ(web::cookieTextFor(reading.cookies, c.url, kNow), c.sent ? "sid=1" : "");
    }
}

TEST(CookieFile, ReadsTheFieldsAndKeepsTheFilesOrder) {
    // Mixes what a reader must tolerate: a byte order mark, CRLF and LF ends, a line of blanks
    // that includes a tab, and a last line without an end. The a_first line ends in a tab that
    // must be kept when its CR is dropped, or the empty value would be lost and six fields remain.
    const std::string file = "\xEF\xBB\xBF# Netscape HTTP Cookie File\r\n"
                             "# https://curl.se/docs/http-cookies.html\r\n"
                             "\r\n"
                             "#HttpOnly_.a.test\tTRUE\t/\tTRUE\t1900000000\tz_last\tv1\r\n"
                             "   \t \r\n"
                             "a.test\tFALSE\t/items\tFALSE\t0\ta_first\t\r\n"
                             "b.test\tFALSE\t/\tFALSE\t0\tother\tx\n"
                             "a.test\tFALSE\t/\tFALSE\t0\tspaced\tone two";
    const web::CookieFileReading reading = web::readCookieFile(file);
    ASSERT_TRUE(reading.ok()) << reading.problemLine << " " << text::gbkToUtf8(reading.problem);
    ASSERT_EQ(reading.cookies.size(), 4u);
    const web::FileCookie& first = reading.cookies[0];
    // Both the "#HttpOnly_" prefix and the leading dot are gone from the stored domain.
    EXPECT_EQ(first.domain, "a.test");
    EXPECT_TRUE(first.includeSubdomains);
    EXPECT_EQ(first.path, "/");
    EXPECT_TRUE(first.secure);
    EXPECT_EQ(first.expires, 1900000000);
    EXPECT_EQ(first.name, "z_last");
    EXPECT_EQ(first.value, "v1");
    EXPECT_TRUE(first.httpOnly);
    // Counted from 1, with comments and blank lines included.
    EXPECT_EQ(first.line, 4);
    EXPECT_FALSE(reading.cookies[1].httpOnly);
    EXPECT_EQ(reading.cookies[1].value, "");
    EXPECT_EQ(reading.cookies[3].line, 8);
    // The file's order, not sorted by name or path; only the matching ones.
    EXPECT_EQ(web::cookieTextFor(reading.cookies, "https://a.test/items/channel/qqhd.json?q=1", kNow),
              "z_last=v1; a_first=; spaced=one two");
    // Over http the secure z_last drops out, and no separator is left in its place.
    EXPECT_EQ(web::cookieTextFor(reading.cookies, "http://a.test/items/channel/qqhd.json?q=1", kNow),
              "a_first=; spaced=one two");
    EXPECT_EQ(web::cookieTextFor(reading.cookies, "http://c.test/", kNow), "");
}

struct MalformedCase {
    const char* name;
    const char* file;
    int line;
    const char* reasonPart; // UTF-8
};

const MalformedCase kMalformedCases[] = {
    {"six fields", "# c\na.test\tFALSE\t/\tFALSE\t0\tsid\n", 2, "此行有6个"},
    {"eight fields", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1\textra\n", 1, "此行有8个"},
    {"spaces instead of tabs", "\n\na.test FALSE / FALSE 0 sid 1\n", 3, "此行有1个"},
    {"empty domain", "\tFALSE\t/\tFALSE\t0\tsid\t1\n", 1, "域名"},
    {"only a dot", ".\tFALSE\t/\tFALSE\t0\tsid\t1\n", 1, "域名"},
    {"domain with a space", "a test\tFALSE\t/\tFALSE\t0\tsid\t1\n", 1, "域名"},
    {"subdomain flag", "a.test\tyes\t/\tFALSE\t0\tsid\t1\n", 1, "含子域名"},
    {"path without slash", "a.test\tFALSE\titems\tFALSE\t0\tsid\t1\n", 1, "路径"},
    {"secure flag", "a.test\tFALSE\t/\t1\t0\tsid\t1\n", 1, "仅限https"},
    {"expiry with a fraction", "a.test\tFALSE\t/\tFALSE\t17e8\tsid\t1\n", 1, "过期时间"},
    {"negative expiry", "a.test\tFALSE\t/\tFALSE\t-1\tsid\t1\n", 1, "过期时间"},
    {"empty expiry", "a.test\tFALSE\t/\tFALSE\t\tsid\t1\n", 1, "过期时间"},
    {"expiry too long", "a.test\tFALSE\t/\tFALSE\t12345678901234567890\tsid\t1\n", 1, "过期时间"},
    {"empty name", "a.test\tFALSE\t/\tFALSE\t0\t\t1\n", 1, "名称"},
    {"name with equals", "a.test\tFALSE\t/\tFALSE\t0\ts=d\t1\n", 1, "名称"},
    {"value with a semicolon", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1; evil=2\n", 1, "值"},
    {"value with a control character", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1\x01\n", 1, "值"},
    {"value not ASCII", "a.test\tFALSE\t/\tFALSE\t0\tsid\t\xE5\x80\xBC\n", 1, "值"},
    {"the first fault counts", "a.test\tFALSE\t/\tFALSE\t0\tsid\t1\nbad\nworse\tline\n", 2, "此行有1个"},
};

TEST(CookieFile, AMalformedLineRefusesTheFileWithItsLineAndReasonAndNoValue) {
    for (const MalformedCase& c : kMalformedCases) {
        SCOPED_TRACE(c.name);
        const web::CookieFileReading reading = web::readCookieFile(c.file);
        EXPECT_FALSE(reading.ok());
        // All or nothing: in the last row the first line is good, yet its cookie is not handed
        // out.
        EXPECT_TRUE(reading.cookies.empty());
        EXPECT_EQ(reading.problemLine, c.line);
        const std::string reason = text::gbkToUtf8(reading.problem);
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
        // The reason never repeats what the line holds.
        EXPECT_EQ(reason.find("sid"), std::string::npos) << reason;
        // This word stands only in the value of the semicolon row, so it covers values as "sid"
        // covers names.
        EXPECT_EQ(reason.find("evil"), std::string::npos) << reason;
    }
}

TEST(CookieFile, AFileOfCommentsAndBlankLinesHoldsNoCookies) {
    // "#HttpOnly" without its "_" is a comment like any other.
    for (const char* file : {"", "\n\n", "# Netscape HTTP Cookie File\n\n# nothing yet\n", "#HttpOnly\tx"}) {
        SCOPED_TRACE(file);
        const web::CookieFileReading reading = web::readCookieFile(file);
        // An empty list is no error here, so ok() and not the list tells a refused file from one
        // without cookies. "#HttpOnly" followed by a tab would fail with two fields if it were
        // taken for a cookie line.
        EXPECT_TRUE(reading.ok());
        EXPECT_TRUE(reading.cookies.empty());
    }
}

} // namespace
