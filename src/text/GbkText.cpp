/*
 * Searches, splits, trims and reads numbers from GBK text held as plain bytes. Where a text is
 * scanned for separators or spaces, the scan advances by charLength, so that the second byte of a
 * character is not mistaken for the start of another. find and split share matchesAt, the space
 * functions share isSpaceAt, and both number readers first fold full-width characters to ASCII and
 * then skip white space and the sign. The functions keep no state and return new values, leaving
 * their input unchanged.
 */
#include "text/GbkText.h"

#include <charconv>
#include <climits>
#include <cmath>

namespace text {
namespace {

char foldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// `at` must not exceed haystack.size(), or the unsigned subtraction wraps round. An empty needle
// matches. Bytes are compared without regard to character boundaries, so the caller chooses an
// `at` where a character starts.
bool matchesAt(std::string_view haystack, std::size_t at, std::string_view needle, bool ignoreCase) {
    if (haystack.size() - at < needle.size())
        return false;
    for (std::size_t k = 0; k < needle.size(); ++k) {
        const char a = haystack[at + k];
        const char b = needle[k];
        if (ignoreCase ? foldAscii(a) != foldAscii(b) : a != b)
            return false;
    }
    return true;
}

// Besides the ASCII space this accepts A1 A1, the full-width space. Callers therefore have to step
// one byte for ' ' and two otherwise.
bool isSpaceAt(std::string_view text, std::size_t at) {
    if (text[at] == ' ')
        return true;
    return at + 1 < text.size() && text[at] == '\xA1' && text[at + 1] == '\xA1';
}

bool isCSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Where a number starts, as the C library reads one: after white space and an optional sign.
std::size_t skipSpaceAndSign(std::string_view text, bool& negative) {
    std::size_t at = 0;
    while (at < text.size() && isCSpace(text[at]))
        ++at;
    // Set even when no sign follows, so callers get a defined value. The returned offset may equal
    // text.size().
    negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    return at;
}

} // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    // The sizes are compared first because matchesAt looks only at as many bytes as the needle
    // has, which alone would accept a mere prefix.
    return a.size() == b.size() && matchesAt(a, 0, b, true);
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return matchesAt(text, 0, prefix, true);
}

// Positions count bytes from 1, and 0 means not found; a start of 0 or 1 both mean the beginning.
// Searching "abcabc" for "bc" from 3 starts at offset 2, matches at offset 4 and returns 5.
// `start` should fall on the first byte of a character, since the walk takes its boundaries from
// there.
std::size_t find(std::string_view haystack, std::string_view needle, std::size_t start, bool ignoreCase) {
    std::size_t at = start <= 1 ? 0 : start - 1;
    if (at >= haystack.size())
        return 0;
    // Tested after the range check, so an empty needle is found at the start position, but never
    // in an empty haystack.
    if (needle.empty())
        return at + 1;
    while (at < haystack.size()) {
        if (matchesAt(haystack, at, needle, ignoreCase))
            return at + 1;
        at += charLength(haystack, at);
    }
    return 0;
}

// Empty pieces are kept except at the end: "a,,b," split at "," gives "a", "" and "b". An empty
// text gives no pieces, an empty separator the whole text as one.
std::vector<std::string> split(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (text.empty())
        return pieces;
    if (separator.empty()) {
        pieces.emplace_back(text);
        return pieces;
    }
    std::size_t pieceStart = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (matchesAt(text, at, separator, false)) {
            pieces.emplace_back(text.substr(pieceStart, at - pieceStart));
            at += separator.size();
            pieceStart = at;
        } else {
            at += charLength(text, at);
        }
    }
    if (pieceStart < text.size())
        pieces.emplace_back(text.substr(pieceStart));
    return pieces;
}

