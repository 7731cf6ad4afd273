#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Primitives on GBK byte strings. A byte of 0x80 or more and the byte after it form one
// character; searches and separators are recognised only where a character begins.
// Positions are 1-based; 0 means "not found".
namespace text {

/// True when the byte starts a double-byte GBK character.
inline bool isLeadByte(char byte) {
    return static_cast<unsigned char>(byte) >= 0x80;
}

/// Byte length of the character that starts at offset `at` (1 or 2; 1 at the last byte).
inline std::size_t charLength(std::string_view text, std::size_t at) {
    return isLeadByte(text[at]) && at + 1 < text.size() ? 2 : 1;
}

/// Finds `needle` in `haystack` at a character start, scanning from the 1-based position
/// `start` (1 or less means the first byte). An empty needle is found at the start position
/// when the searched part is not empty. `ignoreCase` folds ASCII letters only.
/// Returns the 1-based position, or 0 when not found.
std::size_t find(std::string_view haystack, std::string_view needle, std::size_t start = 1, bool ignoreCase = false);

/// True when `a` and `b` are the same bytes, ASCII letters compared without their case.
bool equalsIgnoringCase(std::string_view a, std::string_view b);

/// True when `text` begins with `prefix`, ASCII letters compared without their case.
bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);

/// Splits at `separator`: an empty text gives no pieces; adjacent separators and a leading
/// separator give empty pieces; a separator at the very end adds no empty last piece.
std::vector<std::string> split(std::string_view text, std::string_view separator);

/// Removes ASCII spaces (0x20) and ideographic spaces (A1 A1) at both ends, nothing else.
std::string trimSpaces(std::string_view text);

/// Removes every ASCII and ideographic space, wherever it stands.
std::string removeSpaces(std::string_view text);

/// Replaces full-width forms of ASCII characters (A3 A1 .. A3 FE) by the ASCII character and
/// the ideographic space (A1 A1) by a plain space; everything else is copied unchanged.
std::string foldFullWidth(std::string_view text);

/// The leading decimal number after full-width folding, read as atof reads it (leading white
/// space, sign, digits, fraction, exponent); 0 when the text does not begin with a number.
double toNumber(std::string_view text);

/// The leading decimal integer after full-width folding, read as atoi reads it; 0 when the
/// text does not begin with a number. Values beyond the int range are clamped.
int toInteger(std::string_view text);

/// Tolerance of every comparison of a converted number against a bound.
inline constexpr double kBoundTolerance = 0.0000001;

/// value - bound > tolerance: the value lies above the bound.
inline bool isAbove(double value, double bound) {
    return value - bound > kBoundTolerance;
}

/// value - bound < -tolerance: the value lies below the bound.
inline bool isBelow(double value, double bound) {
    return value - bound < -kBoundTolerance;
}

/// The value of a hexadecimal digit ('0'-'9', 'A'-'F', 'a'-'f'); -1 for any other byte.
inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

/// The bytes up to (not including) the first NUL, or all of them when there is none.
std::string cutAtNul(std::string_view bytes);

/// Decimal digits of a number, as the status texts and row numbers write it.
std::string decimal(long long value);

} // namespace text
