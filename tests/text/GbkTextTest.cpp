/*
 * Pins down the helpers for GBK text: searching, splitting, trimming, reading numbers, comparing
 * bounds and cutting at a NUL. Most tests are tables of inputs and expected results run through
 * one loop. The recurring danger is a double-byte character whose second byte equals an ASCII
 * character or half of another character, so several rows would fail under a plain byte search.
 */
#include "text/GbkText.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

using text::gbk;

// Positions are 1-based byte offsets, with 0 for "not found"; a start of 0 searches from the
// beginning, as 1 does.
struct FindCase {
    std::string haystack;
    std::string needle;
    std::size_t start;
    bool ignoreCase;
    std::size_t expected;
};

TEST(GbkTextTest, FindRespectsCharacterBoundariesAndOptions) {
    // 男装 is C4 D0 D7 B0: the bytes D0 D7 straddle the two characters.
    const std::string clothes = gbk("男装");
    // An empty needle is found at the start position while that lies within the text: start 3 in
    // "abc" gives 3, start 4 gives 0, and an empty haystack gives 0.
    const std::vector<FindCase> cases = {
        {"abc", "b", 1, false, 2},
        {"abc", "", 1, false, 1},
        {"", "", 1, false, 0},
        {"abc", "", 3, false, 3},
        {"abc", "", 4, false, 0},
        {"abc", "d", 1, false, 0},
        {"aXbX", "X", 3, false, 4},
        {"aXbX", "X", 0, false, 2},
        {"ABC=", "abc=", 1, true, 1},
        {"ABC=", "abc=", 1, false, 0},
        {clothes, "\xD0\xD7", 1, false, 0},
        {clothes, gbk("装"), 1, false, 3},
        {"\xC4\xD0"
         "A",
         "A", 1, false, 3},
        // A trail byte that equals an ASCII letter is never found on its own.
        {"\x81\x41", "A", 1, false, 0},
        {"\x81\x41", "A", 1, true, 0},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(text::find(c.haystack, c.needle, c.start, c.ignoreCase), c.expected)
            << c.haystack << " / " << c.needle << " from " << c.start;
}

TEST(GbkTextTest, SplitFollowsThePieceRules) {
    using Pieces = std::vector<std::string>;
    // A separator at the end closes the last piece and opens no new one, so "a|b|" has two pieces
    // and "|" has one empty piece. Empty text has none, while leading and doubled separators do
    // yield empty pieces.
    const struct {
        std::string text;
        std::string separator;
        Pieces expected;
    } cases[] = {
        {"a|b|c", "|", {"a", "b", "c"}},
        {"a|b|", "|", {"a", "b"}},
        {"|a", "|", {"", "a"}},
        {"a||b", "|", {"a", "", "b"}},
        {"abc", "|", {"abc"}},
        {"", "|", {}},
        {"|", "|", {""}},
        {"a\r\n\r\nb\r\n", "\r\n", {"a", "", "b"}},
        // 0x7C as the trail byte of a double-byte character is not a separator.
        {"x\x81|y", "|", {"x\x81|y"}},
        {"a=1; ; b=2", "; ", {"a=1", "", "b=2"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::split(c.text, c.separator), c.expected) << c.text;
}

TEST(GbkTextTest, TrimAndRemoveSpacesTouchOnlyAsciiAndIdeographicSpaces) {
    const std::string ideographic = "\xA1\xA1";
    EXPECT_EQ(text::trimSpaces("  a b  "), "a b");
    EXPECT_EQ(text::trimSpaces(ideographic + "a" + ideographic + " "), "a");
    EXPECT_EQ(text::trimSpaces("\ta\t"), "\ta\t");
    EXPECT_EQ(text::trimSpaces("   "), "");
    // A1 A1 inside "\xB0\xA1\xA1\x41" is not a space: B0 A1 is one character.
    EXPECT_EQ(text::trimSpaces("\xB0\xA1\xA1\x41 "), "\xB0\xA1\xA1\x41");
    EXPECT_EQ(text::removeSpaces("q=a b; c" + ideographic + "=1"), "q=ab;c=1");
}

TEST(GbkTextTest, ConversionsFoldFullWidthAndReadLikeTheCLibrary) {
    // The longest numeric prefix counts, and no prefix means 0. The integer reading stops at the
    // point or exponent, so "-3.5e2kg" is -350 as a number but -3 as an integer. Integers out of
    // range stop at the nearest int limit; leading zeros do not count towards overflow. "0x10"
    // gives 0, as hexadecimal is not read.
    const struct {
        std::string text;
        double number;
        int integer;
    } cases[] = {
        {"", 0, 0},
        {"abc", 0, 0},
        {"10", 10, 10},
        {"  -3.5e2kg", -350, -3},
        {"19.99", 19.99, 19},
        {"+7", 7, 7},
        {".5", 0.5, 0},
        {"5.", 5, 5},
        {"1e", 1, 1},
        {"1e+", 1, 1},
        {"20元", 20, 20},
        {gbk("１２．５"), 12.5, 12},
        {gbk("　３０"), 30, 30},
        {gbk("－４"), -4, -4},
        {"0x10", 0, 0},
        {"99999999999", 99999999999.0, 2147483647},
        {"-99999999999", -99999999999.0, -2147483647 - 1},
        {"2147483647", 2147483647.0, 2147483647},
        {"2147483648", 2147483648.0, 2147483647},
        {"-2147483648", -2147483648.0, -2147483647 - 1},
        {"-2147483649", -2147483649.0, -2147483647 - 1},
        {"000000000000000000000000000012", 12, 12},
        {"123456789012345678901234567890", 123456789012345678901234567890.0, 2147483647},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(text::toNumber(c.text), c.number) << c.text;
        EXPECT_EQ(text::toInteger(c.text), c.integer) << c.text;
    }
    // The full-width letter and the ideographic space become ASCII, while the Chinese character
    // keeps its two bytes.
    EXPECT_EQ(text::foldFullWidth(gbk("Ａ　男")), "A " + gbk("男"));
}

// Both comparisons are strict, and a difference of 0.00000001 counts as equal while 0.01 does not.
TEST(GbkTextTest, BoundComparisonsUseTheTolerance) {
    EXPECT_TRUE(text::isAbove(10.5, 10));
    EXPECT_FALSE(text::isAbove(10, 10));
    EXPECT_FALSE(text::isAbove(10.00000001, 10));
    EXPECT_TRUE(text::isBelow(19.99, 20));
    EXPECT_FALSE(text::isBelow(20, 20));
    EXPECT_FALSE(text::isBelow(19.99999999, 20));
}

TEST(GbkTextTest, CutAtNulKeepsTheBytesBeforeIt) {
    // The explicit length 5 is needed: built from the literal alone, the string would already end
    // at the NUL.
    EXPECT_EQ(text::cutAtNul(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(text::cutAtNul("abc"), "abc");
}

} // namespace
