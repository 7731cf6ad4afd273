/*
 * Drives a JsonDocument through parsing, path reads, changes, copies and text conversion, and
 * compares its answers with expected texts. Much of it is tables: a loop feeds a row's input to
 * the document and streams that input or a label into the expectation, so a failure names its row.
 * ToJson serves as the witness of the whole state, which is how a refused change is told from an
 * applied one. Texts enter and leave the document in GBK while the literals here are UTF-8, so
 * non-ASCII input goes through parsed() or gbk() first. Rows that change a document start from a
 * freshly parsed one, so they don't depend on their order.
 */
#include "json/JsonDocument.h"

#include <charconv>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace {

using json::JsonDocument;
using text::gbk;

// Takes UTF-8, converts it to GBK and parses it. The check is an EXPECT because ASSERT needs a
// function returning void, so a document comes back even when the parse fails. The input must hold
// a non-null value, since Parse answers false for "null". Holding the result as const auto fixes
// only the pointer; tests still change the document through it.
std::unique_ptr<JsonDocument> parsed(const std::string& utf8Json) {
    auto document = std::make_unique<JsonDocument>();
    EXPECT_TRUE(document->Parse(text::utf8ToGbk(utf8Json))) << utf8Json;
    return document;
}

// ---------------------------------------------------------------------------------------------
// Parse

struct ParseCase {
    // Being a plain char pointer, a text in this table ends at its first NUL; the NUL case
    // therefore has a test of its own with an explicit length.
    const char* text;
    bool answer;
    // The whole value written compactly after the call, so blanks and line breaks of the input are
    // gone from it.
    const char* jsonAfter;
};

// A refused text leaves the document holding null, which ToJson writes as "null". That differs
// from a document without a value, for which ToJson gives an empty text. The valid text "null"
// also answers false, so false does not by itself mean a syntax error.
TEST(JsonDocumentTest, ParseAnswersWhetherTheTextGaveANonNullValue) {
    const ParseCase cases[] = {
        {R"({"a":1})", true, R"({"a":1})"},
        {"  {\n\"a\" : [ 1 , 2 ] }\r\n", true, R"({"a":[1,2]})"},
        {"[1,2]", true, "[1,2]"},
        {R"("abc")", true, R"("abc")"},
        {"42", true, "42"},
        {"false", true, "false"},
        {"", false, "null"},
        {"null", false, "null"},
        {"   ", false, "null"},
        {"{a:1}", false, "null"},   // names without quotes are script, not JSON
        {"{'a':1}", false, "null"}, // single quotes likewise
        {"1+2", false, "null"},
        {"alert('x')", false, "null"},
        {"(function(){return 1})()", false, "null"},
        {R"({"a":1} x)", false, "null"},
        {"[1,2", false, "null"},
        {R"({"a":1,})", false, "null"},
        {"<html><body>login</body></html>", false, "null"},
    };
    for (const ParseCase& c : cases) {
        // A new document for each row: the "null" expected after a refusal then comes from this
        // Parse, not from what an earlier row left behind.
        JsonDocument document;
        EXPECT_EQ(document.Parse(c.text), c.answer) << c.text;
        EXPECT_EQ(document.ToJson(), c.jsonAfter) << c.text;
        // After a refusal the reads must still be callable and answer empty, whether the path
        // names a member, an element or the whole value.
        if (!c.answer) {
            EXPECT_EQ(document.GetMemberText("a"), "") << c.text;
            EXPECT_EQ(document.GetMemberText("[0]"), "") << c.text;
            EXPECT_EQ(document.GetArrayLength(""), 0) << c.text;
        }
    }
}

TEST(JsonDocumentTest, ParseStopsAtTheFirstNulOfTheText) {
    JsonDocument document;
    // The length 11 counts "[1]", the NUL and the seven letters of "garbage". Without it the
    // string would be built only up to the NUL, and the test would pass whatever Parse did with
    // the rest.
    EXPECT_TRUE(document.Parse(std::string("[1]\0garbage", 11)));
    EXPECT_EQ(document.ToJson(), "[1]");
}

TEST(JsonDocumentTest, ParseRefusesNestingDeeperThan512Levels) {
    // Builds a balanced text of empty arrays inside each other; nested(3) is "[[[]]]". The
    // innermost array counts as a level, so nested(512) sits exactly on the limit.
    auto nested = [](std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); };
    JsonDocument document;
    EXPECT_TRUE(document.Parse(nested(512)));
    EXPECT_EQ(document.GetMemberKind(""), json::kindArray);
    EXPECT_EQ(document.ToJson(), nested(512));

    // 513 is the first depth refused, and 100000 is deep enough to trouble a parser that recurses
    // once per level. The document still held the 512-level value before this loop, so "null" also
    // shows that a refusal drops the old value.
    for (std::size_t depth : {513u, 100000u}) {
        EXPECT_FALSE(document.Parse(nested(depth))) << depth;
        EXPECT_EQ(document.ToJson(), "null") << depth;
    }
    // Unbalanced and object nesting are refused as well, without walking them.
    EXPECT_FALSE(document.Parse(std::string(200000, '[')));
    // A thousand objects, each the member of the one around it, closed by as many braces. The text
    // is valid JSON, so its depth is the only ground for refusing it.
    std::string objects;
    for (int k = 0; k < 1000; ++k)
        objects += R"({"a":)";
    objects += "1" + std::string(1000, '}');
    EXPECT_FALSE(document.Parse(objects));
    // Brackets inside strings do not count.
    EXPECT_TRUE(document.Parse(R"({"s":")" + std::string(1000, '[') + R"("})"));
    // Length 1000 shows the brackets arrived as the string's characters, none lost.
    EXPECT_EQ(document.GetArrayLength("s"), 1000);
}

TEST(JsonDocumentTest, NoChangeBuildsAValueDeeperThanParseAccepts) {
    // One level under the limit, so this text is acceptable by itself; in the changes below it is
    // the place it goes to that decides.
    const std::string deep511 = std::string(511, '[') + std::string(511, ']');
    JsonDocument document;
    ASSERT_TRUE(document.Parse(R"({"a":{"b":1}})"));
    document.SetMemberJson("a.b", deep511); // depth 2 + 511 levels: too deep
    // A change that would go too deep leaves the old value in place instead of removing or
    // truncating it.
    EXPECT_EQ(document.GetMemberText("a.b"), "1");
    document.SetMemberJson("a", deep511); // depth 1 + 511 = 512
    EXPECT_EQ(document.GetMemberKind("a"), json::kindArray);
    document.AppendToArray(deep511, "x", true); // x, its array, then the 511 levels
    // The arguments were the value, the path and the as-JSON flag. The refusal comes before
    // anything is stored: x is not even left behind as an empty array. The count is 1 for the root
    // object, 1 for the new array and 511 more, 513 in all.
    EXPECT_EQ(document.GetMemberKind("x"), json::kindNone);
}

// ---------------------------------------------------------------------------------------------
// Paths

struct PathCase {
    const char* path;
    // An empty text stands for a missing member, a null one and a malformed path alike;
    // GetMemberText gives the caller no way to tell them apart.
    const char* text;
};

