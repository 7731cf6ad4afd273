/*
 * Splits GBK member paths into UTF-8 steps, converts between doubles and the decimal text a script
 * uses, and reads stored strings for quoting, GBK output and UTF-16 indexing. Path bytes are
 * walked as GBK, so a byte from 0x80 up takes the next one with it. The string functions walk
 * UTF-8 instead and rely on isStoredSurrogate to spot a lone surrogate. numberText tries the cheap
 * hundredthsText first and falls back to std::to_chars. No mutable state is shared, so the
 * functions can be called in any order.
 */
#include "json/JsonSyntax.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "text/Codepage.h"

namespace json::detail {
namespace {

// Given out where one UTF-16 unit is a surrogate, which valid UTF-8 cannot express.
constexpr char32_t kReplacement = 0xFFFD;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

constexpr bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Every byte from 0x80 up counts as the lead byte of a two-byte GBK character; the caller has to
// step over the second byte itself.
constexpr bool isNameStart(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte == '$' || byte >= 0x80;
}

// ASCII is the same in GBK and UTF-8, so the conversion is needed only once a high byte turns up.
std::string nameToUtf8(std::string_view gbk) {
    for (char c : gbk) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return text::gbkToUtf8(gbk);
    }
    return std::string(gbk);
}

using text::appendUtf8;
using text::decodeUtf8;

// The characters json2.js writes as \u escapes: controls, and format characters that some
// engines drop or treat as line ends.
bool needsUnicodeEscape(char32_t c) {
    // All ranges end at 0xFFFF, so four hex digits are enough for an escape. The last one includes
    // U+FFFD, while the surrogates 0xD800 to 0xDFFF lie in none of them.
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || (c >= 0x600 && c <= 0x604) || c == 0x70F ||
           c == 0x17B4 || c == 0x17B5 || (c >= 0x200C && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
           (c >= 0x2060 && c <= 0x206F) || c == 0xFEFF || (c >= 0xFFF0 && c <= 0xFFFF);
}

} // namespace

bool isPlainName(std::string_view path) {
    // 1: may start a plain name, 2: may follow in one (ASCII letters, digits, '_', '$').
    static constexpr auto kNameBytes = [] {
        std::array<unsigned char, 256> kinds{};
        for (int byte = 0; byte < 0x80; ++byte) {
            const char c = static_cast<char>(byte);
            // 3 sets both bits and 2 only the second, so "a1" passes and "1a" fails at its first
            // character. Bytes from 0x80 up keep 0 and send the path to the full parser.
            kinds[static_cast<std::size_t>(byte)] = isNameStart(c) ? 3 : isDigit(c) ? 2 : 0;
        }
        return kinds;
    }();
    if (path.empty() || (kNameBytes[static_cast<unsigned char>(path.front())] & 1) == 0)
        return false;
    for (char c : path) {
        if ((kNameBytes[static_cast<unsigned char>(c)] & 2) == 0)
            return false;
    }
    return true;
}

// "a[0].b" gives the name a, the index 0 and the name b. On false, `steps` may still hold the
// steps read before the error, so it is only meaningful after true.
bool parsePath(std::string_view path, PathRule rule, std::vector<PathStep>& steps) {
    steps.clear();
    // Under Target the empty path succeeds with no steps, which means the whole value.
    if (path.empty())
        return rule == PathRule::Target;
    // Most paths are one plain ASCII member name: that is one step with the name as it is.
    if (isPlainName(path)) {
        steps.emplace_back().name.assign(path);
        return true;
    }
    const std::size_t size = path.size();
    std::size_t at = 0;
    auto skipBlanks = [&] {
        while (at < size && isBlank(path[at]))
            ++at;
    };
    auto readName = [&] {
        skipBlanks();
        if (at >= size || !isNameStart(path[at]))
            return false;
        const std::size_t begin = at;
        while (at < size && (isNameStart(path[at]) || isDigit(path[at]))) {
            // The second byte of a GBK character can be an ASCII code such as "[" or "\", so it is
            // skipped unseen. A lead byte at the very end has no partner and fails the path.
            if (static_cast<unsigned char>(path[at]) >= 0x80) {
                if (at + 1 >= size)
                    return false;
                ++at;
            }
            ++at;
        }
        PathStep step;
        step.name = nameToUtf8(path.substr(begin, at - begin));
        steps.push_back(std::move(step));
        return true;
    };
    // Reads a quoted name or a whole number up to and including the "]". The step is stored only
    // once that bracket is found.
    auto readBracket = [&] { // after "["
        skipBlanks();
        if (at >= size)
            return false;
        PathStep step;
        if (path[at] == '\'' || path[at] == '"') {
            const char quote = path[at++];
            const std::size_t begin = at;
            while (at < size && path[at] != quote) {
                // Escapes are not supported in quoted names. Only a real backslash gets here,
                // because one that is the second byte of a GBK character is jumped over below.
                if (path[at] == '\\')
                    return false;
                // This can step one past the end after a cut-off character; the check behind the
                // loop then refuses the path.
                at += static_cast<unsigned char>(path[at]) >= 0x80 ? 2 : 1;
            }
            if (at >= size)
                return false;
            step.name = nameToUtf8(path.substr(begin, at - begin));
            ++at;
        } else {
            // A negative index is accepted here and passed on, so "[-1]" gives -1; what it means
            // is up to the caller. No blank may stand between the sign and the digits.
            const bool negative = path[at] == '-';
            if (negative)
                ++at;
            const std::size_t begin = at;
            while (at < size && isDigit(path[at]))
                ++at;
            const std::size_t digits = at - begin;
            // Fifteen digits always fit into std::int64_t, which is why the result of from_chars
            // needs no check.
            if (digits == 0 || digits > 15)
                return false;
            std::int64_t value = 0;
            std::from_chars(path.data() + begin, path.data() + at, value);
            step.isIndex = true;
            step.index = negative ? -value : value;
        }
        skipBlanks();
        if (at >= size || path[at] != ']')
            return false;
        ++at;
        steps.push_back(std::move(step));
        return true;
    };

    // Only the very first character decides: "[0]" is accepted under Member, but a blank before
    // the bracket leads to readName, which refuses it.
    const bool startsWithBracket = rule == PathRule::Member && path.front() == '[';
    if (startsWithBracket) {
        ++at;
        if (!readBracket())
            return false;
    } else if (!readName()) {
        return false;
    }
    for (;;) {
        // Blanks at the end are fine, but a "." or "[" must be followed by a complete step, so
        // "a." fails.
        skipBlanks();
        if (at >= size)
            return true;
        if (path[at] == '.') {
            ++at;
            if (!readName())
                return false;
        } else if (path[at] == '[') {
            ++at;
            if (!readBracket())
                return false;
        } else {
            return false;
        }
    }
}

std::int64_t indexFromName(std::string_view name) {
    // The length limit rules out overflow in the loop. "0" is an index, but "007" is not, since it
    // is a different member name from "7".
    if (name.empty() || name.size() > 15 || (name.size() > 1 && name.front() == '0'))
        return -1;
    std::int64_t value = 0;
    for (char c : name) {
        if (!isDigit(c))
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

namespace {

// Prices, rates and amounts mostly carry at most two decimals. Below 1e13 the doubles lie less
// than 0.002 apart, so a double equal to the quotient of whole hundredths is the only such
// hundredth in its rounding interval, and no shorter decimal reads back as it: that quotient is
// its shortest form, in the fixed notation a script uses from 1e-6 to 1e21. False for any other
// value, and when the digits exceed `significantDigits` (1..15; 0 for the shortest form).
bool hundredthsText(double value, int significantDigits, std::string& out) {
    // Beyond 15 digits the binary error of the double can show: 0.1 at 17 digits is
    // 0.10000000000000001, which whole hundredths cannot produce.
    if (significantDigits > 15 || !(std::fabs(value) < 1e13))
        return false;
    // 0.29 * 100 comes out just below 29, hence the rounding; dividing back then proves the match,
    // as 29 / 100 is 0.29 again. 0.125 rounds to 13, and 0.13 is another value, so it is left to
    // the general path.
    const long long hundredths = std::llround(value * 100);
    if (hundredths == 0 || static_cast<double>(hundredths) / 100 != value)
        return false;
    char buffer[24];
    const unsigned long long magnitude = static_cast<unsigned long long>(hundredths < 0 ? -hundredths : hundredths);
    char* end = std::to_chars(buffer, buffer + sizeof buffer, magnitude / 100).ptr;
    const unsigned fraction = static_cast<unsigned>(magnitude % 100);
    // 12.5 is 1250 hundredths: whole part 12, fraction 50, written ".5" without the last zero.
    // 0.05 has the fraction 5 and needs the zero in ".05".
    if (fraction != 0) {
        *end++ = '.';
        *end++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            *end++ = static_cast<char>('0' + fraction % 10);
    }
    if (significantDigits > 0) {
        // Significant digits: leading zeros ("0.05") and trailing zeros of a whole number do not count.
        const std::string_view written(buffer, static_cast<std::size_t>(end - buffer));
        // 1200 counts from the 1 to the 2, so two digits; 10.05 counts four, its inner zeros
        // included. A digit other than zero exists, because `hundredths` is not 0.
        const std::size_t first = written.find_first_not_of("0.");
        std::size_t last = written.find_last_not_of("0.");
        int digits = 0;
        for (std::size_t at = first; at <= last; ++at)
            digits += written[at] != '.' ? 1 : 0;
        if (digits > significantDigits)
            return false;
    }
    // `out` is touched only after every check has passed, so a false answer leaves it as it was.
    out.reserve(static_cast<std::size_t>(end - buffer) + 1);
    if (hundredths < 0)
        out.push_back('-');
    out.append(buffer, end);
    return true;
}

} // namespace

std::string numberText(double value, int significantDigits) {
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value < 0 ? "-Infinity" : "Infinity";
    // Catches negative zero too, which a script also writes without a sign.
    if (value == 0)
        return "0";
    if (std::string hundredths; hundredthsText(value, significantDigits, hundredths))
        return hundredths;

    // The shortest digits that read back as the value are what rounding to up to 15 digits
    // gives whenever there are no more of them than asked for: the value lies within half a
    // unit of the last place of the double from them, far less than half a unit of the 15th
    // digit. Only longer forms need the slower rounding.
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    if (significantDigits > 0) {
        int shortestDigits = 0;
        for (const char* c = buffer; c != written.ptr && *c != 'e'; ++c)
            shortestDigits += isDigit(*c) ? 1 : 0;
        const bool subnormal = std::fabs(value) < std::numeric_limits<double>::min(); // coarser last place
        // The precision counts digits after the point, hence one less: 123456 at 3 digits becomes
        // 1.23e+05.
        if (significantDigits > 15 || shortestDigits > significantDigits || subnormal)
            written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific,
                                    significantDigits - 1);
    }
    std::string_view scientific(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const bool negative = scientific.front() == '-';
    if (negative)
        scientific.remove_prefix(1);
    const std::size_t e = scientific.find('e');
    std::string digits;
    for (char c : scientific.substr(0, e)) {
        if (isDigit(c))
            digits.push_back(c);
    }
    // A fixed precision pads with zeros: 2.5 at 17 digits must come down to "25", or the zeros
    // would appear in the result.
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string_view exponentText = scientific.substr(e + 1);
    const bool negativeExponent = exponentText.front() == '-';
    // std::from_chars accepts no plus sign, so the sign is taken off and applied afterwards.
    if (exponentText.front() == '-' || exponentText.front() == '+')
        exponentText.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponentText.data(), exponentText.data() + exponentText.size(), exponent);
    if (negativeExponent)
        exponent = -exponent;

    // Laid out as ECMAScript's Number::toString: value = 0.digits * 10^n.
    const int k = static_cast<int>(digits.size());
    // With digits "123" and exponent 5, n is 6 and the text is 123000. 1234.567 has n = 4 and gets
    // its point after four digits. 0.000001 has n = -5, so five zeros follow "0."; 1.5e-7 has n =
    // -6 and takes the exponent form.
    const int n = exponent + 1;
    std::string out = negative ? "-" : "";
    if (k <= n && n <= 21) {
        out += digits;
        out.append(static_cast<std::size_t>(n - k), '0');
    } else if (0 < n && n <= 21) {
        out += digits.substr(0, static_cast<std::size_t>(n));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(n));
    } else if (-6 < n && n <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-n), '0');
        out += digits;
    } else {
        out += digits.front();
        if (k > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += n - 1 < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(n - 1));
    }
    return out;
}

