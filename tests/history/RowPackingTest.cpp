// The compact forms of a recorded row: every text and link reads back byte for byte, and
// bytes that are no packed text are refused rather than read past.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/RowPacking.h"

namespace {

using history::putText;
using history::takeText;

struct TextCase {
    std::string text;
    std::size_t packedSize; // bytes putText writes for it
};

TEST(RowPacking, EveryTextReadsBackAsItWent) {
    const std::vector<TextCase> cases = {
        {"", 1},
        {"0", 1},
        {"5", 1},
        {"12", 2},    // 120 * 2 needs two bytes
        {"56.78", 3}, // 56782 * 2
        {"0.05", 1},  // 52 * 2
        {"0.0", 1},   // 1 * 2
        {"1.50", 2},  // the trailing zero stays
        {"46899.67", 4},
        {"12345678901234567", 9},       // 17 digits: the most that pack
        {"123456789012345678", 1 + 18}, // 18 digits: kept as bytes
        {"1.123456789", 5},             // nine decimals
        {"1.1234567891", 1 + 12},       // ten: bytes
        {"007", 1 + 3},                 // a leading zero would be lost
        {"-3", 1 + 2},
        {"1e5", 1 + 3},
        {"12.", 1 + 3},
        {".5", 1 + 2},
        {"1.2.3", 1 + 5},
        {" 12", 1 + 3},
        {"\xC9\xCC\xC6\xB7", 1 + 4},     // GBK
        {std::string("a\0b", 3), 1 + 3}, // a NUL inside
        {std::string(200, 'x'), 2 + 200},
    };
    std::string packed;
    for (const TextCase& c : cases) {
        const std::size_t before = packed.size();
        putText(packed, c.text);
        EXPECT_EQ(packed.size() - before, c.packedSize) << '"' << c.text << '"';
    }
    std::size_t at = 0;
    for (const TextCase& c : cases)
        EXPECT_EQ(takeText(packed, at), c.text);
    EXPECT_EQ(at, packed.size());
}

TEST(RowPacking, BytesThatAreNoTextAreRefused) {
    std::string packed;
    putText(packed, "abcdef");
    for (std::size_t cut = 0; cut < packed.size(); ++cut) {
        std::size_t at = 0;
        EXPECT_FALSE(takeText(packed.substr(0, cut), at)) << cut;
    }
    // A number that never ends, and one longer than 64 bits.
    std::size_t at = 0;
    EXPECT_FALSE(history::takeVarint(std::string(3, '\x80'), at));
    at = 0;
    EXPECT_FALSE(history::takeVarint(std::string(9, '\xFF') + '\x02', at));
    at = 0;
    EXPECT_EQ(history::takeVarint(std::string(9, '\xFF') + '\x01', at), UINT64_MAX);
}

TEST(RowPacking, LinksSplitAtTheirTrailingNumberAndJoinBack) {
    struct LinkCase {
        std::string link;
        std::string prefix;
        std::int64_t tail;
    };
    const std::vector<LinkCase> cases = {
        {"http://item.example/item.htm?id=576505670000", "http://item.example/item.htm?id=", 576505670000},
        {"http://m/0", "http://m/", 0},
        {"http://m/007", "http://m/007", -1},                             // a leading zero: whole
        {"http://m/123456789012345678", "http://m/", 123456789012345678}, // 18 digits
        {"http://m/1234567890123456789", "http://m/1234567890123456789", -1},
        {"http://m/a", "http://m/a", -1},
        {"42", "", 42},
        {"", "", -1},
    };
    for (const LinkCase& c : cases) {
        const history::SplitLink split = history::splitLink(c.link);
        EXPECT_EQ(split.prefix, c.prefix) << c.link;
        EXPECT_EQ(split.tail, c.tail) << c.link;
        EXPECT_EQ(history::joinLink(split.prefix, split.tail), c.link);
    }
}

TEST(RowPacking, RunListsReadBackAndRefuseRepeatsAndDamage) {
    const std::vector<std::int64_t> runs = {1, 2, 300, 70000};
    EXPECT_EQ(history::unpackRuns(history::packRuns(runs)), runs);
    EXPECT_EQ(history::unpackRuns(""), std::vector<std::int64_t>{});
    EXPECT_FALSE(history::unpackRuns(std::string("\x01\x00", 2))); // a run twice
    EXPECT_FALSE(history::unpackRuns("\x81"));                     // cut short
}

} // namespace
