/*
 * Carries text between GBK and the terminal's encoding, and measures it in columns. Output goes
 * through UTF-8 in both cases: GBK is decoded, cleaned by terminalSafe and, for a GBK terminal,
 * encoded again. Input goes the other way and is not cleaned here. The loops over UTF-8 move on by
 * the length text::decodeUtf8 answers and look at its validity flag before they use the code
 * point.
 */
#include "cli/TerminalText.h"

#include <algorithm>
#include <cctype>

#include "cli/Console.h"
#include "text/Codepage.h"

namespace cli {
namespace {

bool validUtf8(std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t codePoint = 0;
        bool valid = true;
        at += text::decodeUtf8(bytes, at, codePoint, valid);
        if (!valid)
            return false;
    }
    return true;
}

// Examples: U+4E2D lies in 0x4E00 to 0x9FFF and takes 2 columns, "A" takes 1, and the combining
// accent U+0301 takes 0 because it is drawn over the character before it.
int columnsOf(char32_t c) {
    if (c < 0x20 || (c >= 0x7F && c < 0xA0))
        return 0;
    if ((c >= 0x0300 && c <= 0x036F) || (c >= 0x200B && c <= 0x200F) || (c >= 0xFE00 && c <= 0xFE0F))
        return 0;
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
                      (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

} // namespace

TerminalEncoding encodingOfCodeset(std::string_view codeset) {
    std::string name(codeset);
    // toupper is undefined for negative values, which a plain char above 0x7F can have, hence the
    // unsigned parameter. A locale's "gb18030" becomes "GB18030" and matches; a name not in the
    // list falls through to UTF-8.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    // CP936, CP20936 and CP54936 are the Windows code pages of GBK, GB2312 and GB18030.
    for (std::string_view gbk : {"GBK", "GB2312", "GB18030", "EUC-CN", "CP936", "CP20936", "CP54936"})
        if (name == gbk)
            return TerminalEncoding::Gbk;
    return TerminalEncoding::Utf8;
}

TerminalEncoding terminalEncoding() {
    return encodingOfCodeset(terminalCodeset());
}

std::string toTerminal(std::string_view gbk, TerminalEncoding encoding) {
    // Controls are found in Unicode: as GBK bytes, 0x80 to 0x9F are lead bytes of characters.
    const std::string safe = terminalSafe(text::gbkToUtf8(gbk));
    // Encoding comes last, since terminalSafe reads UTF-8 and would take GBK bytes for invalid
    // text.
    return encoding == TerminalEncoding::Gbk ? text::utf8ToGbk(safe) : safe;
}

std::string toTerminalLines(std::string_view gbk, TerminalEncoding encoding) {
    const std::string safe = terminalSafe(text::gbkToUtf8(gbk), "\t\n");
    return encoding == TerminalEncoding::Gbk ? text::utf8ToGbk(safe) : safe;
}

std::string terminalSafe(std::string_view utf8, std::string_view kept) {
    std::string safe;
    safe.reserve(utf8.size());
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        bool valid = true;
        const std::size_t length = text::decodeUtf8(utf8, at, codePoint, valid);
        const bool control = (codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0)) &&
                             kept.find(static_cast<char>(codePoint)) == std::string_view::npos;
        if (!valid || control)
            safe += '?';
        else
            safe.append(utf8.substr(at, length));
        at += length;
    }
    return safe;
}

// Adds to what `out` already holds, but the width covers only this call's text, so a caller can
// pad a column with it. ASCII is handled without decoding.
int appendTerminalCell(std::string& out, std::string_view utf8) {
    int width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            // Every character but a control takes one column, as '?' and ' ' do.
            const bool blank = byte == '\r' || byte == '\n' || byte == '\t';
            out += blank ? ' ' : (byte < 0x20 || byte == 0x7F) ? '?' : static_cast<char>(byte);
            ++width;
            ++at;
            continue;
        }
        char32_t codePoint = 0;
        bool valid = true;
        const std::size_t length = text::decodeUtf8(utf8, at, codePoint, valid);
        // A valid code point below 0xA0 can only be a C1 control here, as ASCII was dealt with
        // above. It counts as one column, the width of the "?" written for it, where columnsOf
        // would give 0.
        if (!valid || codePoint < 0xA0) {
            out += '?';
            ++width;
        } else {
            out.append(utf8.substr(at, length));
            width += columnsOf(codePoint);
        }
        at += length;
    }
    return width;
}

std::string fromTerminal(std::string_view typed, TerminalEncoding encoding) {
    return encoding == TerminalEncoding::Gbk ? std::string(typed) : text::utf8ToGbk(typed);
}

std::string keywordFileToGbk(std::string_view bytes) {
    // A byte-order mark settles the matter, so the rest is converted without the validity test.
    if (bytes.starts_with(text::kUtf8ByteOrderMark))
        return text::utf8ToGbk(bytes.substr(text::kUtf8ByteOrderMark.size()));
    // GBK text seldom passes this test: the bytes D6 D0 of one Chinese character fail, because D6
    // opens a two-byte sequence and D0 cannot continue it. Plain ASCII passes, and so does an
    // empty file.
    if (validUtf8(bytes))
        return text::utf8ToGbk(bytes);
    return std::string(bytes);
}

int displayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t at = 0; at < utf8.size();) {
        char32_t codePoint = 0;
        bool valid = true;
        at += text::decodeUtf8(utf8, at, codePoint, valid);
        // An invalid sequence counts as one column, matching the "?" that terminalSafe puts in its
        // place.
        width += valid ? columnsOf(codePoint) : 1;
    }
    return width;
}

} // namespace cli