// Rounds in decimal by writing the value and reading it back: 123.456 to 4 digits is written as
// 1.235e+02 and read as 123.5. `digits` must be at least 1; NaN and infinities come back
// unchanged.
double roundToSignificant(double value, int digits) {
    if (!std::isfinite(value))
        return value;
    char buffer[64];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    double rounded = value;
    std::from_chars(buffer, written.ptr, rounded);
    return rounded;
}

bool decimalNumber(std::string_view text, double& value) {
    auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    if (text.empty()) {
        value = 0;
        return true;
    }
    bool negative = false;
    if (text.front() == '+' || text.front() == '-') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The sign is handled above because from_chars refuses "+". This check then keeps out a second
    // sign, as in "+-5", and the words "inf" and "nan", which from_chars would accept.
    if (text.empty() || !(isDigit(text.front()) || text.front() == '.'))
        return false;
    double parsed = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), parsed, std::chars_format::general);
    // The whole text has to be used up: "12abc" stops at the a, and "0x10" at the x.
    if (result.ec == std::errc::invalid_argument || result.ptr != text.data() + text.size())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

namespace {

// Surrogates take the form ED, A0 to BF, 80 to BF. The second byte tells them from the ordinary
// characters U+D000 to U+D7FF, which also start with ED.
bool isStoredSurrogate(std::string_view utf8, std::size_t at) {
    return at + 2 < utf8.size() && static_cast<unsigned char>(utf8[at]) == 0xED &&
           (static_cast<unsigned char>(utf8[at + 1]) & 0xE0) == 0xA0 &&
           (static_cast<unsigned char>(utf8[at + 2]) & 0xC0) == 0x80;
}

} // namespace

