#include "text/Codepage.h"

#include <algorithm>
#include <cerrno>
#include <vector>

#include <iconv.h>

#include "text/Utf16Units.h"
#include "text/GbkText.h"

// GBK and UTF-16 through glibc's iconv (code page 936 is its CP936, an alias of GBK).
namespace text {
namespace {

constexpr const char* kGbkName = "CP936";

// iconv descriptors are not thread-safe: each thread keeps its own pair.
class IconvPair {
public:
    IconvPair() {
        m_gbkToUtf16 = iconv_open("UTF-16LE", kGbkName);
        m_utf16ToGbk = iconv_open(kGbkName, "UTF-16LE");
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

std::string_view gbkConverterName() {
    return kGbkName;
}

std::string gbkConversionProblem(std::string_view converterName) {
    const std::string name(converterName);
    const iconv_t toUtf16 = iconv_open("UTF-16LE", name.c_str());
    const iconv_t toGbk = iconv_open(name.c_str(), "UTF-16LE");
    const iconv_t none = reinterpret_cast<iconv_t>(-1);
    bool converts = toUtf16 != none && toGbk != none;
    if (converts) {
        // One character both ways ("中"): a converter that is there but maps nothing helps no one.
        const std::string gbk = "\xD6\xD0";
        auto rest = [](std::string_view left, bool) { return left.size(); };
        const std::string utf16 = convertBytes(toUtf16, gbk, "?", rest);
        converts = utf16 == std::string("\x2D\x4E", 2) && convertBytes(toGbk, utf16, "?", rest) == gbk;
    }
    if (toUtf16 != none)
        iconv_close(toUtf16);
    if (toGbk != none)
        iconv_close(toGbk);
    return converts ? std::string() : "iconv cannot convert between " + name + " (GBK) and UTF-16";
}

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

} // namespace text
