#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Text-level pieces of the JSON document object that need no JSON library: member paths,
// number forms and string quoting.
namespace json::detail {

/// Deepest nesting of arrays and objects a document may reach. Parsed texts beyond it are
/// refused, and no change may build a deeper value, so walking a value never runs deep.
inline constexpr int kMaxDepth = 512;

/// How an operation joins its path to the document variable.
enum class PathRule {
    Dot,    ///< always "da." + path: the empty path and a path starting with "[" fail
    Member, ///< "da" + path when the path starts with "[", otherwise "da." + path
    Target, ///< the empty path is the whole value, otherwise "da." + path
};

/// One step of a path: a member name (UTF-8) or an index in square brackets.
struct PathStep {
    bool isIndex = false;
    std::int64_t index = 0;
    std::string name;
};

/// Splits a GBK path into steps under the rule. False for a path the rule does not accept or
/// that is not a member expression (a malformed name, bracket or index).
bool parsePath(std::string_view gbkPath, PathRule rule, std::vector<PathStep>& steps);

/// True when the path is one plain ASCII member name, which parsePath reads as one step with
/// the path as its name under every rule.
bool isPlainName(std::string_view path);

/// The array index a member name stands for ("0", "17"; no sign, no leading zeros), or -1.
std::int64_t indexFromName(std::string_view name);

/// A number written as JavaScript writes it (fixed notation from 1e-7 up to 1e21, otherwise
/// exponent form like 1e+21), its digits limited to `significantDigits` (1..17), or the
/// shortest digits that read back as the same double when `significantDigits` is 0.
/// NaN and infinities give "NaN", "Infinity" and "-Infinity".
std::string numberText(double value, int significantDigits);

/// The double that "%.{digits}g" would write for the value.
double roundToSignificant(double value, int digits);

/// Reads a string the way a script's Number() reads a plain decimal text: white space around
/// it is ignored, the empty text is 0. False when the text is not a decimal number.
bool decimalNumber(std::string_view text, double& value);

/// Stored strings are UTF-8, except that a surrogate without its partner (which a JSON string
/// may hold as an escape) is kept in the three-byte form UTF-8 would give it, so that it stays
/// one character. The functions below read stored strings that way.

/// Decodes the stored character at `at` into `codePoint` (a lone surrogate as itself) and
/// answers its length; an invalid byte gives U+FFFD and length 1.
std::size_t decodeStored(std::string_view utf8, std::size_t at, char32_t& codePoint);

/// A stored string in GBK: every character without a GBK form, a lone surrogate among them,
/// becomes "?".
std::string storedToGbk(std::string_view utf8);

/// Appends the UTF-8 text as a quoted JSON string, escaped as json2.js escapes it. A byte that
/// is not valid UTF-8 is written as U+FFFD; a lone surrogate is written as it is stored.
void appendQuoted(std::string& out, std::string_view utf8);

/// Number of UTF-16 code units of the UTF-8 text (an invalid byte counts as one).
std::size_t utf16Length(std::string_view utf8);

/// The UTF-16 code unit at `index` of the UTF-8 text as UTF-8 (a lone surrogate half becomes
/// U+FFFD); false when the text is shorter.
bool utf16UnitAt(std::string_view utf8, std::size_t index, std::string& unit);

} // namespace json::detail
