#include "window-core/TitleOrder.h"

#include <cstddef>
#include <string>

#include "listtools/RowSort.h"

namespace windowcore {
namespace {

// Every GBK character by its code: a single byte as itself, a double-byte character as
// lead * 256 + trail.
constexpr std::size_t kCodes = 65536;

// The table: every code in title order, as in TitleOrderTable.inc.
constexpr std::string_view kTable =
#include "window-core/TitleOrderTable.inc"
    ;

// Two places a character, each at least 1 (0 for a code the table does not hold): first in the
// order without case, then in the order with it.
struct CharacterRanks {
    std::vector<char16_t> primary = std::vector<char16_t>(kCodes, 0);
    std::vector<char16_t> full = std::vector<char16_t>(kCodes, 0);
};

int hexDigit(char digit) {
    return digit <= '9' ? digit - '0' : digit - 'A' + 10;
}

CharacterRanks readTable() {
    CharacterRanks ranks;
    char16_t primary = 0;
    char16_t full = 0;
    std::size_t at = 0;
    while (at + 5 <= kTable.size()) {
        if (kTable[at] == '\n') {
            ++at;
            continue;
        }
        std::size_t code = 0;
        for (std::size_t digit = 0; digit < 4; ++digit)
            code = code * 16 + static_cast<std::size_t>(hexDigit(kTable[at + digit]));
        const char step = kTable[at + 4];
        if (step == '2')
            ++primary;
        if (step != '0')
            ++full;
        ranks.primary[code] = primary;
        ranks.full[code] = full;
        at += 5;
    }
    return ranks;
}

const CharacterRanks& characterRanks() {
    static const CharacterRanks ranks = readTable();
    return ranks;
}

// Writes a title's sort key at `out` and answers its end: the characters' primary ranks, a 0,
// then their full ranks, each as two bytes, high byte first; so keys compare bytewise (memcmp)
// as the titles compare, first without case, then with it. Room for title.size() * 4 + 2 bytes
// is needed.
char* writeTitleKey(char* out, std::string_view title, const CharacterRanks& ranks) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(title.data());
    const std::size_t size = title.size();
    const auto write = [&out](const std::vector<char16_t>& table, const unsigned char* at, const unsigned char* end) {
        while (at < end) {
            std::size_t code = *at++;
            if (code >= 0x81 && at < end)
                code = code * 256 + *at++;
            const char16_t rank = table[code];
            *out++ = static_cast<char>(rank >> 8);
            *out++ = static_cast<char>(rank & 0xFF);
        }
    };
    write(ranks.primary, bytes, bytes + size);
    *out++ = 0;
    *out++ = 0;
    write(ranks.full, bytes, bytes + size);
    return out;
}

std::string titleKey(std::string_view title) {
    std::string key(title.size() * 4 + 2, '\0');
    char* const end = writeTitleKey(key.data(), title, characterRanks());
    key.resize(static_cast<std::size_t>(end - key.data()));
    return key;
}

} // namespace

void prepareTitleOrder() {
    characterRanks();
}

int compareTitles(std::string_view a, std::string_view b) {
    return titleKey(a).compare(titleKey(b));
}

std::vector<std::uint32_t> rankTitles(const std::vector<std::string_view>& titles) {
    const CharacterRanks& ranks = characterRanks();
    // All keys in one buffer: no allocation per title.
    std::size_t size = 0;
    for (const std::string_view title : titles)
        size += title.size() * 4 + 2;
    std::string buffer(size, '\0');
    std::vector<std::string_view> keys;
    keys.reserve(titles.size());
    char* at = buffer.data();
    for (const std::string_view title : titles) {
        char* const end = writeTitleKey(at, title, ranks);
        keys.emplace_back(at, static_cast<std::size_t>(end - at));
        at = end;
    }
    // The keys compare bytewise as the titles compare.
    return listtools::byteOrderRanks(keys);
}

} // namespace windowcore
