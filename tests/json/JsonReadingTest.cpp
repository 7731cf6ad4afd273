// The document reads JSON with a reader of its own; these tests hold it to the grammar, and
// compare it with nlohmann/json's parser on many damaged variants of real answers.
#include "json/JsonDocument.h"

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "os/WholeFile.h"
#include "text/Codepage.h"

namespace {

using json::JsonDocument;

struct GrammarCase {
    const char* text;
    bool accepted;
    const char* jsonAfter; // the document's JSON text when accepted
};

TEST(JsonReadingTest, AcceptsExactlyTheJsonGrammar) {
    const GrammarCase cases[] = {
        {"0", true, "0"},
        {"-0.5e+2", true, "-50"},
        {"1E2", true, "100"},
        {"1e-400", true, "0"},
        {"18446744073709551615", true, "18446744073709552000"},
        {"-9223372036854775809", true, "-9223372036854776000"},
        {R"("\u00e9\ud83d\ude00\/\b")", true, "\"\xA8\xA6?/\\b\""},
        {R"({"a":1,"a":2,"b":3})", true, R"({"a":2,"b":3})"},
        // Numbers beyond the double range read as a script reads them; infinity writes as null.
        {"1e400", true, "null"},
        {"[1e400,-1E+999,0.5e309,"
         "1000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000]",
         true, "[null,null,null,null]"},
        {"1e308", true, "1e+308"},
        {"4.9e-324", true, "5e-324"},
        {"-1e-400", true, "0"},
        {"[0."
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "0000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000"
         "1,1e-99999999999]",
         true, "[0,0]"},
        // A surrogate without its partner is a character too; it has no GBK form.
        {R"("\ud83d")", true, "\"?\""},
        {R"("\ude00")", true, "\"?\""},
        {R"("a\ud83d\u0041")", true, "\"a?A\""},
        {R"("\ude00\ud83d")", true, "\"??\""},
        {R"("\ud83d\ud83d\ude00")", true, "\"??\""},
        {R"([[],{},[{}],""])", true, R"([[],{},[{}],""])"},
        {" \t\r\n[ 1 , 2 ]\n", true, "[1,2]"},
        {"01", false, ""},
        {"1.", false, ""},
        {".5", false, ""},
        {"+1", false, ""},
        {"-", false, ""},
        {"1e", false, ""},
        {"1e+", false, ""},
        {"0x10", false, ""},
        {"NaN", false, ""},
        {"Infinity", false, ""},
        {"tru", false, ""},
        {"nul", false, ""},
        {"True", false, ""},
        {R"("a)", false, ""},
        {"\"a\tb\"", false, ""}, // a raw control character inside a string
        {R"("\x41")", false, ""},
        {R"("\u12")", false, ""},
        {"[1,]", false, ""},
        {"[,1]", false, ""},
        {"[1 2]", false, ""},
        {R"({"a" 1})", false, ""},
        {R"({"a":})", false, ""},
        {R"({1:2})", false, ""},
        {"{", false, ""},
        {"]", false, ""},
        {"[1]]", false, ""},
        {"\f1", false, ""}, // form feed is no JSON white space
        {"/*c*/1", false, ""},
    };
    for (const GrammarCase& c : cases) {
        JsonDocument document;
        const bool accepted = document.Parse(c.text);
        EXPECT_EQ(accepted, c.accepted) << c.text;
        EXPECT_EQ(document.ToJson(), c.accepted ? c.jsonAfter : "null") << c.text;
    }
}

// Damages a JSON text at a few places with bytes that matter to the grammar.
std::string damaged(const std::string& text, std::mt19937& random) {
    static constexpr char kBytes[] = "{}[]\":,.\\-+eE0123456789 tfnu\t\nax";
    std::string out = text;
    std::uniform_int_distribution<int> edits(1, 3);
    const int count = edits(random);
    for (int k = 0; k < count && !out.empty(); ++k) {
        std::uniform_int_distribution<std::size_t> position(0, out.size() - 1);
        std::uniform_int_distribution<std::size_t> byte(0, sizeof kBytes - 2);
        const std::size_t at = position(random);
        switch (random() % 3) {
        case 0:
            out[at] = kBytes[byte(random)];
            break;
        case 1:
            out.insert(out.begin() + static_cast<std::ptrdiff_t>(at), kBytes[byte(random)]);
            break;
        default:
            out.erase(at, 1);
            break;
        }
    }
    return out;
}

TEST(JsonReadingTest, AgreesWithNlohmannOnDamagedAnswers) {
    const std::string seeds[] = {
        R"({"data":{"pageList":[{"title":"a\"b","n":-1.5e3,"z":null,"t":true,"f":false}],"paginator":{"pages":25}}})",
        R"([0,-0,12.5e-3,"\u0041\n",[],{},[[1]],{"k":{"k":[]}}])",
        R"({"a":"x\\y","b":[1,2,3],"c":{"d":"e"},"e":1E+2})",
    };
    std::mt19937 random(20240613);
    int compared = 0;
    for (const std::string& seed : seeds) {
        for (int round = 0; round < 3000; ++round) {
            const std::string text = damaged(seed, random);
            nlohmann::ordered_json reference;
            bool refused = false;
            bool beyondDoubleRange = false;
            try {
                reference = nlohmann::ordered_json::parse(text);
            } catch (const nlohmann::json::out_of_range&) {
                beyondDoubleRange = true; // nlohmann refuses what a script reads as infinity
            } catch (const nlohmann::json::exception&) {
                refused = true;
            }
            JsonDocument document;
            const bool accepted = document.Parse(text);
            if (refused || beyondDoubleRange) {
                EXPECT_EQ(accepted, beyondDoubleRange) << text;
                continue;
            }
            EXPECT_EQ(accepted, !reference.is_null()) << text;
            if (!accepted)
                continue;
            // The values agree: the document's JSON text reads back as the reference value.
            const auto written = nlohmann::ordered_json::parse(text::gbkToUtf8(document.ToJson()), nullptr, false);
            if (text.find("\\u") == std::string::npos) {
                EXPECT_EQ(written, reference) << text;
            }
            ++compared;
        }
    }
    EXPECT_GT(compared, 100); // the damage leaves enough texts valid to compare values
}

