/*
 * Fixes how cookies from an answer are merged into the stored cookie text, and how the helpers for
 * cookie names and duplicate entries behave. A merge rewrites both of its string arguments and
 * also returns the new cookie text, so the tests check all three. One test chains two merges,
 * because entries are treated differently once they have become old ones.
 */
#include "web/Cookies.h"

#include <gtest/gtest.h>

#include "text/Codepage.h"

namespace {

// The first two strings go into the merge, and the expected ones are what those same variables
// hold afterwards.
struct MergeCase {
    const char* name;
    std::string cookieText;
    std::string returned;
    std::string expectedCookieText;
    std::string expectedReturned;
};

TEST(CookieMerge, Cases) {
    const std::string ideographicSpace = "\xA1\xA1";
    // Answer entries come first, then the old ones whose names the answer lacks: "a=1; b=2" merged
    // with "b=3; " gives "b=3; a=1". The value "deleted" drops both the answer entry and the old
    // cookie of that name, but the returned text still shows it.
    const MergeCase cases[] = {
        {"answer cookies into empty text", "", "a=1; b=2; ", "a=1; b=2", "a=1;b=2;"},
        {"answer replaces same name, older follow", "a=1; b=2", "b=3; ", "b=3; a=1", "b=3;"},
        {"deleted value removes the cookie", "a=1; b=2", "b=deleted; ", "a=1", "b=deleted;"},
        {"no returned cookies", "a=1", "", "a=1", ""},
        {"two answer entries with one name both stay", "", "a=1; a=2; ", "a=1; a=2", "a=1;a=2;"},
        {"equal answer entries written once", "", "a=1; a=1; ", "a=1", "a=1;a=1;"},
        {"space inside a value goes", "", "q=a b; ", "q=ab", "q=ab;"},
        {"deleted compares case-sensitively", "", "x=DELETED; ", "x=DELETED", "x=DELETED;"},
        {"entry without = is its own name", "flag=1", "flag; ", "flag", "flag;"},
        {"empty cookie from a line without ;", "", "; ", "", ";"},
        {"empty entry between two stays", "", "a=1; ; b=2; ", "a=1; ; b=2", "a=1;;b=2;"},
        {"short entry never counts as deleted", "", "deleted; ", "deleted", "deleted;"},
        {"old entries with one name: first survives", "a=1; a=2; b=1", "", "a=1; b=1", ""},
        {"ideographic spaces removed too", "a=1;" + ideographicSpace + "b=2", "", "a=1; b=2", ""},
        {"old cookie named like a deleted answer cookie also goes", "b=2; c=3", "b=deleted; ", "c=3", "b=deleted;"},
    };
    for (const MergeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh copies, since the merge changes its arguments and the table is const.
        std::string cookieText = c.cookieText;
        std::string returned = c.returned;
        const std::string result = web::mergeCookies(cookieText, returned);
        EXPECT_EQ(cookieText, c.expectedCookieText);
        EXPECT_EQ(result, c.expectedCookieText);
        EXPECT_EQ(returned, c.expectedReturned);
    }
}

// Differing answer entries that share a name both survive their own merge. In the next one they
// are old entries, of which the first per name stays, so a=2 goes.
TEST(CookieMerge, LaterMergeWithoutCookiesFoldsSameNames) {
    std::string cookieText;
    std::string returned = "a=1; a=2; ";
    web::mergeCookies(cookieText, returned);
    EXPECT_EQ(cookieText, "a=1; a=2");
    // The first merge leaves its cookies in here; without clearing, they would be merged again as
    // a new answer.
    returned.clear();
    web::mergeCookies(cookieText, returned);
    EXPECT_EQ(cookieText, "a=1");
}

// The name ends at the first "=" and loses its surrounding spaces; an entry without "=" is all
// name.
TEST(CookieName, Cases) {
    const struct {
        std::string entry;
        std::string name;
    } cases[] = {
        {"a=1", "a"}, {" a =1", "a"}, {"flag", "flag"}, {"  flag  ", "flag"}, {"=v", ""}, {"", ""}, {"a=b=c", "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(web::cookieName(c.entry), c.name);
    }
}

// The first occurrence keeps its place. In "|a||a" the pieces are "", "a", "", "a", so "" and "a"
// remain and join to "|a".
TEST(RemoveDuplicates, Cases) {
    const struct {
        std::string text;
        std::string separator;
        std::string expected;
    } cases[] = {
        {"a; b; a", "; ", "a; b"}, {"", "; ", ""},       {"a; a; a", "; ", "a"},
        {"a|b|a|", "|", "a|b"},    {"|a||a", "|", "|a"}, {"x", "; ", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(web::removeDuplicates(c.text, c.separator), c.expected);
    }
}

} // namespace
