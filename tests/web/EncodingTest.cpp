#include "web/Encoding.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "text/Codepage.h"
#include "support/Environment.h"

namespace {

using text::gbk;

struct UrlEncodeCase {
    std::string input;
    bool keepUnreserved;
    bool utf8First;
    std::string expected;
};

TEST(UrlEncode, Cases) {
    const UrlEncodeCase cases[] = {
        {"a b", true, true, "a%20b"},          {"a_b/c", true, true, "a%5Fb%2Fc"},
        {"A-Z.az09", true, true, "A-Z.az09"},  {"", true, true, ""},
        {"ab", false, false, "%61%62"},        {gbk("连"), true, false, "%C1%AC"},
        {gbk("连"), true, true, "%E8%BF%9E"},  {gbk("连衣裙 a-b"), true, true, "%E8%BF%9E%E8%A1%A3%E8%A3%99%20a-b"},
        {"~*+\n", true, true, "%7E%2A%2B%0A"}, {std::string("a\0b", 3), true, false, "a"},
    };
    for (const UrlEncodeCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(web::urlEncode(c.input, c.keepUnreserved, c.utf8First), c.expected);
    }
}

struct DecodeCase {
    std::string input;
    bool fromUtf8;
    std::string expected;
};

TEST(PercentDecode, Cases) {
    const DecodeCase cases[] = {
        {"%41%62c", false, "Abc"},
        {"a+b", false, "a+b"},
        {"%00", false, ""},
        {"x%00y", false, "xy"},
        {"%e4%bd%a0", true, "\xC4\xE3"},
        {"%E4%BD%A0", false, "\xE4\xBD\xA0"},
        {"", false, ""},
        {gbk("你好"), false, gbk("你好")},
        // A "%" without two hexadecimal digits after it is copied unchanged and decoding goes on
        // with the next byte (the answer of the item search may carry a bare "%" in a title).
        {"100%", false, "100%"},
        {"%4", false, "%4"},
        {"%G1", false, "%G1"},
        {"5%-off", false, "5%-off"},
        {"%%41", false, "%A"},
        {"%4%41", false, "%4A"},
        {"50%25", false, "50%"},
        {"%25E4", false, "%E4"}, // decoded once, not twice
        // Decoded bytes and raw UTF-8 alike are converted; a character without a GBK form is one "?".
        {"x %E4%BD%A0 \xE5\xA5\xBD%25y", true, "x \xC4\xE3 \xBA\xC3%y"},
        {"%E4%BD%A0\xEA\xB0\x80%E5%A5%BD%25", true, "\xC4\xE3?\xBA\xC3%"}, // Hangul 가 has none
        {"%E4%BD%A0%F0%9F%98%80z", true, "\xC4\xE3?z"},                    // nor a character outside the BMP
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(web::percentDecode(c.input, c.fromUtf8), c.expected);
    }
    // Decoded bytes that are not UTF-8 end up as "?" after the conversion.
    const std::string invalid = web::percentDecode("a%ED%A0%80b", true);
    ASSERT_GE(invalid.size(), 3u);
    EXPECT_EQ(invalid.front(), 'a');
    EXPECT_EQ(invalid.back(), 'b');
    EXPECT_EQ(invalid.substr(1, invalid.size() - 2).find_first_not_of('?'), std::string::npos);
}

struct BetweenCase {
    std::string text;
    std::string left;
    std::string right;
    int start;
    bool ignoreCase;
    std::string expected;
};

TEST(TextBetween, Cases) {
    const std::string quote(web::kQuotePlaceholder);
    const BetweenCase cases[] = {
        {"Set-Cookie: a=1; path=/", "Set-Cookie:", ";", 0, false, " a=1"},
        {"Set-Cookie: c=3", "Set-Cookie:", ";", 0, false, ""},
        {"abc", "x", "c", 0, false, ""},
        {"a\"b\"c", quote, quote, 0, false, "b"},
        {"xABC=1;", "abc=", ";", 0, true, "1"},
        {"xABC=1;", "abc=", ";", 0, false, ""},
        {"k=1; k=2;", "k=", ";", 2, false, "2"},
        {"k=1; k=2;", "k=", ";", 1, false, "1"},
        {"abc", "", "c", 0, false, "ab"},
        {"abc", "a", "", 0, false, ""},
        {"", "", "", 0, false, ""},
        {"a;;", "a", ";", 0, false, ""},
        // A marker never matches across the boundary of a double-byte character.
        {"\xC1\xAC"
         "a"
         "\xAC"
         "b;",
         "\xAC", ";", 0, false, "b"},
    };
    for (const BetweenCase& c : cases) {
        SCOPED_TRACE(c.text + " | " + c.left + " | " + c.right);
        EXPECT_EQ(web::textBetween(c.text, c.left, c.right, c.start, c.ignoreCase), c.expected);
    }
}

TEST(CodePages, RoundTripsAndReplacements) {
    const std::string samples[] = {gbk("连衣裙男装"), "plain ascii", gbk("【重要】请点击"), "", "\x80"};
    for (const std::string& sample : samples) {
        SCOPED_TRACE(sample);
        EXPECT_EQ(web::utf8ToGbk(web::gbkToUtf8(sample)), sample);
    }
    EXPECT_EQ(web::gbkToUtf8(gbk("你")), "你");
    EXPECT_EQ(web::utf8ToGbk("a한b"), "a?b");
    EXPECT_EQ(web::utf8ToGbk("a\xFF"
                             "b"),
              "a?b");
}

TEST(Utf16, DecodeAndEncode) {
    const struct {
        std::string text;
        int codePage;
        std::string units;
    } cases[] = {
        {"ab", web::kCodePageUtf8, std::string("a\0b\0\0\0", 6)},
        {"", web::kCodePageUtf8, std::string("\0\0", 2)},
        {"你", web::kCodePageUtf8, std::string("\x60\x4F\0\0", 4)},
        {gbk("你"), web::kCodePageGbk, std::string("\x60\x4F\0\0", 4)},
        {std::string("a\0b", 3), web::kCodePageUtf8, std::string("a\0\0\0", 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string units = web::utf16Decode(c.text, c.codePage);
        EXPECT_EQ(units, c.units);
        EXPECT_EQ(units.size(), (units.size() / 2) * 2);
        EXPECT_EQ(web::utf16Encode(units, c.codePage), c.text.substr(0, c.text.find('\0')));
    }
    // Encoding stops at the first zero unit; the default code page is GBK.
    EXPECT_EQ(web::utf16Encode(std::string("\x60\x4F\0\0x\0", 6)), gbk("你"));
}

// Sets the local time zone for the life of the object (POSIX TZ rules, no zone files needed).
class LocalZone {
public:
    explicit LocalZone(const char* rule) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        testsupport::setEnvironmentVariable("TZ", rule);
        ::tzset();
    }
    ~LocalZone() {
        if (m_old)
            testsupport::setEnvironmentVariable("TZ", *m_old);
        else
            testsupport::unsetEnvironmentVariable("TZ");
        ::tzset();
    }

private:
    std::optional<std::string> m_old;
};

TEST(Timestamp, CountsFromTheLocalReadingOfTheBaseWithMilliseconds) {
    using namespace std::chrono;
    // 2024-06-13 12:34:56 UTC is 1718282096 seconds after the epoch.
    const auto instant = [](int milliseconds) {
        return system_clock::time_point(seconds(1718282096) + std::chrono::milliseconds(milliseconds));
    };
    const struct {
        const char* zone;
        int milliseconds;
        const char* expected;
    } cases[] = {
        // At UTC+8 the base is the epoch itself.
        {"CST-8", 789, "1718282096789"},
        // At UTC the local reading 1970-01-01 08:00:00 lies eight hours after the epoch.
        {"UTC0", 789, "1718253296789"},
        // At UTC-4 the reading of now is four hours earlier still.
        {"XYZ+4", 7, "1718238896007"},
        {"CST-8", 0, "1718282096000"},
    };
    for (const auto& c : cases) {
        LocalZone zone(c.zone);
        EXPECT_EQ(web::timestampAt(instant(c.milliseconds)), c.expected) << c.zone;
        EXPECT_EQ(web::timestampAt(instant(c.milliseconds), true), std::string(c.expected, 10)) << c.zone;
    }
}

TEST(Timestamp, ShapeAndShortForm) {
    const std::string longForm = web::timestamp();
    const std::string shortForm = web::timestamp(true);
    ASSERT_EQ(longForm.size(), 13u);
    EXPECT_EQ(shortForm.size(), 10u);
    EXPECT_EQ(longForm.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(shortForm.find_first_not_of("0123456789"), std::string::npos);
    // The short form is the seconds part of a later reading.
    EXPECT_GE(std::stoll(shortForm), std::stoll(longForm.substr(0, 10)));
}

} // namespace
