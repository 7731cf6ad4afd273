#include "text/Codepage.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/GbkText.h"

#include <iconv.h>

namespace text {
namespace {

constexpr char16_t kReplacement = 0xFFFD;

// iconv descriptors are not thread-safe: each thread keeps its own pair.
class IconvPair {
public:
    IconvPair() {
        m_gbkToUtf16 = iconv_open("UTF-16LE", "CP936");
        m_utf16ToGbk = iconv_open("CP936", "UTF-16LE");
    }
    ~IconvPair() {
        if (m_gbkToUtf16 != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_gbkToUtf16);
        if (m_utf16ToGbk != reinterpret_cast<iconv_t>(-1))
            iconv_close(m_utf16ToGbk);
    }
    IconvPair(const IconvPair&) = delete;
    IconvPair& operator=(const IconvPair&) = delete;

    iconv_t gbkToUtf16() const { return m_gbkToUtf16; }
    iconv_t utf16ToGbk() const { return m_utf16ToGbk; }

private:
    iconv_t m_gbkToUtf16;
    iconv_t m_utf16ToGbk;
};

IconvPair& converters() {
    thread_local IconvPair pair;
    return pair;
}

bool isHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out.push_back(static_cast<char16_t>(codePoint));
    } else {
        codePoint -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
    }
}

} // namespace

std::size_t decodeUtf8(std::string_view utf8, std::size_t at, char32_t& codePoint, bool& valid) {
    valid = true;
    const auto lead = static_cast<unsigned char>(utf8[at]);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, codePoint = lead & 0x1F, minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, codePoint = lead & 0x0F, minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, codePoint = lead & 0x07, minimum = 0x10000;
    }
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
    out.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        bool valid = true;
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
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (utf16[i + 1] - 0xDC00);
            ++i;
        } else if (isHighSurrogate(utf16[i]) || isLowSurrogate(utf16[i])) {
            codePoint = kReplacement;
        }
        appendUtf8(out, codePoint);
    }
    return out;
}

namespace {

// Runs `input` through an iconv descriptor. Where a sequence cannot be converted, it writes
// `replacement` and goes on after the bytes that skipLength(rest, incomplete) names.
template <typename SkipLength>
std::string convertBytes(iconv_t cd, std::string input, std::string_view replacement, SkipLength skipLength) {
    std::string out;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::vector<char> buffer(input.size() * 2 + 16);
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* outPtr = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer.data(), outPtr);
        if (result != static_cast<std::size_t>(-1))
            break;
        if (errno == E2BIG)
            continue;
        out += replacement;
        const std::size_t skip = std::min(inLeft, skipLength(std::string_view(in, inLeft), errno == EINVAL));
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return out;
}

char16_t unitAt(std::string_view utf16le, std::size_t at) {
    return static_cast<char16_t>(static_cast<unsigned char>(utf16le[at]) |
                                 (static_cast<unsigned char>(utf16le[at + 1]) << 8));
}

} // namespace

std::u16string gbkToUtf16(std::string_view gbk) {
    std::u16string out;
    if (gbk.empty())
        return out;
    iconv_t cd = converters().gbkToUtf16();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // No converter: keep ASCII, replace the rest.
        for (std::size_t i = 0; i < gbk.size(); i += charLength(gbk, i))
            out.push_back(static_cast<unsigned char>(gbk[i]) < 0x80 ? static_cast<char16_t>(gbk[i]) : u'?');
        return out;
    }
    // An invalid or unmapped character is one '?'; an incomplete one at the end ends the text.
    const std::string utf16le = convertBytes(
        cd, std::string(gbk), std::string_view("?\0", 2), [](std::string_view rest, bool incomplete) -> std::size_t {
            if (incomplete)
                return rest.size();
            return static_cast<unsigned char>(rest[0]) >= 0x81 && rest.size() >= 2 ? 2 : 1;
        });
    out.reserve(utf16le.size() / 2);
    for (std::size_t at = 0; at + 1 < utf16le.size(); at += 2)
        out.push_back(unitAt(utf16le, at));
    return out;
}

std::string utf16ToGbk(std::u16string_view utf16) {
    std::string out;
    if (utf16.empty())
        return out;
    iconv_t cd = converters().utf16ToGbk();
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (char16_t unit : utf16)
            out.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
        return out;
    }
    std::string input;
    input.reserve(utf16.size() * 2);
    for (char16_t unit : utf16) {
        input.push_back(static_cast<char>(unit & 0xFF));
        input.push_back(static_cast<char>(unit >> 8));
    }
    // A character without a GBK form is one '?', a surrogate pair included.
    return convertBytes(cd, std::move(input), "?", [](std::string_view rest, bool) -> std::size_t {
        const bool pair = rest.size() >= 4 && isHighSurrogate(unitAt(rest, 0)) && isLowSurrogate(unitAt(rest, 2));
        return pair ? 4 : 2;
    });
}

// Answers are mostly ASCII: copy ASCII as it is and convert only the stretches between.
std::string gbkToUtf8(std::string_view gbk) {
    std::string out;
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

std::string utf8ToGbk(std::string_view utf8) {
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
                if ((word & 0x8080808080808080ULL) != 0)
                    break;
                at += 8;
            }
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

} // namespace text
