/*
 * Tests whether a title contains at least one keyword from a list separated by pipes. A single
 * table drives one parameterized test, with titles and lists as GBK bytes, and the emphasis lies
 * on double-byte characters, empty pieces and line breaks.
 */
#include "listtools/KeywordMatch.h"

#include <string>

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

struct MatchCase {
    const char* name;
    std::string title;
    std::string keywords;
    bool matches;
};

// GBK bytes: 中 = D6 D0, 文 = CE C4. The trail byte of 中 followed by the lead byte of 文
// gives D0 CE, which must not be found across that boundary.
const std::string kZhongWen = "\xD6\xD0\xCE\xC4";

// Matching goes by whole characters: "b" is not found in "\x81b", where it is a trail byte, but is
// found in "\x81bb". An empty piece, as in "x||y", matches any title except an empty one, while a
// trailing separator adds no such piece. Line breaks and spaces are part of the keyword. The
// literals "\x81" and "b" are written apart because b is a hex digit and would otherwise be read
// into the escape.
const MatchCase kCases[] = {
    {"SingleKeywordInTitle", "men shirt", "shirt", true},
    {"SecondOfThreeKeywords", "men shirt", "dress|shirt|coat", true},
    {"NoKeywordInTitle", "men shirt", "dress|coat", false},
    {"CaseSensitiveLowerKeyword", "MEN SHIRT", "shirt", false},
    {"CaseSensitiveUpperKeyword", "men shirt", "SHIRT", false},
    {"ChineseKeyword", text::gbk("男装衬衫"), text::gbk("女装|衬衫"), true},
    {"ChineseKeywordAbsent", text::gbk("男装衬衫"), text::gbk("女装|裤子"), false},
    {"NoMatchAcrossCharacterBoundary", kZhongWen, "\xD0\xCE", false},
    {"NotFoundAtTrailByte",
     "\x81"
     "b",
     "b", false},
    {"FoundAfterDoubleByteCharacter",
     "\x81"
     "bb",
     "b", true},
    {"PipeAsTrailByteIsNoSeparator", "b", "\x81|b", false},
    {"KeywordEndingInPipeTrailByte", "a\x81|b", "\x81|", true},
    {"EmptyPieceInMiddleMatchesAnyTitle", "anything", "x||y", true},
    {"LeadingSeparatorMatchesAnyTitle", "anything", "|x", true},
    {"EmptyPieceDoesNotMatchEmptyTitle", "", "x||y", false},
    {"TrailingSeparatorAddsNoEmptyPiece", "abc", "x|y|", false},
    {"EmptyListMatchesNothing", "anything", "", false},
    {"EmptyListEmptyTitle", "", "", false},
    {"KeywordsOnLinesFormOneKeyword", "shirt", "shirt\r\ncoat", false},
    {"KeywordsOnLinesMatchTitleWithLineBreak", "a shirt\r\ncoat b", "shirt\r\ncoat", true},
    {"TrailingLineBreakBelongsToKeyword", "shirt coat", "dress|shirt\r\n", false},
    {"SpacesBelongToPiece", "shirt", " shirt", false},
    {"KeywordLongerThanTitle", "ab", "abc", false},
    {"WholeTitleIsKeyword", "abc", "abc", true},
};

class KeywordMatchTest : public testing::TestWithParam<MatchCase> {};

TEST_P(KeywordMatchTest, AnswersWhetherTitleHoldsAKeyword) {
    const MatchCase& c = GetParam();
    EXPECT_EQ(listtools::matchesFilterKeyword(c.title, c.keywords), c.matches);
}

INSTANTIATE_TEST_SUITE_P(Table, KeywordMatchTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<MatchCase>& info) { return std::string(info.param.name); });

} // namespace
