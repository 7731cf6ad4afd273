#include "text/CharacterTables.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "text/Codepage.h"
#include "text/PerThread.h"

namespace text {
namespace {

// Entry values: not looked up yet, or looked up and left to the converters.
constexpr std::uint32_t kUnknown = 0;
constexpr std::uint32_t kNoForm = 1;

// A table of 65536 entries, made on first use on each thread that converts.
class Table {
public:
    std::uint32_t& operator[](std::size_t index) {
        if (m_entries.empty())
            m_entries.assign(0x10000, kUnknown);
        return m_entries[index];
    }

private:
    std::vector<std::uint32_t> m_entries;
};

// Indexed by lead byte * 256 + trail byte; the entry is the code point.
struct GbkPairs : Table {};
Table& gbkPairs() {
    return perThread<GbkPairs>();
}

// Indexed by code point (below U+10000); the entry is the GBK bytes, the byte count in the
// top half: (count << 16) | bytes, the first byte the higher one for two bytes.
struct GbkForms : Table {};
Table& gbkForms() {
    return perThread<GbkForms>();
}

bool isSurrogate(std::uint32_t unit) {
    return unit >= 0xD800 && unit <= 0xDFFF;
}

std::uint32_t lookUpPair(unsigned char lead, unsigned char trail) {
    std::uint32_t& entry = gbkPairs()[(std::size_t{lead} << 8) | trail];
    if (entry == kUnknown) {
        const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
        const std::u16string unit = gbkToUtf16(std::string_view(bytes, 2));
        // '?' is what a pair without a character turns into: left to the converters.
        entry = unit.size() == 1 && unit[0] >= 0x80 && !isSurrogate(unit[0]) ? unit[0] : kNoForm;
    }
    return entry;
}

std::uint32_t lookUpForm(char32_t codePoint) {
    std::uint32_t& entry = gbkForms()[codePoint];
    if (entry == kUnknown) {
        const std::string bytes = utf16ToGbk(std::u16string(1, static_cast<char16_t>(codePoint)));
        if (bytes.size() == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80)
            entry = (1u << 16) | static_cast<unsigned char>(bytes[0]);
        else if (bytes.size() == 2)
            entry = (2u << 16) | (std::uint32_t{static_cast<unsigned char>(bytes[0])} << 8) |
                    static_cast<unsigned char>(bytes[1]);
        else
            entry = kNoForm;
    }
    return entry;
}

bool isTrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFE);
}

// The common well-formed sequences of two and three bytes, decoded in line; false for anything
// else (shorter, longer, overlong or a surrogate), which decodeUtf8 then reads.
bool decodeTwoOrThreeBytes(std::string_view utf8, std::size_t at, char32_t& codePoint, std::size_t& length) {
    const auto lead = static_cast<unsigned char>(utf8[at]);
    const std::size_t left = utf8.size() - at;
    if (lead >= 0xC2 && lead <= 0xDF && left >= 2) {
        const auto second = static_cast<unsigned char>(utf8[at + 1]);
        if ((second & 0xC0) != 0x80)
            return false;
        codePoint = (char32_t{lead & 0x1Fu} << 6) | (second & 0x3Fu);
        length = 2;
        return true;
    }
    if (lead >= 0xE0 && lead <= 0xEF && left >= 3) {
        const auto second = static_cast<unsigned char>(utf8[at + 1]);
        const auto third = static_cast<unsigned char>(utf8[at + 2]);
        if ((second & 0xC0) != 0x80 || (third & 0xC0) != 0x80)
            return false;
        codePoint = (char32_t{lead & 0x0Fu} << 12) | (char32_t{second & 0x3Fu} << 6) | (third & 0x3Fu);
        if (codePoint < 0x800 || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        length = 3;
        return true;
    }
    return false;
}

// Copies the run of ASCII bytes from `at` on, eight at a time while it lasts, and moves `at`
// past the whole words copied; ASCII reads the same in GBK and UTF-8.
char* copyAsciiWords(char* out, std::string_view text, std::size_t& at) {
    while (at + 8 <= text.size()) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, 8);
        if ((word & 0x8080808080808080ULL) != 0)
            break;
        std::memcpy(out, &word, 8);
        out += 8;
        at += 8;
    }
    return out;
}

} // namespace

char* writeUtf8AsGbk(char* out, std::string_view utf8) {
    const std::size_t size = utf8.size();
    for (std::size_t at = 0; at < size;) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            out = copyAsciiWords(out, utf8, at);
            while (at < size && static_cast<unsigned char>(utf8[at]) < 0x80)
                *out++ = utf8[at++];
            continue;
        }
        char32_t codePoint = 0;
        std::size_t length = 0;
        if (!decodeTwoOrThreeBytes(utf8, at, codePoint, length)) {
            bool valid = true;
            length = decodeUtf8(utf8, at, codePoint, valid);
            if (!valid || codePoint >= 0x10000)
                return nullptr;
        }
        const std::uint32_t form = lookUpForm(codePoint);
        if (form == kNoForm)
            return nullptr;
        if ((form >> 16) == 2)
            *out++ = static_cast<char>((form >> 8) & 0xFF);
        *out++ = static_cast<char>(form & 0xFF);
        at += length;
    }
    return out;
}

char* writeGbkAsUtf8(char* out, std::string_view gbk) {
    const std::size_t size = gbk.size();
    for (std::size_t at = 0; at < size;) {
        const auto byte = static_cast<unsigned char>(gbk[at]);
        if (byte < 0x80) {
            out = copyAsciiWords(out, gbk, at);
            while (at < size && static_cast<unsigned char>(gbk[at]) < 0x80)
                *out++ = gbk[at++];
            continue;
        }
        if (byte < 0x81 || byte > 0xFE || at + 1 >= size)
            return nullptr;
        const auto trail = static_cast<unsigned char>(gbk[at + 1]);
        if (!isTrailByte(trail))
            return nullptr;
        const std::uint32_t codePoint = lookUpPair(byte, trail);
        if (codePoint == kNoForm)
            return nullptr;
        // A GBK character is below U+10000: two or three UTF-8 bytes.
        if (codePoint < 0x800) {
            *out++ = static_cast<char>(0xC0 | (codePoint >> 6));
        } else {
            *out++ = static_cast<char>(0xE0 | (codePoint >> 12));
            *out++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        }
        *out++ = static_cast<char>(0x80 | (codePoint & 0x3F));
        at += 2;
    }
    return out;
}

} // namespace text
