/*
 * Packs the texts, links and run lists of recorded rows into few bytes and reads them back
 * unchanged. Base-128 numbers carry the texts and the run lists, while a link is only split from
 * its trailing number and joined again. A text that is a plain decimal becomes one number, and
 * other texts keep their bytes behind a length. The readers take bytes from `at` onward and answer
 * nullopt when these do not fit the form.
 */
#include "history/RowPacking.h"

#include <limits>

namespace history {
namespace {

// A decimal packed as a number: its digits without the point, times ten, plus how many
// digits follow the point. 17 digits keep (digits * 10 + 9) * 2 + 1 within 64 bits.
constexpr std::size_t kMostPackedDigits = 17;
// The count of decimals takes the last decimal digit of the packed number, so it cannot pass 9.
constexpr std::size_t kMostDecimals = 9;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The text as a packed decimal, or nullopt when it does not read back the same from one.
std::optional<std::uint64_t> packedDecimal(std::string_view text) {
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (whole.size() > 1 && whole.front() == '0'))
        return std::nullopt;
    if (point != std::string_view::npos && (decimals.empty() || decimals.size() > kMostDecimals))
        return std::nullopt;
    if (whole.size() + decimals.size() > kMostPackedDigits)
        return std::nullopt;
    std::uint64_t digits = 0;
    for (const std::string_view part : {whole, decimals})
        for (const char c : part) {
            if (!isDigit(c))
                return std::nullopt;
            digits = digits * 10 + static_cast<std::uint64_t>(c - '0');
        }
    return digits * 10 + decimals.size();
}

std::string unpackedDecimal(std::uint64_t packed) {
    const std::size_t decimals = packed % 10;
    std::string digits = std::to_string(packed / 10);
    // Leading zeros are lost in the number and put back here: "0.05" was packed as 52, which gives
    // "5", then "005", then "0.05".
    if (digits.size() <= decimals)
        digits.insert(0, decimals + 1 - digits.size(), '0');
    if (decimals > 0)
        digits.insert(digits.size() - decimals, 1, '.');
    return digits;
}

} // namespace

void putVarint(std::string& out, std::uint64_t value) {
    // The lowest seven bits go first: 300 becomes the bytes 0xAC 0x02.
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out += static_cast<char>(value);
}

std::optional<std::uint64_t> takeVarint(std::string_view in, std::size_t& at) {
    std::uint64_t value = 0;
    for (int shift = 0; shift < 64 && at < in.size(); shift += 7) {
        const auto byte = static_cast<unsigned char>(in[at++]);
        const std::uint64_t bits = byte & 0x7F;
        // The tenth byte starts at bit 63, so only its lowest bit still fits into the value.
        if (shift == 63 && bits > 1)
            return std::nullopt;
        value |= bits << shift;
        if ((byte & 0x80) == 0)
            return value;
    }
    return std::nullopt;
}

void putText(std::string& out, std::string_view text) {
    // Even: a packed decimal; odd: the length of the bytes that follow.
    if (const std::optional<std::uint64_t> packed = packedDecimal(text)) {
        putVarint(out, *packed * 2);
        return;
    }
    putVarint(out, static_cast<std::uint64_t>(text.size()) * 2 + 1);
    out += text;
}

std::optional<std::string> takeText(std::string_view in, std::size_t& at) {
    const std::optional<std::uint64_t> head = takeVarint(in, at);
    if (!head)
        return std::nullopt;
    if (*head % 2 == 0) {
        if (*head / 2 % 10 > kMostDecimals)
            return std::nullopt;
        return unpackedDecimal(*head / 2);
    }
    const std::uint64_t length = *head / 2;
    // Compared with the bytes left rather than by adding to `at`, since a damaged length could
    // make that sum wrap round.
    if (length > in.size() - at)
        return std::nullopt;
    std::string text(in.substr(at, static_cast<std::size_t>(length)));
    at += static_cast<std::size_t>(length);
    return text;
}

// "id=123" splits into "id=" and 123, while "id=007" stays whole with -1. The prefix is a view
// into `link` and lives no longer than its bytes.
SplitLink splitLink(std::string_view link) {
    std::size_t start = link.size();
    while (start > 0 && isDigit(link[start - 1]))
        --start;
    const std::string_view digits = link.substr(start);
    // 18 digits always fit an int64; "0" alone reads back, "07" would not.
    if (digits.empty() || digits.size() > 18 || (digits.size() > 1 && digits.front() == '0'))
        return {link, -1};
    std::int64_t tail = 0;
    for (const char c : digits)
        tail = tail * 10 + (c - '0');
    return {link.substr(0, start), tail};
}

std::string joinLink(std::string_view prefix, std::int64_t tail) {
    std::string link(prefix);
    if (tail >= 0)
        link += std::to_string(tail);
    return link;
}

std::string packRuns(const std::vector<std::int64_t>& runs) {
    std::string packed;
    std::int64_t previous = 0;
    for (const std::int64_t run : runs) {
        // Runs 3, 5 and 9 are stored as 3, 2 and 4, the first counted from 0. They must be above 0
        // and ascending, as unpackRuns() refuses a gap of 0.
        putVarint(packed, static_cast<std::uint64_t>(run - previous));
        previous = run;
    }
    return packed;
}

std::optional<std::vector<std::int64_t>> unpackRuns(std::string_view packed) {
    std::vector<std::int64_t> runs;
    std::size_t at = 0;
    std::int64_t run = 0;
    while (at < packed.size()) {
        const std::optional<std::uint64_t> gap = takeVarint(packed, at);
        // The limit shrinks as `run` grows, so the sum below cannot overflow.
        if (!gap || *gap == 0 || *gap > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max() - run))
            return std::nullopt;
        run += static_cast<std::int64_t>(*gap);
        runs.push_back(run);
    }
    return runs;
}

} // namespace history