// The walk goes forwards because a GBK boundary cannot be told from the end: in B0 A1 A1 A2 the
// middle A1 A1 looks like a full-width space but belongs to two characters.
std::string trimSpaces(std::string_view text) {
    // Walk the characters once, remembering where the first and last non-space ones lie.
    std::size_t first = text.size();
    std::size_t end = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = isSpaceAt(text, at) ? (text[at] == ' ' ? 1 : 2) : charLength(text, at);
        if (!isSpaceAt(text, at)) {
            if (first == text.size())
                first = at;
            end = at + length;
        }
        at += length;
    }
    // `first` still at its starting value means no non-space character was met, as in an empty
    // text.
    if (first == text.size())
        return {};
    return std::string(text.substr(first, end - first));
}

// Removes spaces inside the text as well as at its ends; tabs and line breaks stay.
std::string removeSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        if (isSpaceAt(text, at)) {
            at += text[at] == ' ' ? 1 : 2;
            continue;
        }
        const std::size_t length = charLength(text, at);
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

std::string foldFullWidth(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = charLength(text, at);
        if (length == 2) {
            const auto lead = static_cast<unsigned char>(text[at]);
            const auto trail = static_cast<unsigned char>(text[at + 1]);
            if (lead == 0xA3 && trail >= 0xA1 && trail <= 0xFE) {
                // Clearing the top bit turns the trail byte into its ASCII counterpart: A3 B1, the
                // full-width 1, becomes 0x31.
                out.push_back(static_cast<char>(trail & 0x7F));
                at += 2;
                continue;
            }
            if (lead == 0xA1 && trail == 0xA1) {
                out.push_back(' ');
                at += 2;
                continue;
            }
        }
        out.append(text.substr(at, length));
        at += length;
    }
    return out;
}

double toNumber(std::string_view original) {
    const std::string folded = foldFullWidth(original);
    std::string_view text = folded;
    bool negative = false;
    std::size_t at = skipSpaceAndSign(text, negative);
    // Measure the longest decimal number here; from_chars reads it locale-independently.
    const std::size_t numberStart = at;
    // Counts digits on both sides of the point, so ".5" and "5." are numbers while a lone "."
    // gives 0.
    std::size_t digits = 0;
    while (at < text.size() && isDigit(text[at]))
        ++at, ++digits;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at]))
            ++at, ++digits;
    }
    if (digits == 0)
        return 0.0;
    bool negativeExponent = false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        // A separate index looks ahead, and `at` moves only if a digit follows; "2e+" is thus read
        // as 2.
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-'))
            negativeExponent = text[exponent++] == '-';
        if (exponent < text.size() && isDigit(text[exponent])) {
            while (exponent < text.size() && isDigit(text[exponent]))
                ++exponent;
            at = exponent;
        } else {
            negativeExponent = false;
        }
    }
    double value = 0.0;
    // The sign is left out of the range, as from_chars accepts no leading '+'; it is applied on
    // return.
    const auto result = std::from_chars(text.data() + numberStart, text.data() + at, value);
    // from_chars leaves `value` untouched here and does not tell overflow from underflow, so the
    // exponent's sign decides: 1e999 gives HUGE_VAL, 1e-999 gives 0.
    if (result.ec == std::errc::result_out_of_range)
        value = negativeExponent ? 0.0 : HUGE_VAL; // as atof: overflow gives HUGE_VAL, underflow 0
    return negative ? -value : value;
}

int toInteger(std::string_view original) {
    const std::string folded = foldFullWidth(original);
    std::string_view text = folded;
    bool negative = false;
    std::size_t at = skipSpaceAndSign(text, negative);
    long long value = 0;
    while (at < text.size() && isDigit(text[at])) {
        // Stops adding digits once the value is past INT_MAX + 1, the magnitude of INT_MIN, so the
        // long long cannot overflow. "99999999999" stays at 9999999999 after ten digits and is
        // then clamped to INT_MAX.
        if (value <= static_cast<long long>(INT_MAX) + 1)
            value = value * 10 + (text[at] - '0');
        ++at;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

// Searching byte by byte is enough, since a GBK trail byte is never zero; without a NUL the whole
// input is returned.
std::string cutAtNul(std::string_view bytes) {
    const std::size_t nul = bytes.find('\0');
    return std::string(nul == std::string_view::npos ? bytes : bytes.substr(0, nul));
}

std::string decimal(long long value) {
    return std::to_string(value);
}

} // namespace text
