/*
 * Extracts text between markers, percent-encodes and decodes, converts between GBK, UTF-8 and
 * UTF-16 bytes, and writes timestamps. The encoders and converters that take byte text stop at its
 * first NUL, while utf16Encode stops at the first zero unit, which is how it recognises the end
 * that utf16Decode appends. The two UTF-16 functions share helpers that choose the code page, and
 * timestampAt turns a local calendar reading into seconds through daysFromCivil. Nothing is kept
 * between calls.
 */
#include "web/Encoding.h"

#include <algorithm>

#include <chrono>
#include <cstdint>
#include <ctime>

#include "os/LocalTime.h"
#include "text/Codepage.h"
#include "text/GbkText.h"

namespace web {
namespace {

// Puts a double quote wherever the placeholder stands in a marker. Near the end substr returns a
// shorter piece, which cannot match, so the remaining bytes are copied singly.
std::string replacePlaceholder(std::string_view marker) {
    std::string out;
    std::size_t at = 0;
    while (at < marker.size()) {
        if (marker.substr(at, kQuotePlaceholder.size()) == kQuotePlaceholder) {
            out.push_back('"');
            at += kQuotePlaceholder.size();
        } else {
            out.push_back(marker[at++]);
        }
    }
    return out;
}

// Any code page other than kCodePageUtf8 is handled as GBK, here and in fromUtf16.
std::u16string toUtf16(std::string_view text, int codePage) {
    return codePage == kCodePageUtf8 ? text::utf8ToUtf16(text) : text::gbkToUtf16(text);
}

std::string fromUtf16(std::u16string_view units, int codePage) {
    return codePage == kCodePageUtf8 ? text::utf16ToUtf8(units) : text::utf16ToGbk(units);
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
long long daysFromCivil(long long year, unsigned month, unsigned day) {
    // Years are counted from March, so January and February belong to the year before and a leap
    // day falls at the year's end.
    year -= month <= 2;
    // Rounds down for negative years too, which keeps yearOfEra within 0 to 399.
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const unsigned yearOfEra = static_cast<unsigned>(year - era * 400);
    // March becomes month 0 and February month 11; the 153/5 slope gives the days before each
    // month. January 1 gives (153 * 10 + 2) / 5 = 306.
    const unsigned dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era of 400 years has 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01.
    // For 1970-01-01 the sum is 4 * 146097 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(dayOfEra) - 719468;
}

} // namespace

std::string textBetween(std::string_view text, std::string_view left, std::string_view right, int start,
                        bool ignoreCase) {
    const std::string leftMarker = replacePlaceholder(left);
    const std::string rightMarker = replacePlaceholder(right);
    // Clamped before use as an unsigned position, because a negative start would otherwise become
    // a huge one.
    const std::size_t from = start <= 1 ? 1 : static_cast<std::size_t>(start);
    std::size_t begin = text::find(text, leftMarker, from, ignoreCase);
    if (begin == 0)
        return {};
    // Moves past the left marker, so the right one is searched only behind it and cannot overlap
    // it.
    begin += leftMarker.size();
    const std::size_t end = text::find(text, rightMarker, begin, ignoreCase);
    if (end == 0)
        return {};
    // Turns 1-based positions into an offset and a length: in "a[b]c" begin is 3 and end is 4, so
    // one byte at offset 2 is taken. Adjacent markers give an empty text, just as a missing one
    // does.
    return std::string(text.substr(begin - 1, end - begin));
}

// With keepUnreserved off, every byte is escaped, letters and digits included. With it on, "_" and
// "~" are still escaped, since the kept set holds only letters, digits, "-" and ".".
std::string urlEncode(std::string_view original, bool keepUnreserved, bool utf8First) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::string text = text::cutAtNul(original);
    if (text.empty())
        return {};
    const std::string bytes = utf8First ? gbkToUtf8(text) : text;
    std::string out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // The unsigned value keeps the shift below within 0 to 15; a negative char would index
        // outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool unreserved =
            c == '-' || c == '.' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (keepUnreserved && unreserved) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        }
    }
    return out;
}