// The root is an object with a member named "0", which lets "[0]" find something without an array.
// Blanks around dots and brackets are accepted, as in "list [0] . t", but a blank between two
// names, as in "o x", makes the path malformed.
TEST(JsonDocumentTest, GetMemberTextFollowsMemberPaths) {
    const auto document = parsed(
        R"({"a":[1,2,3],"o":{"x":"y","n":null,"in":{"deep":"z"}},"s":"text","list":[{"t":"first"},{"t":"second"}],)"
        R"("0":"zero","$v":"dollar","_u":"under","名称":"中文名"})");
    // Strings can be read into as well: "s" is "text", so "s.length" gives 4 and "s[1]" gives "e".
    // A quoted index works on an array like a bare one, so "list['1'].t" reaches the second
    // element.
    const PathCase cases[] = {
        {"a[2]", "3"},
        {"a[0]", "1"},
        {"o.x", "y"},
        {"o.in.deep", "z"},
        {"list[1].t", "second"},
        {"list [0] . t", "first"},
        {"o['x']", "y"},
        {"o[\"in\"][\"deep\"]", "z"},
        {"[0]", "zero"}, // rule M: a leading bracket joins without a dot
        {"['s']", "text"},
        {"$v", "dollar"},
        {"_u", "under"},
        {"a.length", "3"},
        {"s.length", "4"},
        {"s[1]", "e"},
        {"list['1'].t", "second"},
        // Missing members, and reading through a missing or null member.
        {"a[3]", ""},
        {"a[-1]", ""},
        {"o.n", ""},
        {"o.n.x", ""},
        {"missing", ""},
        {"missing.x", ""},
        {"s.x", ""},
        {"a[0].x", ""},
        // Rule M fails on the empty path; malformed paths fail.
        {"", ""},
        {".o", ""},
        {"o.", ""},
        {"o..x", ""},
        {"a[", ""},
        {"a[1", ""},
        {"a]", ""},
        {"a[x]", ""},
        {"a[1]x", ""},
        {"a[1.5]", ""},
        {"a[01x]", ""},
        {"1a", ""},
        {"o x", ""},
        {"o;alert(1)", ""},
        {"o['x", ""},
        {"o['x\\'']", ""},
        {"a[99999999999999999999]", ""},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(document->GetMemberText(c.path), c.text) << c.path;
    // Kept out of the table because path and answer must be converted to GBK first. It also shows
    // that a name outside ASCII needs no quotes in a path.
    EXPECT_EQ(document->GetMemberText(gbk("名称")), gbk("中文名"));
}

// Three rules turn a path into an address, and they differ only for the empty path and a leading
// bracket. GetMemberText and GetMemberDocument follow M, GetMemberJson, HasMember and
// GetMemberNumber follow D, and the array reads, GetMemberKind and GetMemberNames follow T. A path
// that works with one method can therefore find nothing with another.
TEST(JsonDocumentTest, EachOperationJoinsItsPathByItsRule) {
    // An array at the root makes the rules visible: its elements can be addressed by nothing but a
    // leading bracket.
    const auto array = parsed(R"(["first",{"k":"v"},[7,8]])");
    // Rule M: a leading bracket addresses the whole value's elements.
    EXPECT_EQ(array->GetMemberText("[0]"), "first");
    EXPECT_EQ(array->GetMemberText("[1].k"), "v");
    EXPECT_EQ(array->GetMemberDocument("[2]")->ToJson(), "[7,8]");
    // Rule D always puts a dot first: a leading bracket and the empty path fail.
    EXPECT_EQ(array->GetMemberJson("[0]"), "");
    EXPECT_EQ(array->GetMemberJson(""), "");
    EXPECT_FALSE(array->HasMember("[0]"));
    EXPECT_FALSE(array->HasMember(""));
    // The element at [2][0] is 7, so the 0 here means the path was refused, not that a zero was
    // read.
    EXPECT_EQ(array->GetMemberNumber("[2][0]"), 0);
    // Rule T takes the empty path as the whole value, and fails on a leading bracket.
    EXPECT_EQ(array->GetArrayLength(""), 3);
    EXPECT_EQ(array->GetMemberKind(""), json::kindArray);
    EXPECT_EQ(array->GetMemberKind("[0]"), json::kindNone);
    // The third element is an array of two, so an accepted path would have given 2.
    EXPECT_EQ(array->GetArrayLength("[2]"), 0);
    // The index comes first, then the path of the array, then the flag asking for JSON text, which
    // is how an object element is read as a text here.
    EXPECT_EQ(array->GetArrayItemText(1, "", true), R"({"k":"v"})");
    EXPECT_EQ(array->GetArrayItemText(0, "[2]"), "");
    EXPECT_EQ(array->GetMemberNames("").size(), 3u);

    const auto object = parsed(R"({"a":[1,2,3],"o":{"k":"v"}})");
    EXPECT_EQ(object->GetArrayLength("a"), 3);
    EXPECT_EQ(object->GetArrayItemText(1, "a"), "2");
    EXPECT_EQ(object->GetArrayItemText(1, "a", true), "2");
    // Index 3 is one past the end of three elements. Both this and the negative index answer an
    // empty text; reads don't count from the end as RemoveArrayItem does.
    EXPECT_EQ(object->GetArrayItemText(3, "a"), "");
    EXPECT_EQ(object->GetArrayItemText(-1, "a"), "");
    EXPECT_EQ(object->GetMemberKind("a"), json::kindArray);
    EXPECT_EQ(object->GetMemberKind("b"), json::kindNone);
    EXPECT_EQ(object->GetMemberJson("o"), R"({"k":"v"})");
    EXPECT_EQ(object->GetMemberText("o", true), R"({"k":"v"})");
    EXPECT_EQ(object->GetMemberText("missing", true), "");
    // A failed path still returns a document to call, one without a value. Its ToJson is empty,
    // where a member that is null would give "null".
    EXPECT_EQ(object->GetMemberDocument("")->ToJson(), ""); // rule M, empty path
    EXPECT_EQ(object->GetMemberText("", true), "");
    EXPECT_EQ(object->GetArrayItemDocument(0, "")->ToJson(), ""); // an object has no element 0
}

// ---------------------------------------------------------------------------------------------
// Kinds, numbers, lengths, names

TEST(JsonDocumentTest, GetMemberKindAnswersTheKindCodes) {
    // true and false answer kindObject, having no code of their own in this table. null answers
    // kindNone just as a missing member or a malformed path does, so kindNone does not prove that
    // a member is absent. The empty path asks about the whole value.
    const auto document =
        parsed(R"({"n":2.5,"i":-3,"s":"","o":{},"a":[],"t":true,"f":false,"z":null,"str":"ab","arr":[1]})");
    const std::pair<const char*, int> cases[] = {
        {"n", json::kindNumber},      {"i", json::kindNumber},      {"s", json::kindString},
        {"o", json::kindObject},      {"a", json::kindArray},       {"t", json::kindObject},
        {"f", json::kindObject},      {"z", json::kindNone},        {"missing", json::kindNone},
        {"z.x", json::kindNone},      {"", json::kindObject},       {"str.length", json::kindNumber},
        {"str[0]", json::kindString}, {"arr[0]", json::kindNumber}, {"bad[", json::kindNone},
    };
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(document->GetMemberKind(path), kind) << path;
}

// One stored number has two written forms, chosen by the as-JSON flag. Code that needs the exact
// value back must use the JSON form, because the plain text may have been rounded.
TEST(JsonDocumentTest, NumbersReadAsTextAsTheEngineWritesThem) {
    struct NumberCase {
        const char* literal;
        const char* text; // as-JSON flag off: at most 15 significant digits
        const char* json; // as-JSON flag on: the shortest form that reads back the same
    };
    // 12345678.123456789 has 8 digits before the point, so 15 significant digits leave 7 after it:
    // .1234568. 9007199254740993 is no double and becomes 9007199254740992; its plain text keeps
    // 15 digits and pads with a zero, ending in 990. Exponents appear from 1e21 upwards and for
    // 1e-7, while 0.000001 and 1e20 stay in fixed notation. Minus zero loses its sign.
    const NumberCase cases[] = {
        {"29.9", "29.9", "29.9"},
        {"30", "30", "30"},
        {"30.0", "30", "30"},
        {"30.50", "30.5", "30.5"},
        {"1234.56", "1234.56", "1234.56"},
        {"0.30000000000000004", "0.3", "0.30000000000000004"},
        {"12345678.123456789", "12345678.1234568", "12345678.12345679"},
        {"-2.5", "-2.5", "-2.5"},
        {"-0", "0", "0"},
        {"0", "0", "0"},
        {"583321725851", "583321725851", "583321725851"},
        {"0.000001", "0.000001", "0.000001"},
        {"1e-7", "1e-7", "1e-7"},
        {"1.5E3", "1500", "1500"},
        {"100000000000000000000", "100000000000000000000", "100000000000000000000"},
        {"1e21", "1e+21", "1e+21"},
        {"1.5e300", "1.5e+300", "1.5e+300"},
        {"9007199254740993", "9007199254740990", "9007199254740992"},
        {"-9223372036854775808", "-9223372036854780000", "-9223372036854776000"},
    };
    for (const NumberCase& c : cases) {
        const auto document = parsed(std::string(R"({"v":)") + c.literal + "}");
        EXPECT_EQ(document->GetMemberText("v"), c.text) << c.literal;
        EXPECT_EQ(document->GetMemberText("v", true), c.json) << c.literal;
        // GetMemberJson and ToJson write the number as the flagged GetMemberText does; only the
        // unflagged read shortens it to 15 digits.
        EXPECT_EQ(document->GetMemberJson("v"), c.json) << c.literal;
        EXPECT_EQ(document->ToJson(), std::string(R"({"v":)") + c.json + "}") << c.literal;
    }
}

// From 1e-6 up to 2^53 a script writes a number in fixed notation with the shortest digits
// that read back as it, which is what std::to_chars gives in fixed form (above 2^53 it pads
// those digits with zeros where to_chars writes the exact integer). Whole hundredths (the usual
// prices and rates), thousandths and their neighbouring doubles, up to 1e13 and beyond.
TEST(JsonDocumentTest, NumbersReadAsTheShortestFixedFormThatReadsBack) {
    std::vector<double> values;
    // Steps of one hundredth from -30.00 to 30.00, zero included; the zero is skipped further
    // down.
    for (long long k = -3000; k <= 3000; ++k)
        values.push_back(static_cast<double>(k) / 100);
    // A constant seed gives the same values on each run with the same standard library, so a
    // failure can be repeated.
    std::mt19937_64 random(13);
    std::uniform_int_distribution<long long> whole(-999'999'999'999'999LL, 999'999'999'999'999LL);
    for (int n = 0; n < 3000; ++n) {
        // Shifting by 0 to 39 bits spreads the sizes: unshifted numbers have up to 15 digits,
        // while a shift of 39 leaves about 1819 at most. Without it nearly all the values would be
        // huge.
        const long long k = whole(random) >> (n % 40);
        values.push_back(static_cast<double>(k) / 100);
        values.push_back(static_cast<double>(k) / 1000);
        // The next double above a short decimal usually needs 16 or 17 digits, which exercises the
        // long form that plain hundredths don't reach.
        values.push_back(std::nextafter(static_cast<double>(k) / 100, 1e300));
        // Integer division first, so the value is a whole multiple of a thousand: 1234567 gives
        // 1234000. These have trailing zeros that must be written but are not significant.
        values.push_back(static_cast<double>(k / 1000) * 1000);
    }
    // Counts the digits between the first and the last non-zero one, skipping the point: "-0.012"
    // has 2 and "1050" has 3. The text must contain a non-zero digit; for "0" both searches would
    // find nothing and the loop would read outside the text. The skip of zero in the loop below
    // keeps that from happening.
    auto significantDigits = [](std::string_view fixed) {
        const std::size_t first = fixed.find_first_not_of("-0.");
        const std::size_t last = fixed.find_last_not_of("0.");
        int digits = 0;
        for (std::size_t at = first; at <= last; ++at)
            digits += fixed[at] != '.' ? 1 : 0;
        return digits;
    };
    for (const double value : values) {
        // Only the range where both notations agree is compared. The lower bound also drops the
        // neighbour of zero made by nextafter, a tiny number a script writes with an exponent.
        if (value == 0 || std::fabs(value) < 1e-6 || std::fabs(value) >= 9007199254740992.0)
            continue;
        char buffer[64];
        // Copied into a string at once, because the next call writes into the same buffer. The
        // literal may use an exponent, the fixed form may not, so the document has to produce the
        // notation itself and can't just hand the input back.
        const std::string literal(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
        const std::string fixed(buffer, std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed).ptr);
        const auto document = parsed(R"({"v":)" + literal + "}");
        // ASSERT ends the test at the first mismatch; with thousands of values one wrong rule
        // would otherwise flood the output.
        ASSERT_EQ(document->GetMemberText("v", true), fixed) << literal;
        // The plain text equals the shortest form only if that form fits in 15 digits.
        // 0.30000000000000004 has 17 and reads as 0.3, so comparing it here would fail.
        if (significantDigits(fixed) <= 15) {
            ASSERT_EQ(document->GetMemberText("v"), fixed) << literal;
        }
    }
}

// The rounding happens when the number is stored, and is coarser than the 15 digits of a plain
// read. 1.23456789012345 has 15 digits and would survive the read, so the missing last two were
// cut by SetMemberNumber. Likewise -1234567.891234567 keeps 7 digits before the point and 6 after
// it, the last rounded up to 5.
TEST(JsonDocumentTest, SetMemberNumberStoresThirteenSignificantDigits) {
    struct Case {
        double number;
        const char* text;
    };
    const Case cases[] = {
        {29.9, "29.9"},
        {30, "30"},
        {0.1 + 0.2, "0.3"},
        {1.23456789012345, "1.234567890123"},
        {-1234567.891234567, "-1234567.891235"},
        {1e20, "100000000000000000000"},
        {123456789012345678.0, "123456789012300000"},
        {2.5e-8, "2.5e-8"},
    };
    for (const Case& c : cases) {
        JsonDocument document;
        // Needed before the change: a new document has no value and ignores SetMemberNumber.
        // OpenEngine gives it an empty object to add x to.
        document.OpenEngine();
        document.SetMemberNumber("x", c.number);
        EXPECT_EQ(document.GetMemberText("x"), c.text) << c.number;
        EXPECT_EQ(document.GetMemberKind("x"), json::kindNumber) << c.number;
    }
    JsonDocument document;
    document.OpenEngine();
    // JSON has no form for NaN or infinity. Both are dropped without creating the member, so
    // neither x nor y shows up, not even as null.
    document.SetMemberNumber("x", std::numeric_limits<double>::quiet_NaN());
    document.SetMemberNumber("y", std::numeric_limits<double>::infinity());
    EXPECT_EQ(document.ToJson(), "{}");
}

TEST(JsonDocumentTest, GetMemberNumberConvertsNumbersAndNumericStrings) {
    // A string converts only if all of it is a number, apart from blanks around it: " 7 " gives 7,
    // but "12abc" gives 0 and not 12. true also gives 0. Since 0 is the answer for missing members
    // and refused paths too, a caller who must tell these from a real zero needs HasMember.
    const auto document = parsed(R"({"n":29.9,"i":-7,"s":"12.5","sp":" 7 ","e":"1e3","neg":"-0.5","plus":"+4",)"
                                 R"("bad":"12abc","empty":"","word":"abc","t":true,"z":null,"o":{"k":1},"a":[5]})");
    const std::pair<const char*, double> cases[] = {
        {"n", 29.9}, {"i", -7},  {"s", 12.5},  {"sp", 7},      {"e", 1000}, {"neg", -0.5},
        {"plus", 4}, {"bad", 0}, {"empty", 0}, {"word", 0},    {"t", 0},    {"z", 0},
        {"o", 0},    {"o.k", 1}, {"a[0]", 5},  {"missing", 0}, {"", 0},     {"z.k", 0},
    };
    for (const auto& [path, number] : cases)
        EXPECT_DOUBLE_EQ(document->GetMemberNumber(path), number) << path;
}

TEST(JsonDocumentTest, GetArrayLengthCountsElementsAndCharacters) {
    std::string forty = "[";
    // Writes {"n":0} to {"n":39}, with a comma before each object but the first, because Parse
    // refuses a trailing one.
    for (int k = 0; k < 40; ++k)
        forty += (k ? ",{\"n\":" : "{\"n\":") + std::to_string(k) + "}";
    forty += "]";
    EXPECT_EQ(parsed(forty)->GetArrayLength(""), 40);

    // String lengths count UTF-16 units, not GBK bytes: "中文ab" is 4, and the emoji is a surrogate
    // pair, so with the x it makes 3. An object has no length unless it holds a member of that
    // name, which is then converted to a whole number: 7.9 gives 7 and the text "3" gives 3.
    const auto document = parsed(R"({"a":[1,[2,3],{}],"s":"中文ab","emoji":"\ud83d\ude00x","n":12,"o":{"k":1},)"
                                 R"("withLength":{"length":7.9},"textLength":{"length":"3"},"z":null,"e":[]})");
    const std::pair<const char*, int> cases[] = {
        {"a", 3}, {"a[1]", 2}, {"s", 4},       {"emoji", 3},      {"n", 0},          {"o", 0},
        {"e", 0}, {"z", 0},    {"missing", 0}, {"withLength", 7}, {"textLength", 3}, {"", 0},
    };
    for (const auto& [path, length] : cases)
        EXPECT_EQ(document->GetArrayLength(path), length) << path;
}

TEST(JsonDocumentTest, GetMemberNamesKeepsTheStoredOrder) {
    const auto document = parsed(
        R"({"b":1,"a":2,"c":{"z":1,"y":2,"中":3},"arr":["x","y","z"],"s":"text","e":{},"comma":{"x,y":1,"w":2}})");
    using Names = std::vector<std::string>;
    // An array's names are its indices as text. A member called "x,y" comes back as the two names
    // x and y, so the size of the answer can exceed the number of members, and a name from it need
    // not lead back to one.
    const std::pair<const char*, Names> cases[] = {
        {"", {"b", "a", "c", "arr", "s", "e", "comma"}},
        {"c", {"z", "y", gbk("中")}},
        {"arr", {"0", "1", "2"}},
        {"s", {}},
        {"e", {}},
        {"missing", {}},
        {"b", {}},
        {"comma", {"x", "y", "w"}}, // the names travel as one comma-separated text
        {"[0]", {}},
    };
    for (const auto& [path, names] : cases)
        EXPECT_EQ(document->GetMemberNames(path), names) << path;

    // A name is added at the end; setting an existing one keeps its place.
    document->SetMemberString("new", "v");
    document->SetMemberString("b", "changed");
    // Code that shows members in this order can rely on updates not moving them: b was given a new
    // value and is still first, while new went to the end.
    EXPECT_EQ(document->GetMemberNames(""), (Names{"b", "a", "c", "arr", "s", "e", "comma", "new"}));
}

// Zero, the empty string and false count as present; it is null that makes a stored member look
// absent. An element follows the same rule, so arr[0] is false though the array has that index.
TEST(JsonDocumentTest, HasMemberIsTrueForMembersThatExistAndAreNotNull) {
    const auto document = parsed(R"({"a":0,"s":"","f":false,"z":null,"o":{"k":[]},"arr":[null,1]})");
    const std::pair<const char*, bool> cases[] = {
        {"a", true},    {"s", true},    {"f", true},       {"z", false},     {"o.k", true},
        {"o.x", false}, {"z.x", false}, {"arr[0]", false}, {"arr[1]", true}, {"missing", false},
        {"", false},    {"[0]", false}, {"o.", false},
    };
    for (const auto& [path, has] : cases)
        EXPECT_EQ(document->HasMember(path), has) << path;
}

// ---------------------------------------------------------------------------------------------
// Changes

struct ChangeCase {
    const char* what;
    // Makes the change, or several in a row where a case needs an earlier step.
    std::function<void(JsonDocument&)> change;
    // For a change that must be refused this is the start text itself, so that text has to be
    // spelled exactly as ToJson writes it, without blanks.
    const char* jsonAfter;
};

// Applies each change to its own copy of the start value. Returning void is what permits
// ASSERT_TRUE here; if the start text fails to parse, this function returns and the remaining rows
// are skipped, but the calling test goes on.
void runChanges(const char* start, const std::vector<ChangeCase>& cases) {
    for (const ChangeCase& c : cases) {
        JsonDocument document;
        ASSERT_TRUE(document.Parse(start));
        c.change(document);
        EXPECT_EQ(document.ToJson(), c.jsonAfter) << c.what;
    }
}

TEST(JsonDocumentTest, ChangesOnAnObjectCreateMembersWhereAnAssignmentWould) {
    // One member of each sort a path may run into: an object, an array, a null and a string.
    const char* start = R"({"a":{"b":1},"arr":[1,2],"n":null,"s":"x"})";
    // Only the last step of a path is created: "m.c" does nothing because m is missing. Arrays
    // grow by index or length, with nulls in the gap, so arr[3] on two elements gives
    // [1,2,null,"v"]; index 2000000000 is refused rather than filled up. Setting arr.length
    // converts text, so "0" empties the array, but fractions and negatives change nothing.
    // AppendToArray creates a missing array and replaces a value that is not one. Reset gives an
    // object for 0 and 4, an array for 5, and ignores 3 and 6.
    runChanges(start,
               {
                   {"new member", [](JsonDocument& d) { d.SetMemberString("x", "v"); },
                    R"({"a":{"b":1},"arr":[1,2],"n":null,"s":"x","x":"v"})"},
                   {"nested new member", [](JsonDocument& d) { d.SetMemberString("a.c", "v"); },
                    R"({"a":{"b":1,"c":"v"},"arr":[1,2],"n":null,"s":"x"})"},
                   {"replace keeps place", [](JsonDocument& d) { d.SetMemberString("a", "v"); },
                    R"({"a":"v","arr":[1,2],"n":null,"s":"x"})"},
                   {"through missing", [](JsonDocument& d) { d.SetMemberString("m.c", "v"); }, start},
                   {"through null", [](JsonDocument& d) { d.SetMemberString("n.c", "v"); }, start},
                   {"through string", [](JsonDocument& d) { d.SetMemberString("s.c", "v"); }, start},
                   {"array element", [](JsonDocument& d) { d.SetMemberString("arr[1]", "v"); },
                    R"({"a":{"b":1},"arr":[1,"v"],"n":null,"s":"x"})"},
                   {"array grows", [](JsonDocument& d) { d.SetMemberString("arr[3]", "v"); },
                    R"({"a":{"b":1},"arr":[1,2,null,"v"],"n":null,"s":"x"})"},
                   {"array far index", [](JsonDocument& d) { d.SetMemberString("arr[2000000000]", "v"); }, start},
                   {"array name", [](JsonDocument& d) { d.SetMemberString("arr.foo", "v"); }, start},
                   {"array length as text", [](JsonDocument& d) { d.SetMemberString("arr.length", "0"); },
                    R"({"a":{"b":1},"arr":[],"n":null,"s":"x"})"},
                   {"array length cuts", [](JsonDocument& d) { d.SetMemberNumber("arr.length", 1); },
                    R"({"a":{"b":1},"arr":[1],"n":null,"s":"x"})"},
                   {"array length grows with nulls", [](JsonDocument& d) { d.SetMemberNumber("arr.length", 4); },
                    R"({"a":{"b":1},"arr":[1,2,null,null],"n":null,"s":"x"})"},
                   {"array length fraction", [](JsonDocument& d) { d.SetMemberNumber("arr.length", 1.5); }, start},
                   {"array length negative", [](JsonDocument& d) { d.SetMemberNumber("arr.length", -1); }, start},
                   {"array length not a number", [](JsonDocument& d) { d.SetMemberString("arr.length", "x"); }, start},
                   {"string length stays", [](JsonDocument& d) { d.SetMemberNumber("s.length", 0); }, start},
                   {"object index", [](JsonDocument& d) { d.SetMemberString("a[7]", "v"); },
                    R"({"a":{"b":1,"7":"v"},"arr":[1,2],"n":null,"s":"x"})"},
                   {"empty path", [](JsonDocument& d) { d.SetMemberString("", "v"); }, start},
                   {"leading bracket", [](JsonDocument& d) { d.SetMemberString("[0]", "v"); }, start},
                   {"malformed path", [](JsonDocument& d) { d.SetMemberString("a.b;x", "v"); }, start},
                   {"quotes and breaks kept", [](JsonDocument& d) { d.SetMemberString("a.b", "it's \"q\"\\\r\n\t"); },
                    R"({"a":{"b":"it's \"q\"\\\r\n\t"},"arr":[1,2],"n":null,"s":"x"})"},
                   {"string cut at NUL", [](JsonDocument& d) { d.SetMemberString("a.b", std::string("ab\0cd", 5)); },
                    R"({"a":{"b":"ab"},"arr":[1,2],"n":null,"s":"x"})"},
                   {"json member", [](JsonDocument& d) { d.SetMemberJson("a.b", R"([1,{"k":true}])"); },
                    R"({"a":{"b":[1,{"k":true}]},"arr":[1,2],"n":null,"s":"x"})"},
                   {"json null", [](JsonDocument& d) { d.SetMemberJson("s", "null"); },
                    R"({"a":{"b":1},"arr":[1,2],"n":null,"s":null})"},
                   {"json not json", [](JsonDocument& d) { d.SetMemberJson("a.b", "{bad"); }, start},
                   {"json script", [](JsonDocument& d) { d.SetMemberJson("a.b", "1+1"); }, start},
                   {"json empty", [](JsonDocument& d) { d.SetMemberJson("a.b", ""); }, start},
                   {"number", [](JsonDocument& d) { d.SetMemberNumber("a.b", 29.9); },
                    R"({"a":{"b":29.9},"arr":[1,2],"n":null,"s":"x"})"},
                   {"number through missing", [](JsonDocument& d) { d.SetMemberNumber("m.b", 1); }, start},
                   {"append creates array", [](JsonDocument& d) { d.AppendToArray("x", "list"); },
                    R"({"a":{"b":1},"arr":[1,2],"n":null,"s":"x","list":["x"]})"},
                   {"append twice",
                    [](JsonDocument& d) {
                        // The first call finds no list and creates it; the second must add to that
                        // array and not start another.
                        d.AppendToArray("x", "list");
                        d.AppendToArray("y", "list");
                    },
                    R"({"a":{"b":1},"arr":[1,2],"n":null,"s":"x","list":["x","y"]})"},
                   {"append raw", [](JsonDocument& d) { d.AppendToArray("3", "arr", true); },
                    R"({"a":{"b":1},"arr":[1,2,3],"n":null,"s":"x"})"},
                   {"append string", [](JsonDocument& d) { d.AppendToArray("3", "arr"); },
                    R"({"a":{"b":1},"arr":[1,2,"3"],"n":null,"s":"x"})"},
                   {"append raw not json", [](JsonDocument& d) { d.AppendToArray("{bad", "arr", true); }, start},
                   {"append replaces non-array", [](JsonDocument& d) { d.AppendToArray("v", "s"); },
                    R"({"a":{"b":1},"arr":[1,2],"n":null,"s":["v"]})"},
                   {"append through missing", [](JsonDocument& d) { d.AppendToArray("v", "m.k"); }, start},
                   {"append to whole object", [](JsonDocument& d) { d.AppendToArray("v", ""); }, R"(["v"])"},
                   {"item on object", [](JsonDocument& d) { d.SetArrayItem(2, "v"); },
                    R"({"a":{"b":1},"arr":[1,2],"n":null,"s":"x","2":"v"})"},
                   {"remove on object", [](JsonDocument& d) { d.RemoveArrayItem(0); }, start},
                   {"reset 5", [](JsonDocument& d) { d.Reset(5); }, "[]"},
                   {"reset 0", [](JsonDocument& d) { d.Reset(0); }, "{}"},
                   {"reset 4", [](JsonDocument& d) { d.Reset(4); }, "{}"},
                   {"reset 3", [](JsonDocument& d) { d.Reset(3); }, start},
                   {"reset 6", [](JsonDocument& d) { d.Reset(6); }, start},
                   {"root string", [](JsonDocument& d) { d.SetRootValue("a'b\"c"); }, R"("a'b\"c")"},
                   {"root raw", [](JsonDocument& d) { d.SetRootValue(R"([1,"x"])", true); }, R"([1,"x"])"},
                   {"root raw not json", [](JsonDocument& d) { d.SetRootValue("{bad", true); }, start},
               });
}

// Negative indices mean different things here. RemoveArrayItem counts them from the end and stops
// at the start, so on three elements -1 removes 30, while -3 and -10 both remove 10. SetArrayItem
// ignores them. An index past the end removes nothing, but setting one extends the array: index 4
// puts a null at 3.
TEST(JsonDocumentTest, ChangesOnAnArrayWorkOnItsElements) {
    const char* start = "[10,20,30]";
    runChanges(start,
               {
                   {"remove first", [](JsonDocument& d) { d.RemoveArrayItem(0); }, "[20,30]"},
                   {"remove middle", [](JsonDocument& d) { d.RemoveArrayItem(1); }, "[10,30]"},
                   {"remove last", [](JsonDocument& d) { d.RemoveArrayItem(-1); }, "[10,20]"},
                   {"remove -3", [](JsonDocument& d) { d.RemoveArrayItem(-3); }, "[20,30]"},
                   {"remove -10 from start", [](JsonDocument& d) { d.RemoveArrayItem(-10); }, "[20,30]"},
                   {"remove at end", [](JsonDocument& d) { d.RemoveArrayItem(3); }, start},
                   {"remove past end", [](JsonDocument& d) { d.RemoveArrayItem(99); }, start},
                   {"set item", [](JsonDocument& d) { d.SetArrayItem(1, "x"); }, R"([10,"x",30])"},
                   {"set item grows", [](JsonDocument& d) { d.SetArrayItem(4, "x"); }, R"([10,20,30,null,"x"])"},
                   {"set negative", [](JsonDocument& d) { d.SetArrayItem(-1, "x"); }, start},
                   {"set raw", [](JsonDocument& d) { d.SetArrayItem(0, R"({"k":1})", true); }, R"([{"k":1},20,30])"},
                   {"set raw not json", [](JsonDocument& d) { d.SetArrayItem(0, "'x'", true); }, start},
                   {"append", [](JsonDocument& d) { d.AppendToArray("y", ""); }, R"([10,20,30,"y"])"},
                   {"member on array", [](JsonDocument& d) { d.SetMemberString("k", "v"); }, start},
               });
    // A string can be read by index, yet its characters can't be set or removed, so both changes
    // leave it alone.
    runChanges(R"("text")", {
                                {"set item on string", [](JsonDocument& d) { d.SetArrayItem(0, "x"); }, R"("text")"},
                                {"remove on string", [](JsonDocument& d) { d.RemoveArrayItem(0); }, R"("text")"},
                            });
}

TEST(JsonDocumentTest, ADocumentWithoutValueAnswersEmptyEverywhereUntilOpenedOrParsed) {
    // The changes run first and the reads after them, so the reads also prove that none of the
    // changes, not even Reset or SetRootValue, gave the document a value. Only OpenEngine and
    // Parse do that in this test.
    auto checkEmpty = [](JsonDocument& document) {
        document.SetMemberString("a", "v");
        document.SetMemberJson("a", "1");
        document.SetMemberNumber("a", 1);
        document.AppendToArray("v", "a");
        document.AppendToArray("v", "");
        document.SetArrayItem(0, "v");
        document.RemoveArrayItem(0);
        document.Reset(5);
        document.SetRootValue("[1]", true);
        EXPECT_EQ(document.ToJson(), "");
        EXPECT_EQ(document.GetMemberText("a"), "");
        EXPECT_EQ(document.GetMemberJson("a"), "");
        EXPECT_EQ(document.GetMemberNumber("a"), 0);
        EXPECT_EQ(document.GetArrayLength(""), 0);
        EXPECT_EQ(document.GetArrayItemText(0, ""), "");
        EXPECT_EQ(document.GetMemberKind(""), json::kindNone);
        EXPECT_FALSE(document.HasMember("a"));
        EXPECT_TRUE(document.GetMemberNames("").empty());
        // Sub-documents and clones of a document without a value can still be called and have no
        // value themselves, so chained calls need no check in between.
        EXPECT_EQ(document.GetMemberDocument("a")->ToJson(), "");
        EXPECT_EQ(document.GetArrayItemDocument(0, "")->ToJson(), "");
        EXPECT_EQ(document.Clone()->ToJson(), "");
        EXPECT_EQ(document.name(), "da");
    };
    JsonDocument created;
    checkEmpty(created);
    // Parse needs no OpenEngine before it; it brings the value itself.
    EXPECT_TRUE(created.Parse(R"({"a":1})"));
    EXPECT_EQ(created.GetMemberText("a"), "1");

    // Closing drops the parsed value and puts the document back in the state of a new one, which
    // the second round of the same checks confirms.
    created.CloseEngine();
    checkEmpty(created);
    created.OpenEngine();
    // Reopening starts from an empty object; the {"a":1} held before closing does not return.
    EXPECT_EQ(created.ToJson(), "{}");
    created.SetMemberString("a", "v");
    EXPECT_EQ(created.ToJson(), R"({"a":"v"})");
}

// ---------------------------------------------------------------------------------------------
// Sub-documents and clones

TEST(JsonDocumentTest, MemberDocumentsAreIndependentCopies) {
    const auto source = parsed(R"({"o":{"k":"v","list":[1,2]},"arr":[{"t":"a"},{"t":"b"}],"z":null})");
    // GetMemberJson reads the same place straight from the source, so a copy that lost or
    // reordered something would differ from it. The paths used here are ones both path rules
    // accept.
    for (const char* path : {"o", "o.list", "arr", "arr[1]", "z"})
        EXPECT_EQ(source->GetMemberDocument(path)->ToJson(), source->GetMemberJson(path)) << path;
    // A member that is null gives a document holding null, while a missing one gives a document
    // without a value. This is a place where the two can be told apart, unlike GetMemberKind or
    // HasMember.
    EXPECT_EQ(source->GetMemberDocument("z")->ToJson(), "null");
    EXPECT_EQ(source->GetMemberDocument("missing")->ToJson(), "");
    EXPECT_EQ(source->GetMemberDocument("missing.x")->GetMemberKind(""), json::kindNone);
    EXPECT_EQ(source->GetArrayItemDocument(1, "arr")->ToJson(), R"({"t":"b"})");
    EXPECT_EQ(source->GetArrayItemDocument(2, "arr")->ToJson(), "");
    EXPECT_EQ(source->GetMemberDocument("o.k")->ToJson(), R"("v")");
    EXPECT_EQ(source->GetMemberDocument("arr.length")->ToJson(), "2");

    // Taken before the copies are changed; any change that leaked back into the source would show
    // up against it.
    const std::string before = source->ToJson();
    auto member = source->GetMemberDocument("o");
    auto item = source->GetArrayItemDocument(0, "arr");
    // Cloned before the reset below, so the clone can only show "[]" if it shares the value of
    // item. The source staying unchanged shows that this sharing stops at the copy.
    auto itemClone = item->Clone();
    member->SetMemberString("k", "changed");
    member->AppendToArray("3", "list", true);
    item->Reset(5);
    EXPECT_EQ(source->ToJson(), before);
    EXPECT_EQ(member->ToJson(), R"({"k":"changed","list":[1,2,3]})");
    EXPECT_EQ(itemClone->ToJson(), "[]"); // a clone of the copy shares the copy

    // And the other way round: changing the source leaves copies taken earlier as they were.
    auto list = source->GetMemberDocument("o.list");
    auto second = source->GetArrayItemDocument(1, "arr");
    // Changes the very array and object the two copies were taken from, since changes elsewhere in
    // the source would prove nothing.
    source->SetMemberString("o.list[0]", "x");
    source->SetMemberString("arr[1].t", "x");
    source->RemoveArrayItem(0);
    EXPECT_EQ(list->ToJson(), "[1,2]");
    EXPECT_EQ(second->ToJson(), R"({"t":"b"})");
    source->Reset(5);
    EXPECT_EQ(list->ToJson(), "[1,2]");
    // Documents taken from a document that is gone keep their value.
    auto nested = list->Clone();
    // Destroys the document the clone was made from. The clone must hold the shared value itself,
    // or the read that follows would reach into freed memory.
    list.reset();
    EXPECT_EQ(nested->GetArrayItemText(1, ""), "2");
}

// Changes made through either document, Reset and SetRootValue included, alter the one value both
// refer to. Parse, OpenEngine and CloseEngine instead alter which value a document refers to, so
// they end the sharing and leave the clone with what it had.
TEST(JsonDocumentTest, ClonesShareOneValue) {
    JsonDocument original;
    ASSERT_TRUE(original.Parse(R"({"a":1})"));
    auto clone = original.Clone();
    EXPECT_EQ(clone->name(), "da");
    clone->SetMemberString("b", "x");
    EXPECT_EQ(original.ToJson(), R"({"a":1,"b":"x"})");
    original.Reset(5);
    EXPECT_EQ(clone->ToJson(), "[]");
    auto taken = original.GetMemberDocument("[0]");
    original.AppendToArray("y", "");
    EXPECT_EQ(clone->ToJson(), R"(["y"])");
    clone->SetRootValue("s");
    EXPECT_EQ(original.ToJson(), R"("s")");

    // Parse and OpenEngine give the document a value of its own; the clone keeps the old one.
    EXPECT_TRUE(original.Parse("[1]"));
    EXPECT_EQ(clone->ToJson(), R"("s")");
    // A new clone is needed because the first one stayed with "s" when the original parsed "[1]".
    auto secondClone = original.Clone();
    original.OpenEngine();
    EXPECT_EQ(secondClone->ToJson(), "[1]");
    EXPECT_EQ(original.ToJson(), "{}");
    // Closing lets go of the original's own value only; the clone's "[1]" was left behind earlier
    // by OpenEngine and is still readable.
    original.CloseEngine();
    EXPECT_EQ(secondClone->ToJson(), "[1]");
    EXPECT_EQ(original.ToJson(), "");
}

// ---------------------------------------------------------------------------------------------
// Texts: GBK in and out, escapes, NUL

TEST(JsonDocumentTest, ChineseTextsRoundTripThroughGbk) {
    const std::string title = gbk("韩版男装夏季纯棉T恤 第1款");
    JsonDocument document;
    document.OpenEngine();
    document.SetMemberString(gbk("标题"), title);
    document.AppendToArray(gbk("男装"), "words");
    // The JSON text handed in is GBK as well, and its names can afterwards be used in paths.
    document.SetMemberJson("o", gbk(R"({"店铺":"品牌旗舰店"})"));
    EXPECT_EQ(document.GetMemberText(gbk("标题")), title);
    EXPECT_EQ(document.GetArrayItemText(0, "words"), gbk("男装"));
    EXPECT_EQ(document.GetMemberText(gbk("o.店铺")), gbk("品牌旗舰店"));
    // Counts characters: the title has 11 Chinese ones plus T, a blank and 1, which makes 14,
    // though its GBK form takes 25 bytes.
    EXPECT_EQ(document.GetArrayLength(gbk("标题")), 14);
    EXPECT_EQ(document.ToJson(),
              gbk(R"({"标题":"韩版男装夏季纯棉T恤 第1款","words":["男装"],"o":{"店铺":"品牌旗舰店"}})"));
    EXPECT_EQ(document.GetMemberNames(""), (std::vector<std::string>{gbk("标题"), "words", "o"}));

    // A whole document converted to GBK parses back to the same texts.
    JsonDocument copy;
    // ToJson already gives GBK, the encoding Parse takes, so the text goes in unconverted; running
    // it through utf8ToGbk would damage it.
    ASSERT_TRUE(copy.Parse(document.ToJson()));
    EXPECT_EQ(copy.GetMemberText(gbk("标题")), title);
    EXPECT_EQ(copy.ToJson(), document.ToJson());
}

TEST(JsonDocumentTest, CharactersWithoutAGbkFormComeBackAsQuestionMarks) {
    // The characters are written as escapes, plain ASCII that passes the conversion to GBK
    // untouched. Written directly they would be lost before Parse saw them, and the test would say
    // nothing about the way back.
    const auto document = parsed(R"({"hangul":"\uac00 x","emoji":"\ud83d\ude00","mixed":"男装\uac00","k\uac00":1})");
    EXPECT_EQ(document->GetMemberText("hangul"), "? x");
    // Two UTF-16 units, but one character, hence one question mark.
    EXPECT_EQ(document->GetMemberText("emoji"), "?");
    EXPECT_EQ(document->GetMemberText("mixed"), gbk("男装") + "?");
    EXPECT_EQ(document->GetMemberJson("mixed"), gbk(R"("男装)") + "?\"");
    EXPECT_EQ(document->GetMemberNames("").back(), "k?");
}

TEST(JsonDocumentTest, ALoneSurrogateIsOneCharacterWithoutAGbkForm) {
    const auto document = parsed(R"({"t":"a\ud83dB","u":"\ude00","r":"\ufffd","k\ud83d":[1]})");
    EXPECT_EQ(document->GetMemberText("t"), "a?B");
    // The surrogate without its partner counts as one unit, so it shifts nothing: B is still at
    // index 2.
    EXPECT_EQ(document->GetArrayLength("t"), 3);
    EXPECT_EQ(document->GetMemberText("t[1]"), "?");
    EXPECT_EQ(document->GetMemberText("t[2]"), "B");
    EXPECT_EQ(document->GetMemberText("u"), "?");
    EXPECT_EQ(document->GetMemberNames("").back(), "k?");
    // Written as json2.js writes it: the surrogate as it is, U+FFFD escaped.
    EXPECT_EQ(document->ToJson(), R"({"t":"a?B","u":"?","r":"\ufffd","k?":[1]})");
}

// A value cut at the NUL looks complete to the caller, and one that starts with a NUL looks empty.
// Where such texts matter, the JSON form or the length shows that there is more.
TEST(JsonDocumentTest, TextsHandedBackEndAtTheFirstNul) {
    const auto document = parsed(R"({"s":"ab\u0000cd","only":"\u0000x","arr":["x\u0000y"]})");
    EXPECT_EQ(document->GetMemberText("s"), "ab");
    EXPECT_EQ(document->GetMemberText("only"), "");
    EXPECT_EQ(document->GetArrayItemText(0, "arr"), "x");
    // The stored string keeps all five units, a, b, the NUL, c and d; the cut happens only when
    // the text is handed out.
    EXPECT_EQ(document->GetArrayLength("s"), 5);
    // In JSON text the NUL is an escape, so nothing is cut.
    EXPECT_EQ(document->GetMemberJson("s"), R"("ab\u0000cd")");
    EXPECT_EQ(document->GetArrayItemText(0, "arr", true), R"("x\u0000y")");
}

TEST(JsonDocumentTest, JsonTextEscapesAsJson2Does) {
    struct Case {
        const char* escaped; // the string in the parsed text
        const char* written; // as the document writes it back
    };
    // The escape \/ is read as a plain slash and written without the backslash. U+0605 and U+200B
    // lie right beside escaped characters and mark where escaping stops. The é does have a GBK
    // form, the two bytes A8 A6, and so comes back as itself.
    const Case cases[] = {
        {R"(\"q\" \\ \/)", R"(\"q\" \\ /)"},
        {R"(\b\t\n\f\r)", R"(\b\t\n\f\r)"},
        {R"(\u0001\u001f\u007f\u009f)", R"(\u0001\u001f\u007f\u009f)"},
        {R"(\u00ad\u0600\u0604\u070f\u17b4\u17b5)", R"(\u00ad\u0600\u0604\u070f\u17b4\u17b5)"},
        {R"(\u200c\u200f\u2028\u2029\u202f\u2060\u206f\ufeff)", R"(\u200c\u200f\u2028\u2029\u202f\u2060\u206f\ufeff)"},
        {R"(\u0605\u200b)", "??"}, // not escaped: written as themselves, then cut to GBK
        {R"(<span class=H>x</span> & ' é)", "<span class=H>x</span> & ' \xA8\xA6"},
    };
    for (const Case& c : cases) {
        // The table's raw strings hold the backslashes as characters, so it is the document's
        // parser that decodes them and not the C++ compiler.
        const auto document = parsed(std::string(R"({"s":")") + c.escaped + R"("})");
        EXPECT_EQ(document->GetMemberJson("s"), std::string("\"") + c.written + "\"") << c.escaped;
    }
    // U+FFF0..U+FFFF are escaped too; checked through the UTF-8 JSON text before GBK.
    const auto specials = parsed(R"({"s":"\ufff0\uffff"})");
    EXPECT_EQ(specials->GetMemberJson("s"), R"("\ufff0\uffff")");
}

// ---------------------------------------------------------------------------------------------
// A real answer page, read the way the page reading reads it

TEST(JsonDocumentTest, ReadsAFortyItemAnswerPageInPageReadingOrder) {
    const auto file = os::readWholeFile(std::string(KESTRAVA_TEST_DATA_DIR) + "/answer_page_40.json");
    // Must stop the test here, because the next statement reads the optional's content.
    ASSERT_TRUE(file.has_value());
    const std::string answer = text::utf8ToGbk(*file);

    JsonDocument page;
    ASSERT_TRUE(page.Parse(answer));
    const std::string before = page.ToJson();

    // Walks from the page to the list anew on each call. The intermediate data document ends with
    // the lambda, which is fine because a member document keeps its value after the one it came
    // from is gone.
    auto pageList = [&page] {
        auto data = page.GetMemberDocument("data");
        return data->GetMemberDocument("pageList");
    };
    const int count = pageList()->GetArrayLength("");
    // The loop and the reads by position below depend on this count, so a different one ends the
    // test.
    ASSERT_EQ(count, 40);
    {
        auto data = page.GetMemberDocument("data");
        auto paginator = data->GetMemberDocument("paginator");
        EXPECT_EQ(paginator->GetMemberText("pages"), "25");
    }

    // The order matters: the checks below use positions, with the title at 0, the numbers at 1 to
    // 7 and the address at 8. A member added or moved here means changing those indices too.
    const char* members[] = {"title",   "totalNum",  "biz30day",  "totalFee",  "dayLeft",
                             "zkPrice", "tkCommFee", "eventRate", "auctionUrl"};
    std::vector<std::vector<std::string>> rows;
    for (int n = 0; n < count; ++n) {
        auto item = pageList()->GetArrayItemDocument(n, "");
        std::vector<std::string> row;
        // Reads in the order of the table, so position k of the row belongs to members[k].
        for (const char* member : members)
            row.push_back(item->GetMemberText(member));
        // Every member read as text matches the member's JSON form (numbers) or its content.
        for (std::size_t k = 1; k < 8; ++k)
            EXPECT_EQ(row[k], item->GetMemberJson(members[k])) << n << ' ' << members[k];
        // The markup around the keyword is part of the title and comes through GetMemberText
        // unaltered; removing it is left to the caller.
        EXPECT_NE(row[0].find(gbk("<span class=H>男装</span>")), std::string::npos) << n;
        // The titles are numbered from 1 and n from 0, so this also checks that items come back in
        // the order of the page.
        EXPECT_NE(row[0].find(gbk("第") + std::to_string(n + 1) + gbk("款")), std::string::npos) << n;
        EXPECT_EQ(row[8], "http://item.example.net/item.htm?id=" + item->GetMemberText("auctionId")) << n;
        EXPECT_EQ(item->GetMemberText("hasRecommended"), "") << n;
        // Moved only after the last check on row, which is empty or unspecified from here on.
        rows.push_back(std::move(row));
    }
    EXPECT_EQ(rows[0], (std::vector<std::string>{gbk("韩版<span class=H>男装</span>新款百搭夏季T恤 2024新款 第1款"),
                                                 "1428", "8423", "52179.12", "41", "119.79", "36.54", "30.5",
                                                 "http://item.example.net/item.htm?id=583321725851"}));
    // Index 40 is one past the last of forty items; the document returned has no value, and
    // reading its title gives an empty text.
    EXPECT_EQ(pageList()->GetArrayItemDocument(40, "")->GetMemberText("title"), "");
    // Reading left the answer as it was.
    EXPECT_EQ(page.ToJson(), before);
}

} // namespace
