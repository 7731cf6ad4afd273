#include "text/Codepage.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include <windows.h>

#include "text/Utf16Units.h"

// GBK and UTF-16 through Windows' own code page 936. The conversions give what the iconv
// converters of the Linux build give, byte for byte: a code counts as mapped only when it
// converts both ways to the same character, and the user-defined areas (which Windows maps to
// the private-use area and glibc leaves unmapped) count as unmapped. The two tables are filled
// once, through MultiByteToWideChar and WideCharToMultiByte, on first use.
namespace text {
namespace {

constexpr UINT kGbkCodePage = 936;
constexpr int kLeadCount = 0xFF - 0x81; // leads 0x81..0xFE
constexpr int kTrailCount = 0x100;      // indexed by the trail byte itself

bool isPrivateUse(char16_t unit) {
    return unit >= 0xE000 && unit <= 0xF8FF;
}

// One character of `codePage` as UTF-16; 0 when Windows has no character for it.
char16_t decodeIn(UINT codePage, const char* bytes, int length) {
    wchar_t wide[2] = {};
    const int units = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, bytes, length, wide, 2);
    return units == 1 ? static_cast<char16_t>(wide[0]) : 0;
}

// One character of code page 936 as UTF-16; 0 when Windows has no character for it.
char16_t decodeOne(const char* bytes, int length) {
    return decodeIn(kGbkCodePage, bytes, length);
}

// The code page 936 bytes of one UTF-16 unit, as a number (one or two bytes); 0 when none.
unsigned encodeOne(char16_t unit) {
    const wchar_t wide = static_cast<wchar_t>(unit);
    char bytes[4] = {};
    BOOL usedDefault = FALSE;
    const int length =
        WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, &wide, 1, bytes, sizeof bytes, nullptr, &usedDefault);
    if (usedDefault || length < 1 || length > 2)
        return 0;
    unsigned code = static_cast<unsigned char>(bytes[0]);
    if (length == 2)
        code = (code << 8) | static_cast<unsigned char>(bytes[1]);
    return code;
}

struct Tables {
    // Double-byte code (lead - 0x81, trail) to its character; 0: unmapped.
    std::array<std::array<char16_t, kTrailCount>, kLeadCount> decode{};
    char16_t euro = 0; // the single byte 0x80
    // UTF-16 unit to its GBK code (one byte below 0x100, else lead << 8 | trail); 0: none.
    std::array<std::uint16_t, 0x10000> encode{};
};

std::unique_ptr<Tables> buildTables() {
    auto tables = std::make_unique<Tables>();
    for (unsigned unit = 0x80; unit < 0x10000; ++unit) {
        const auto u = static_cast<char16_t>(unit);
        if (isHighSurrogate(u) || isLowSurrogate(u) || isPrivateUse(u))
            continue;
        const unsigned code = encodeOne(u);
        if (code == 0 || code < 0x80)
            continue;
        // Mapped only when the code reads back as the same character.
        char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        const bool single = code < 0x100;
        const char16_t back = single ? decodeOne(bytes + 1, 1) : decodeOne(bytes, 2);
        if (back != u)
            continue;
        tables->encode[unit] = static_cast<std::uint16_t>(code);
        if (single)
            tables->euro = u;
        else if ((code >> 8) >= 0x81 && (code >> 8) <= 0xFE)
            tables->decode[(code >> 8) - 0x81][code & 0xFF] = u;
    }
    return tables;
}

const Tables& tables() {
    static const std::unique_ptr<Tables> built = buildTables();
    return *built;
}

} // namespace

std::string_view gbkConverterName() {
    return "936";
}

std::string gbkConversionProblem(std::string_view converterName) {
    UINT codePage = 0;
    for (char c : converterName) {
        if (c < '0' || c > '9' || codePage > 65535) {
            codePage = 0;
            break;
        }
        codePage = codePage * 10 + static_cast<UINT>(c - '0');
    }
    // One character ("中"): a code page that is there but is no GBK helps no one.
    const bool converts = codePage != 0 && IsValidCodePage(codePage) && decodeIn(codePage, "\xD6\xD0", 2) == u'\x4E2D';
    if (!converts)
        return "Windows cannot convert between code page " + std::string(converterName) + " (GBK) and UTF-16";
    return {};
}

std::u16string gbkToUtf16(std::string_view gbk) {
    const Tables& t = tables();
    std::u16string out;
    out.reserve(gbk.size());
    for (std::size_t at = 0; at < gbk.size();) {
        const auto lead = static_cast<unsigned char>(gbk[at]);
        if (lead < 0x80) {
            out.push_back(lead);
            ++at;
        } else if (lead == 0x80 || lead == 0xFF) {
            out.push_back(lead == 0x80 && t.euro != 0 ? t.euro : u'?');
            ++at;
        } else if (at + 1 == gbk.size()) {
            // A lead byte at the end: the character is cut off.
            out.push_back(u'?');
            ++at;
        } else {
            // An invalid or unmapped pair is one '?' for both bytes, as iconv's reading skips them.
            const char16_t unit = t.decode[lead - 0x81][static_cast<unsigned char>(gbk[at + 1])];
            out.push_back(unit != 0 ? unit : u'?');
            at += 2;
        }
    }
    return out;
}

std::string utf16ToGbk(std::u16string_view utf16) {
    const Tables& t = tables();
    std::string out;
    out.reserve(utf16.size() * 2);
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char16_t unit = utf16[i];
        if (unit < 0x80) {
            out.push_back(static_cast<char>(unit));
            continue;
        }
        // A surrogate pair is one character outside GBK: one '?'.
        if (isHighSurrogate(unit) && i + 1 < utf16.size() && isLowSurrogate(utf16[i + 1]))
            ++i;
        const std::uint16_t code = t.encode[unit];
        if (code == 0) {
            out.push_back('?');
        } else if (code < 0x100) {
            out.push_back(static_cast<char>(code));
        } else {
            out.push_back(static_cast<char>(code >> 8));
            out.push_back(static_cast<char>(code & 0xFF));
        }
    }
    return out;
}

} // namespace text
