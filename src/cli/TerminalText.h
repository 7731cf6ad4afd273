#pragma once

#include <string>
#include <string_view>

// Text between the GBK core and the terminal: arguments, status lines and the table.
namespace cli {

/// The character encoding of the terminal, taken from the locale (on Windows the console's
/// code page): GBK for GBK, GB2312 or GB18030, UTF-8 for every other one (a plain C locale
/// included).
enum class TerminalEncoding { Utf8, Gbk };

/// The encoding for a character set name as terminalCodeset() gives it, case ignored.
TerminalEncoding encodingOfCodeset(std::string_view codeset);

/// Reads the encoding of the terminal; call after setlocale(LC_ALL, "").
TerminalEncoding terminalEncoding();

/// A GBK text in the terminal's encoding, made terminalSafe on the way.
std::string toTerminal(std::string_view gbk, TerminalEncoding encoding);

/// A UTF-8 text that a terminal shows as it is: every C0 control character, DEL and C1
/// control character (U+0080 to U+009F; ESC and CSI among them) and every byte that is not
/// valid UTF-8 becomes "?", so no text can move the cursor, change colours or set the
/// terminal's title.
/// Controls listed in `kept` (for example "\t\n") stay as they are.
std::string terminalSafe(std::string_view utf8, std::string_view kept = {});

/// Appends the UTF-8 text as one line the terminal shows as it is: line breaks and tabs as
/// spaces, everything else as terminalSafe makes it. Answers the displayWidth of what it
/// appended.
int appendTerminalCell(std::string& out, std::string_view utf8);

/// As toTerminal, but tabs and line feeds stay: for texts laid out in lines and columns.
std::string toTerminalLines(std::string_view gbk, TerminalEncoding encoding);

/// A text typed on the terminal (an argument, a line of standard input) as GBK.
std::string fromTerminal(std::string_view typed, TerminalEncoding encoding);

/// The bytes of a keyword file as GBK: taken as UTF-8 when they start with a UTF-8
/// byte-order mark (which is dropped) or are valid UTF-8 throughout, as GBK otherwise.
std::string keywordFileToGbk(std::string_view bytes);

/// The number of terminal columns a UTF-8 text takes: two for East Asian wide and full-width
/// characters, none for combining marks and control characters, one for the rest.
int displayWidth(std::string_view utf8);

} // namespace cli