// Decodes bytes first and converts afterwards, because one UTF-8 character may be spread over
// several escapes. A "+" stays a "+".
std::string percentDecode(std::string_view original, bool convertFromUtf8) {
    const std::string_view text = original.substr(0, original.find('\0'));
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Everything up to the next '%' is taken as it is, in one piece.
        const std::size_t percent = std::min(text.find('%', i), text.size());
        out.append(text.substr(i, percent - i));
        i = percent;
        if (i == text.size())
            break;
        // A "%" without two hexadecimal digits after it is kept literally: "a%41%4" becomes
        // "aA%4".
        if (i + 2 < text.size() && text::hexDigitValue(text[i + 1]) >= 0 && text::hexDigitValue(text[i + 2]) >= 0) {
            const char byte =
                static_cast<char>(text::hexDigitValue(text[i + 1]) * 16 + text::hexDigitValue(text[i + 2]));
            if (byte != '\0')
                out.push_back(byte);
            // Skips the two digits; the loop's own increment skips the last byte of the escape.
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    // `out` holds no NUL (the text is cut at the first, and %00 is dropped): no second cut.
    return convertFromUtf8 ? text::utf8ToGbk(out) : out;
}

std::string gbkToUtf8(std::string_view gbk) {
    return text::gbkToUtf8(text::cutAtNul(gbk));
}

std::string utf8ToGbk(std::string_view utf8) {
    return text::utf8ToGbk(text::cutAtNul(utf8));
}

// Writes each unit low byte first and ends with a zero unit, so an empty text still gives two
// bytes.
std::string utf16Decode(std::string_view text, int codePage) {
    const std::u16string units = toUtf16(text::cutAtNul(text), codePage);
    std::string out;
    out.reserve((units.size() + 1) * 2);
    for (char16_t unit : units) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
    }
    out.append(2, '\0');
    return out;
}

std::string utf16Encode(std::string_view utf16le, int codePage) {
    std::u16string units;
    // Reads whole pairs only; an odd last byte is ignored.
    for (std::size_t i = 0; i + 1 < utf16le.size(); i += 2) {
        // Without the unsigned casts a byte of 0x80 or more would be sign-extended and spoil the
        // other half. The bytes 2D 4E give 0x4E2D.
        const auto unit = static_cast<char16_t>(static_cast<unsigned char>(utf16le[i]) |
                                                (static_cast<unsigned char>(utf16le[i + 1]) << 8));
        if (unit == 0)
            break;
        units.push_back(unit);
    }
    return fromUtf16(units, codePage);
}

std::string timestamp(bool tenDigits) {
    return timestampAt(std::chrono::system_clock::now(), tenDigits);
}

std::string timestampAt(std::chrono::system_clock::time_point now, bool tenDigits) {
    using namespace std::chrono;
    const auto sinceEpoch = now.time_since_epoch();
    const std::time_t seconds = static_cast<std::time_t>(duration_cast<std::chrono::seconds>(sinceEpoch).count());
    const auto milliseconds = duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000;
    // The local calendar reading of now, counted from the local reading 1970-01-01 08:00:00.
    const std::tm local = os::localTime(seconds);
    const long long localSeconds = daysFromCivil(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                                                 static_cast<unsigned>(local.tm_mday)) *
                                       86400LL +
                                   local.tm_hour * 3600LL + local.tm_min * 60LL + local.tm_sec;
    // The result equals Unix time where local time is eight hours ahead of UTC; elsewhere it
    // differs by the gap between the offsets.
    const long long sinceBase = localSeconds - 8 * 3600LL;
    std::string millisecondDigits = std::to_string(milliseconds);
    // Pads to three digits so that the milliseconds keep their place: 7 becomes "007".
    millisecondDigits.insert(0, 3 - millisecondDigits.size(), '0');
    const std::string longForm = std::to_string(sinceBase) + millisecondDigits;
    // With a ten-digit count of seconds, the cut removes just the milliseconds: "1700000000007"
    // becomes "1700000000".
    return tenDigits ? longForm.substr(0, 10) : longForm;
}

} // namespace web
