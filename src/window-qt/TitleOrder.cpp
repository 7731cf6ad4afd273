#include "window-qt/TitleOrder.h"

#include <cstddef>
#include <string>

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

#include "listtools/RowSort.h"
#include "text/Codepage.h"

namespace app {
namespace {

// Every GBK character by its code: a single byte as itself, a double-byte character as
// lead * 256 + trail.
constexpr int kCodes = 65536;

// The place of every GBK character in the zh collation, computed once: collating each title
// afresh costs far more than sorting it, and the collation of Chinese titles goes character by
// character (each Han character has its own pinyin weight). Two ranks a character, each at
// least 1: first as the collation without case and accents orders it, then
// as the full collation orders it.
struct CharacterRanks {
    std::vector<char16_t> primary = std::vector<char16_t>(kCodes, 0);
    std::vector<char16_t> full = std::vector<char16_t>(kCodes, 0);
};

std::vector<char16_t> ranksBy(const QCollator& collator, const std::vector<int>& codes,
                              const std::vector<QString>& characters) {
    std::vector<QCollatorSortKey> keys;
    keys.reserve(characters.size());
    for (const QString& character : characters)
        keys.push_back(collator.sortKey(character));
    const std::vector<std::uint32_t> places =
        listtools::denseRanks(keys.size(), [&](std::size_t a, std::size_t b) { return keys[a].compare(keys[b]) < 0; });
    std::vector<char16_t> ranks(kCodes, 0);
    for (std::size_t at = 0; at < places.size(); ++at)
        ranks[static_cast<std::size_t>(codes[at])] = static_cast<char16_t>(places[at] + 1);
    return ranks;
}

CharacterRanks buildCharacterRanks() {
    std::vector<int> codes;
    std::vector<QString> characters;
    const auto add = [&](int code, const std::string& gbk) {
        const std::string utf8 = text::gbkToUtf8(gbk);
        codes.push_back(code);
        characters.push_back(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())));
    };
    for (int byte = 0; byte < 0x81; ++byte)
        add(byte, std::string(1, static_cast<char>(byte)));
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail)
            if (trail != 0x7F)
                add(lead * 256 + trail, std::string{static_cast<char>(lead), static_cast<char>(trail)});
    QCollator full(QLocale(QLocale::Chinese, QLocale::China));
    QCollator primary(QLocale(QLocale::Chinese, QLocale::China));
    primary.setCaseSensitivity(Qt::CaseInsensitive);
    CharacterRanks ranks;
    ranks.primary = ranksBy(primary, codes, characters);
    ranks.full = ranksBy(full, codes, characters);
    return ranks;
}

const CharacterRanks& characterRanks() {
    static const CharacterRanks ranks = buildCharacterRanks();
    return ranks;
}

// Writes a title's sort key at `out` and answers its end: the characters' primary ranks, a 0,
// then their full ranks, each as two bytes, high byte first; so keys compare bytewise (memcmp)
// as the collation compares the titles, first without case, then with it. Room for
// title.size() * 4 + 2 bytes is needed.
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

} // namespace

void prepareTitleOrder() {
    characterRanks();
}

std::vector<std::uint32_t> chineseTitleRanks(const std::vector<std::string_view>& titles) {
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

} // namespace app
