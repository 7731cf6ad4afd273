#include "text/Codepage.h"

#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <iconv.h>

namespace {

TEST(CodepageTest, ConvertsBetweenGbkAndUtf8) {
    EXPECT_EQ(text::utf8ToGbk("\xE4\xBD\xA0"), "\xC4\xE3"); // 你
    EXPECT_EQ(text::gbkToUtf8("\xC4\xE3"), "\xE4\xBD\xA0");
    EXPECT_EQ(text::gbkToUtf8("\x80"), "\xE2\x82\xAC"); // 0x80 is the euro sign in CP936
    EXPECT_EQ(text::utf8ToGbk("a\xEA\xB0\x80"
                              "b"),
              "a?b"); // Hangul 가 has no GBK form
    EXPECT_EQ(text::utf8ToGbk("a\xFF"
                              "b"),
              "a?b");                                    // invalid UTF-8
    EXPECT_EQ(text::utf8ToGbk("\xF0\x9F\x98\x80"), "?"); // outside the BMP
    EXPECT_EQ(text::gbkToUtf8("a\xFE\xFE"
                              "b"),
              "a?b");                          // user-defined area, unmapped
    EXPECT_EQ(text::gbkToUtf8("a\xC4"), "a?"); // lead byte at the end
}

TEST(CodepageTest, EuroSignTakesNoTrailByteFromTheCharacterAfterIt) {
    // 0x80 stands alone; the 88 65 after it is one character (U+574B), whose trail byte is ASCII.
    const struct {
        const char* gbk;
        const char* utf8;
    } cases[] = {
        {"\x80\x88\x65", "\xE2\x82\xAC\xE5\x9D\x8B"},
        {"?\x80\x88\x65", "?\xE2\x82\xAC\xE5\x9D\x8B"},
        {"\x80\x80\x88\x65z", "\xE2\x82\xAC\xE2\x82\xAC\xE5\x9D\x8Bz"},
        {"\x80"
         "A",
         "\xE2\x82\xAC"
         "A"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::gbkToUtf8(c.gbk), c.utf8) << c.gbk;
        EXPECT_EQ(text::utf8ToGbk(text::gbkToUtf8(c.gbk)), c.gbk) << c.gbk;
    }
}

// What iconv itself makes of one GBK code: its UTF-8 form, or nothing when GBK has no character there.
std::optional<std::string> referenceUtf8(iconv_t toUtf8, const std::string& code) {
    char out[8];
    char* in = const_cast<char*>(code.data());
    std::size_t inLeft = code.size();
    char* at = out;
    std::size_t outLeft = sizeof out;
    iconv(toUtf8, nullptr, nullptr, nullptr, nullptr);
    if (iconv(toUtf8, &in, &inLeft, &at, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0)
        return std::nullopt;
    return std::string(out, static_cast<std::size_t>(at - out));
}

std::string hexCode(int lead, int trail) {
    char name[8];
    std::snprintf(name, sizeof name, "%02X%02X", lead, trail);
    return name;
}

TEST(CodepageTest, EveryMappedDoubleByteCodeSurvivesARoundTrip) {
    iconv_t toUtf8 = iconv_open("UTF-8", "CP936");
    ASSERT_NE(toUtf8, reinterpret_cast<iconv_t>(-1));
    std::vector<std::string> lost;    // mapped codes that came back as '?' or as another code
    std::vector<std::string> misread; // codes whose UTF-8 form differs from iconv's own
    int mapped = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string code{static_cast<char>(lead), static_cast<char>(trail)};
            const std::optional<std::string> reference = referenceUtf8(toUtf8, code);
            const std::string utf8 = text::gbkToUtf8(code);
            if (!reference) {
                if (utf8 != "?")
                    misread.push_back(hexCode(lead, trail));
                continue;
            }
            ++mapped;
            if (utf8 != *reference)
                misread.push_back(hexCode(lead, trail));
            else if (text::utf8ToGbk(utf8) != code)
                lost.push_back(hexCode(lead, trail));
        }
    }
    iconv_close(toUtf8);
    EXPECT_TRUE(lost.empty()) << "codes that did not come back: " << testing::PrintToString(lost);
    EXPECT_TRUE(misread.empty()) << "codes read differently from iconv: " << testing::PrintToString(misread);
    // glibc's GBK maps all but 2,149 of the 23,940 double-byte codes (the user-defined areas and
    // a few unassigned places).
    EXPECT_EQ(mapped, 21791);
}

TEST(CodepageTest, ConvertsOnSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    std::vector<int> failures(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([t, &failures] {
            for (int i = 0; i < 2000; ++i)
                failures[t] += text::utf8ToGbk(text::gbkToUtf8("\xC4\xD0\xD7\xB0")) != "\xC4\xD0\xD7\xB0";
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

} // namespace
