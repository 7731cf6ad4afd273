#pragma once

#include <chrono>
#include <string>
#include <string_view>

// Text and URL encoding helpers on GBK texts. Stateless; any thread. No function reports an
// error: every input gives a defined result. A "byte array" is a std::string of raw bytes.
namespace web {

/// Code page numbers: 936 is GBK, 65001 is UTF-8, 0 the system default (GBK here).
inline constexpr int kCodePageGbk = 936;
inline constexpr int kCodePageUtf8 = 65001;
inline constexpr int kCodePageDefault = 0;

/// The five-byte placeholder "#引号" (23 D2 FD BA C5) that stands for '"' in a marker.
inline constexpr std::string_view kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";

/// The bytes between the first `left` marker at or after the 1-based `start` and the next
/// `right` marker after it; empty when either is missing. `ignoreCase` folds ASCII letters.
std::string textBetween(std::string_view text, std::string_view left, std::string_view right, int start = 0,
                        bool ignoreCase = false);

/// Percent-encodes every byte as "%XX" (upper-case hex); with `keepUnreserved` the bytes
/// '-', '.', digits and ASCII letters stay as they are; with `utf8First` the GBK text is
/// converted to UTF-8 before encoding.
std::string urlEncode(std::string_view text, bool keepUnreserved = false, bool utf8First = false);

/// Turns every "%XX" into its byte ("%00" adds nothing); "+" stays "+"; a "%" without two
/// hexadecimal digits after it is copied unchanged. Like every text, `text` ends at its first NUL. With
/// `convertFromUtf8` the decoded bytes are then converted from UTF-8 to GBK.
std::string percentDecode(std::string_view text, bool convertFromUtf8 = false);

/// GBK to UTF-8 bytes.
std::string gbkToUtf8(std::string_view gbk);

/// UTF-8 bytes to GBK; a character GBK cannot hold, or an invalid sequence, becomes "?".
std::string utf8ToGbk(std::string_view utf8);

/// The text (up to its first NUL) in `codePage`, as UTF-16LE code units ending with a zero
/// unit: 2 × (units + 1) bytes.
std::string utf16Decode(std::string_view text, int codePage = kCodePageUtf8);

/// UTF-16LE code units, up to the first zero unit, as a text in `codePage`.
std::string utf16Encode(std::string_view utf16le, int codePage = kCodePageDefault);

/// Seconds since the local date-time 1970-01-01 08:00:00 followed by the current
/// milliseconds as three digits (13 digits today); with `tenDigits`, its first 10 characters.
std::string timestamp(bool tenDigits = false);

/// The timestamp of the instant `now` (see timestamp).
std::string timestampAt(std::chrono::system_clock::time_point now, bool tenDigits = false);

} // namespace web
