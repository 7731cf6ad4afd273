/*
 * Converts whole texts between GBK and UTF-8, first through the table-driven writers and, when one
 * of them returns nullptr, again from the start by a slower route through UTF-16. That slower
 * route copies ASCII unchanged and gives each non-ASCII stretch to gbkToUtf16 or utf16ToGbk.
 * decodeUtf8 also serves the table writer for sequences it does not decode in line, so both routes
 * share one view of what is valid. Nothing here keeps state between calls.
 */
#include "text/Codepage.h"

#include <cstdint>
#include <cstring>

#include "text/CharacterTables.h"
#include "text/GbkText.h"
#include "text/Utf16Units.h"

namespace text {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Above U+FFFF the code point becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600, whose
// upper bits (0x3D) give D83D and whose low ten bits (0x200) give DE00.
void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

// Answers are mostly ASCII: copy ASCII as it is and convert only the stretches between.
std::string convertedGbkToUtf8(std::string_view gbk) {
    std::string out;
    // Only a starting capacity, from a two-byte pair giving at most three UTF-8 bytes; push_back
    // and += still grow the string if a text needs more.
    out.reserve(gbk.size() + gbk.size() / 2);
    std::size_t at = 0;
    while (at < gbk.size()) {
        if (!isLeadByte(gbk[at])) {
            out.push_back(gbk[at++]);
            continue;
        }
        // A GBK trail byte may be ASCII, so the stretch is walked character by character, as
        // the converter reads it: 0x80 (the euro sign) stands alone and takes no trail byte.
        const std::size_t begin = at;
        while (at < gbk.size() && isLeadByte(gbk[at]))
            at += static_cast<unsigned char>(gbk[at]) == 0x80 ? 1 : charLength(gbk, at);
        out += utf16ToUtf8(gbkToUtf16(gbk.substr(begin, at - begin)));
    }
    return out;
}

// The same, a stretch of non-ASCII at a time.
std::string convertedUtf8ToGbk(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        if (!isLeadByte(utf8[at])) {
            // An ASCII stretch is copied whole, found eight bytes at a time.
            const std::size_t begin = at;
            while (at + 8 <= utf8.size()) {
                std::uint64_t word = 0;
                std::memcpy(&word, utf8.data() + at, 8);
                // The mask tests the top bit of all eight bytes at once, so byte order does not
                // matter. A hit only says that some byte is non-ASCII; the loop below finds which.
                if ((word & 0x8080808080808080ULL) != 0)
                    break;
                at += 8;
            }
            // Takes the ASCII bytes that did not fill a whole word: those before the first
            // non-ASCII byte, or the last seven or fewer of the text.
            while (at < utf8.size() && !isLeadByte(utf8[at]))
                ++at;
            out.append(utf8.substr(begin, at - begin));
            continue;
        }
        // ASCII bytes never occur inside a UTF-8 sequence, so a stretch ends at the next one.
        const std::size_t begin = at;
        while (at < utf8.size() && isLeadByte(utf8[at]))
            ++at;
        out += utf16ToGbk(utf8ToUtf16(utf8.substr(begin, at - begin)));
    }
    return out;
}

} // namespace

// Needs `at` below utf8.size(). The result is at least 1 even on failure, so a caller that adds it
// to its offset always moves on. E2 82 AC starts as 0x2, becomes 0x82 and then 0x20AC.
std::size_t decodeUtf8(std::string_view utf8, std::size_t at, char32_t& codePoint, bool& valid) {
    valid = true;
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    // The smallest code point that needs this length. It rejects overlong forms: E0 80 80 has
    // well-formed trail bytes but decodes to 0, below 0x800.
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    }
    // Any other lead byte leaves length at 0, which counts as incomplete; the loop is then skipped
    // and codePoint is not read before it is replaced.
    bool complete = length != 0 && at + length <= utf8.size();
    for (std::size_t k = 1; complete && k < length; ++k) {
        const auto trail = static_cast<unsigned char>(utf8[at + k]);
        if ((trail & 0xC0) != 0x80)
            complete = false;
        else
            codePoint = (codePoint << 6) | (trail & 0x3F);
    }
    if (!complete || codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        // One replacement per invalid byte; decoding resumes at the next byte.
        valid = false;
        codePoint = kReplacement;
        return 1;
    }
    return length;
}

// Does no checking of its own: a surrogate would be encoded as three bytes, so utf16ToUtf8
// replaces unpaired ones first. U+4E2D gives E4 B8 AD.
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a sequence of one to three bytes gives one unit, four bytes give two,
    // and an invalid byte gives one.
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        bool valid = true;
        // `valid` can be ignored because codePoint already holds U+FFFD for an invalid byte.
        at += decodeUtf8(utf8, at, codePoint, valid);
        appendUtf16(out, codePoint);
    }
    return out;
}

std::string utf16ToUtf8(std::u16string_view utf16) {
    std::string out;
    out.reserve(utf16.size() * 3);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        char32_t codePoint = utf16[i];
        if (isHighSurrogate(utf16[i]) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1])) {
            // Reverses appendUtf16: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra
            // step of `i` keeps the low half from being read again as unpaired.
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(utf16[i]) || isLowSurrogate(utf16[i])) {
            codePoint = kReplacement;
        }
        appendUtf8(out, codePoint);
    }
    return out;
}

void appendGbkAsUtf8(std::string& out, std::string_view gbk) {
    const std::size_t start = out.size();
    // The writer stores through a bare pointer with no bounds check, so the full worst-case room
    // must exist beforehand. `gbk` must not view `out` itself, as resizing may move the buffer.
    out.resize(start + gbk.size() + gbk.size() / 2);
    if (char* end = writeGbkAsUtf8(out.data() + start, gbk)) {
        out.resize(static_cast<std::size_t>(end - out.data()));
    } else {
        // Drops whatever the writer left before it gave up, while keeping the text that `out` held
        // on entry.
        out.resize(start);
        out += convertedGbkToUtf8(gbk);
    }
}

std::string gbkToUtf8(std::string_view gbk) {
    std::string out;
    appendGbkAsUtf8(out, gbk);
    return out;
}

std::string utf8ToGbk(std::string_view utf8) {
    // The GBK form is never longer than the UTF-8, so this length is room enough; the unused tail
    // is cut off below.
    std::string out(utf8.size(), '\0');
    char* end = writeUtf8AsGbk(out.data(), utf8);
    if (end == nullptr)
        return convertedUtf8ToGbk(utf8);
    out.resize(static_cast<std::size_t>(end - out.data()));
    return out;
}

} // namespace text
