#pragma once

#include <string_view>

// GBK <-> UTF-8 through per-thread tables of the characters met so far. A table entry is
// filled from the UTF-16 converters of text/Codepage the first time its character comes up.
// Both writers give up (nullptr) on a text holding anything the tables cannot answer (an
// invalid or incomplete sequence, a character without a counterpart); the caller then converts
// it through those converters whole, so the results are always exactly theirs.
namespace text {

/// Writes the UTF-8 form of the GBK text from `out` on when the tables answer every character
/// of it, and answers the end of what it wrote; nullptr otherwise, with unspecified bytes
/// written. The caller leaves room for one and a half bytes a GBK byte (a GBK pair is at most
/// three UTF-8 bytes).
char* writeGbkAsUtf8(char* out, std::string_view gbk);

/// Writes the GBK form of the UTF-8 text from `out` on when the tables answer every character
/// of it (it is never longer than the UTF-8), and answers the end of what it wrote; nullptr
/// otherwise, with unspecified bytes written.
char* writeUtf8AsGbk(char* out, std::string_view utf8);

} // namespace text