std::size_t decodeStored(std::string_view utf8, std::size_t at, char32_t& codePoint) {
    if (isStoredSurrogate(utf8, at)) {
        // ED A0 80 gives 0xD000 + 0x800 + 0 = 0xD800. This runs before decodeUtf8, since strict
        // UTF-8 does not allow these bytes.
        codePoint = ((static_cast<unsigned char>(utf8[at]) & 0x0Fu) << 12) |
                    ((static_cast<unsigned char>(utf8[at + 1]) & 0x3Fu) << 6) |
                    (static_cast<unsigned char>(utf8[at + 2]) & 0x3Fu);
        return 3;
    }
    bool valid = true;
    return decodeUtf8(utf8, at, codePoint, valid);
}

std::string storedToGbk(std::string_view utf8) {
    // Without an ED byte there can be no surrogate, so most texts avoid the copy.
    if (utf8.find('\xED') == std::string_view::npos)
        return text::utf8ToGbk(utf8);
    std::string plain;
    plain.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        if (isStoredSurrogate(utf8, at)) {
            // One "?" replaces all three bytes, keeping one character for one.
            plain.push_back('?');
            at += 3;
        } else {
            plain.push_back(utf8[at++]);
        }
    }
    return text::utf8ToGbk(plain);
}

void appendQuoted(std::string& out, std::string_view utf8) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.push_back('"');
    std::size_t at = 0;
    while (at < utf8.size()) {
        const char c = utf8[at];
        const auto byte = static_cast<unsigned char>(c);
        // Printable ASCII needs no decoding. 0x7F is left out because it has to be escaped.
        if (byte >= 0x20 && byte < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        const std::size_t length = decodeStored(utf8, at, codePoint);
        switch (codePoint) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\r':
            out += "\\r";
            break;
        default:
            // An invalid byte decodes to U+FFFD and so leaves as an escape, never as the raw byte.
            // A lone surrogate takes the other branch, and its three bytes are copied.
            if (needsUnicodeEscape(codePoint)) {
                out += "\\u";
                for (int shift = 12; shift >= 0; shift -= 4)
                    out.push_back(kHex[(codePoint >> shift) & 0xF]);
            } else {
                out.append(utf8.substr(at, length));
            }
        }
        at += length;
    }
    out.push_back('"');
}

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        at += decodeStored(utf8, at, codePoint);
        // Characters from 0x10000 up take a surrogate pair in UTF-16.
        units += codePoint >= 0x10000 ? 2 : 1;
    }
    return units;
}

// Walks from the start, so the cost grows with `index`. In "a", U+1F600, "b", index 0 is a, 1 and
// 2 are the halves of the pair and both give U+FFFD, and 3 is b. `unit` changes only on success.
bool utf16UnitAt(std::string_view utf8, std::size_t index, std::string& unit) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        at += decodeStored(utf8, at, codePoint);
        const std::size_t width = codePoint >= 0x10000 ? 2 : 1;
        if (index < units + width) {
            unit.clear();
            const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
            appendUtf8(unit, width == 2 || surrogate ? kReplacement : codePoint);
            return true;
        }
        units += width;
    }
    return false;
}

} // namespace json::detail