TEST(JsonReadingTest, AWideObjectKeepsTheFirstPlaceAndTheLastValueOfARepeatedName) {
    // Wide enough that names are looked up through an index rather than one by one.
    std::string text = "{";
    std::string expected = "{";
    for (int k = 0; k < 300; ++k) {
        text += "\"m" + std::to_string(k) + "\":" + std::to_string(k) + ",";
        expected += "\"m" + std::to_string(k) + "\":" + std::to_string(k == 5 ? 1005 : k == 250 ? 1250 : k) + ",";
    }
    text += R"("m5":1005,"late":{"m5":1,"m5":2},"m250":1250})";
    expected += R"("late":{"m5":2}})";
    JsonDocument document;
    ASSERT_TRUE(document.Parse(text));
    EXPECT_EQ(document.ToJson(), expected);
    EXPECT_EQ(document.GetMemberNames("").size(), 301u);
}

// Objects at one depth are read into room for as many members as the one before had; these
// texts make later ones longer, shorter, wide, and repeat names, against nlohmann's parser.
TEST(JsonReadingTest, SiblingObjectsOfAnyMemberCountReadAsNlohmannReadsThem) {
    std::string wide = R"([{"a":1,"b":2},{"b":0)";
    for (int k = 0; k < 70; ++k)
        wide += ",\"m" + std::to_string(k) + "\":" + std::to_string(k);
    wide += R"(,"b":7,"m3":33}])";
    const std::string texts[] = {
        R"([{"a":1,"b":2},{"a":1,"b":2,"c":3,"a":4},{"x":1}])",
        R"([{"a":1,"b":2},{"b":1,"b":5}])",
        R"([{"a":1,"b":2},{"b":1,"c":{"a":1},"b":5,"d":0}])",
        R"([{"b":{"c":1,"d":2}},{"b":{"c":1,"d":2,"e":3,"c":9}},{"b":{}}])",
        R"([{"axb":1,"ayb":2},{"ayb":1,"axb":2},{"axb":3,"axb":4}])",
        R"({"x":{"a":1},"y":[{"a":1,"a":2},{"b":1}],"z":{"a":[{"q":1,"r":2,"q":3}]}})",
        wide,
    };
    for (const std::string& text : texts) {
        JsonDocument document;
        ASSERT_TRUE(document.Parse(text)) << text;
        // Integers only, so both write the same compact text.
        EXPECT_EQ(document.ToJson(), nlohmann::ordered_json::parse(text).dump()) << text;
    }
}

TEST(JsonReadingTest, ReadsTheAnswerPageToTheSameValueAsNlohmann) {
    const auto file = os::readWholeFile(std::string(KESTRAVA_TEST_DATA_DIR) + "/answer_page_40.json");
    ASSERT_TRUE(file.has_value());
    JsonDocument document;
    ASSERT_TRUE(document.Parse(text::utf8ToGbk(*file)));
    const auto reference = nlohmann::ordered_json::parse(*file);
    const auto written = nlohmann::ordered_json::parse(text::gbkToUtf8(document.ToJson()));
    // Objects of ordered_json compare member by member in stored order.
    EXPECT_TRUE(written == reference);
}

} // namespace
