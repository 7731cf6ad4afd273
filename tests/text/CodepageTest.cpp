#include "text/Codepage.h"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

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

TEST(CodepageTest, EveryDoubleByteGbkCharacterSurvivesARoundTrip) {
    int checked = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const std::string original{static_cast<char>(lead), static_cast<char>(trail)};
            const std::string utf8 = text::gbkToUtf8(original);
            if (utf8 == "?")
                continue; // unmapped code
            ASSERT_EQ(text::utf8ToGbk(utf8), original) << std::hex << lead << ' ' << trail;
            ++checked;
        }
    }
    EXPECT_GT(checked, 21000);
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
