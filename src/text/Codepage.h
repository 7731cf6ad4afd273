#pragma once

#include <string>
#include <string_view>

// Conversion between GBK (code page 936) and UTF-8. Thread-safe.
namespace text {

/// GBK to UTF-8. A byte sequence that is not valid GBK, or a GBK code without a Unicode
/// mapping, becomes "?".
std::string gbkToUtf8(std::string_view gbk);

/// Appends what gbkToUtf8 gives for the GBK text.
void appendGbkAsUtf8(std::string& out, std::string_view gbk);

/// UTF-8 to GBK. A character that GBK cannot represent, and every byte of an invalid UTF-8
/// sequence, becomes "?".
std::string utf8ToGbk(std::string_view utf8);

/// UTF-8 to UTF-16 code units; an invalid byte becomes U+FFFD.
std::u16string utf8ToUtf16(std::string_view utf8);

/// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16ToUtf8(std::u16string_view utf16);

/// GBK to UTF-16; an invalid or unmapped sequence becomes '?'.
std::u16string gbkToUtf16(std::string_view gbk);

/// UTF-16 to GBK; a character without a GBK form, or an unpaired surrogate, becomes '?'.
std::string utf16ToGbk(std::u16string_view utf16);

/// Decodes the UTF-8 character at byte offset `at` into `codePoint` and answers its length.
/// An invalid byte (a stray trail byte, a truncated or overlong sequence, a surrogate) gives
/// U+FFFD, length 1 and `valid` false.
std::size_t decodeUtf8(std::string_view utf8, std::size_t at, char32_t& codePoint, bool& valid);

/// Appends the UTF-8 form of `codePoint`.
void appendUtf8(std::string& out, char32_t codePoint);

/// The UTF-8 byte-order mark: written at the start of the UTF-8 files meant for spreadsheets,
/// skipped at the start of a UTF-8 file read.
inline constexpr std::string_view kUtf8ByteOrderMark = "\xEF\xBB\xBF";

/// The name this build's converter knows GBK by: iconv's "CP936", or Windows' code page "936".
std::string_view gbkConverterName();

/// Why GBK cannot be converted to and from Unicode on this system, as an ASCII text (the
/// conversions are what is missing); empty when it can. Without the converter every Chinese
/// character would silently become "?", so both programs refuse to start instead.
/// `converterName` names the converter to look for: the build's own unless a test names
/// another.
std::string gbkConversionProblem(std::string_view converterName = gbkConverterName());

/// A GBK text from a UTF-8 literal of the source code, for the program's own fixed texts.
inline std::string gbk(std::string_view utf8Literal) {
    return utf8ToGbk(utf8Literal);
}

} // namespace text
