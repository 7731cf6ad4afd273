#pragma once

#include <string>
#include <string_view>

// GBK <-> UTF-8 for the document's texts, through per-thread tables of the characters met so
// far. A table entry is filled from the converters of text/Codepage the first time its
// character comes up; a text holding anything the tables cannot answer (an invalid or
// incomplete sequence, a character without a counterpart) is converted by those converters
// whole, so the results are always exactly theirs.
namespace json::detail {

/// The same text as text::gbkToUtf8 gives.
std::string gbkToUtf8(std::string_view gbk);

/// Appends what text::gbkToUtf8 gives for the GBK text.
void appendGbkAsUtf8(std::string& out, std::string_view gbk);

/// Writes what text::gbkToUtf8 gives for the GBK text from `out` on, when the tables answer
/// every character of it, and answers the end of what it wrote; nullptr otherwise, with
/// unspecified bytes written. The caller leaves room for one and a half bytes a GBK byte (a GBK
/// pair is at most three UTF-8 bytes).
char* writeGbkAsUtf8(char* out, std::string_view gbk);

/// The same text as text::utf8ToGbk gives.
std::string utf8ToGbk(std::string_view utf8);

} // namespace json::detail
