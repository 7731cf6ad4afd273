#include "text/Codepage.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#ifndef _WIN32
#include <iconv.h>
#endif

namespace {

TEST(CodepageTest, TheStartUpCheckFindsGbkHereAndNoGbkUnderAnotherName) {
    EXPECT_EQ(text::gbkConversionProblem(), "");
    const std::string missing = text::gbkConversionProblem("NO-SUCH-CODEPAGE");
    EXPECT_NE(missing.find("NO-SUCH-CODEPAGE (GBK)"), std::string::npos) << missing;
    // A converter that is there but is no GBK: "中" does not come through it.
    const char* latin = text::gbkConverterName() == "936" ? "1252" : "LATIN1";
    EXPECT_NE(text::gbkConversionProblem(latin), "");
}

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

// Characters met before are answered from per-thread tables; a text that also holds something
// only the converters answer (an invalid pair, a lone lead byte, a character without a
// counterpart) must still come out whole, the second time as the first.
TEST(CodepageTest, TextsMixingKnownCharactersWithUnmappedOnesConvertTheSameEveryTime) {
    const struct {
        const char* gbk;
        const char* utf8;
    } toUtf8[] = {
        {"\xC4\xE3\x81\x20\xC4\xE3", "\xE4\xBD\xA0?\xE4\xBD\xA0"},        // 你, an invalid pair eating a space, 你
        {"\xC4\xE3\xFE\xFE", "\xE4\xBD\xA0?"},                            // a user-defined code
        {"\xC4\xE3\x80\xC4\xE3", "\xE4\xBD\xA0\xE2\x82\xAC\xE4\xBD\xA0"}, // the euro sign between
        {"x\xC4\xE3\xC4", "x\xE4\xBD\xA0?"},                              // a lead byte at the end
    };
    const struct {
        const char* utf8;
        const char* gbk;
    } toGbk[] = {
        {"\xE4\xBD\xA0\xEA\xB0\x80\xE4\xBD\xA0", "\xC4\xE3?\xC4\xE3"}, // 你가你
        {"\xE4\xBD\xA0\xFF", "\xC4\xE3?"},                             // invalid UTF-8 after it
        {"\xE4\xBD\xA0\xF0\x9F\x98\x80z", "\xC4\xE3?z"},               // outside the BMP
        {"\xE4\xBD", "??"},                                            // a cut sequence
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& c : toUtf8) {
            EXPECT_EQ(text::gbkToUtf8(c.gbk), c.utf8) << "round " << round;
            std::string appended = "[";
            text::appendGbkAsUtf8(appended, c.gbk);
            EXPECT_EQ(appended, std::string("[") + c.utf8) << "round " << round;
        }
        for (const auto& c : toGbk)
            EXPECT_EQ(text::utf8ToGbk(c.utf8), c.gbk) << "round " << round;
    }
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

// A fingerprint of a conversion table: FNV-1a over each entry's output, entries in order, each
// output closed by a byte that no output holds.
class TableDigest {
public:
    void add(const std::string& output) {
        for (char c : output)
            mix(static_cast<unsigned char>(c));
        mix(0xFF);
    }
    std::uint64_t value() const { return m_hash; }

private:
    void mix(unsigned char byte) { m_hash = (m_hash ^ byte) * 0x100000001B3ULL; }
    std::uint64_t m_hash = 0xCBF29CE484222325ULL;
};

// Every double-byte code (leads 0x81-0xFE, trails 0x40-0xFE without 0x7F) in order.
template <typename Visit> void forEachDoubleByteCode(Visit visit) {
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail != 0x7F)
                visit(lead, trail, std::string{static_cast<char>(lead), static_cast<char>(trail)});
        }
    }
}

// What glibc's CP936 makes of every double-byte code (as UTF-8, "?" where unmapped) and of every
// UTF-16 unit alone (as GBK, "?" where GBK has none), as fingerprints. The Linux build converts
// through iconv and the Windows build through Windows' code page 936; both must give these
// tables exactly (the Linux build checks the figures against iconv itself below).
constexpr std::uint64_t kGbkToUtf8TableDigest = 0xC1BBBF3A1E049ADBULL;
constexpr std::uint64_t kUtf16ToGbkTableDigest = 0x3DB9376777EEAA5FULL;
constexpr int kMappedDoubleByteCodes = 21791;

std::uint64_t gbkToUtf8Digest() {
    TableDigest digest;
    forEachDoubleByteCode([&](int, int, const std::string& code) { digest.add(text::gbkToUtf8(code)); });
    return digest.value();
}

std::uint64_t utf16ToGbkDigest() {
    TableDigest digest;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit)
        digest.add(text::utf16ToGbk(std::u16string(1, static_cast<char16_t>(unit))));
    return digest.value();
}

TEST(CodepageTest, ConversionTablesAreGlibcsOnEveryBuild) {
    EXPECT_EQ(gbkToUtf8Digest(), kGbkToUtf8TableDigest);
    EXPECT_EQ(utf16ToGbkDigest(), kUtf16ToGbkTableDigest);
    int mapped = 0;
    forEachDoubleByteCode([&](int, int, const std::string& code) { mapped += text::gbkToUtf8(code) != "?"; });
    EXPECT_EQ(mapped, kMappedDoubleByteCodes);
}

#ifndef _WIN32
std::string hexCode(int lead, int trail) {
    char name[8];
    std::snprintf(name, sizeof name, "%02X%02X", lead, trail);
    return name;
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
    EXPECT_EQ(mapped, kMappedDoubleByteCodes);
}

// The figures the Windows build is held to are iconv's own tables.
TEST(CodepageTest, TableDigestsAreIconvsOwn) {
    iconv_t toUtf8 = iconv_open("UTF-8", "CP936");
    iconv_t toGbk = iconv_open("CP936", "UTF-16LE");
    ASSERT_NE(toUtf8, reinterpret_cast<iconv_t>(-1));
    ASSERT_NE(toGbk, reinterpret_cast<iconv_t>(-1));
    TableDigest fromGbk;
    forEachDoubleByteCode(
        [&](int, int, const std::string& code) { fromGbk.add(referenceUtf8(toUtf8, code).value_or("?")); });
    TableDigest toGbkDigest;
    for (unsigned unit = 0; unit <= 0xFFFF; ++unit) {
        char in[2] = {static_cast<char>(unit & 0xFF), static_cast<char>(unit >> 8)};
        char out[8];
        char* inAt = in;
        std::size_t inLeft = sizeof in;
        char* outAt = out;
        std::size_t outLeft = sizeof out;
        iconv(toGbk, nullptr, nullptr, nullptr, nullptr);
        const bool converted = iconv(toGbk, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1) &&
                               inLeft == 0 && outAt != out;
        toGbkDigest.add(converted ? std::string(out, static_cast<std::size_t>(outAt - out)) : "?");
    }
    iconv_close(toUtf8);
    iconv_close(toGbk);
    EXPECT_EQ(fromGbk.value(), kGbkToUtf8TableDigest);
    EXPECT_EQ(toGbkDigest.value(), kUtf16ToGbkTableDigest);
}
#endif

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
