/*
 * Turns a GBK text with fields in braces into a list of pieces and fills those pieces with one
 * row's cells. parse() walks the source once, gathers literal text in a buffer and flushes it
 * before each field, so the pieces stand in source order; render() then joins them. Control
 * characters are dropped from literals and turned into spaces in cells, which leaves LF as the
 * sole line break of a post. The walk steps by whole characters, because the second byte of a GBK
 * character can equal a brace.
 */
#include "posts/PostTemplate.h"

#include <array>
#include <charconv>

#include "text/GbkText.h"
#include "text/Codepage.h"

namespace posts {
namespace {

struct FieldEntry {
    Field field;
    const char* utf8Name;
};

// Names are kept in UTF-8 and converted to GBK at each comparison. A new Field needs an entry
// here, or parse() refuses its name as unknown and fieldName() answers the empty text; it also
// needs a case in cellOf().
constexpr std::array kFieldNames{
    FieldEntry{Field::Title, "标题"},
    FieldEntry{Field::Price, "单价"},
    FieldEntry{Field::Commission, "佣金"},
    FieldEntry{Field::CommissionRate, "佣金比率"},
    FieldEntry{Field::MonthlySales, "月销量"},
    FieldEntry{Field::MonthlyPromotions, "月推广量"},
    FieldEntry{Field::MonthlyExpenditure, "月支出佣金"},
    FieldEntry{Field::DaysLeft, "剩余天数"},
    FieldEntry{Field::Link, "链接"},
    FieldEntry{Field::Keyword, "关键词"},
    FieldEntry{Field::Number, "序号"},
    FieldEntry{Field::Date, "日期"},
};

// The message parse() gives for a bad length spells out this limit too, so the two change
// together.
constexpr std::size_t kLongestLength = 9999;

std::optional<Field> fieldNamed(std::string_view gbkName) {
    for (const FieldEntry& entry : kFieldNames)
        if (gbkName == text::gbk(entry.utf8Name))
            return entry.field;
    return std::nullopt;
}

// Counts lines and characters up to a byte offset, for a problem's place.
TemplateProblem problemAt(std::string_view textBefore, const std::string& reason) {
    TemplateProblem problem;
    problem.reason = reason;
    for (std::size_t at = 0; at < textBefore.size(); at += text::charLength(textBefore, at)) {
        if (textBefore[at] == '\n') {
            ++problem.line;
            problem.column = 1;
        } else {
            ++problem.column;
        }
    }
    return problem;
}

bool isControl(unsigned char byte) {
    return byte < 0x20 || byte == 0x7f;
}

// Literal template text: CR LF and a lone CR become LF, other control characters go.
void appendLiteral(std::string& out, std::string_view part) {
    // Going byte by byte is enough here: the second byte of a GBK character is at least 0x40 and
    // never 0x7F, so it cannot look like a control character.
    for (std::size_t at = 0; at < part.size(); ++at) {
        const char c = part[at];
        if (c == '\r') {
            if (at + 1 < part.size() && part[at + 1] == '\n')
                continue;
            out += '\n';
        } else if (c == '\n' || !isControl(static_cast<unsigned char>(c))) {
            out += c;
        }
    }
}

// A cell as it goes into a post: control characters become spaces; a length keeps that many
// characters and marks the cut.
std::string cellForPost(std::string_view cell, std::size_t maxCharacters) {
    std::string out;
    std::size_t characters = 0;
    for (std::size_t at = 0; at < cell.size();) {
        const std::size_t length = text::charLength(cell, at);
        // Tested before the next character is added, so the mark appears only when something is
        // left over: with a limit of 3, "abcd" gives "abc…" and "abc" stays as it is.
        if (maxCharacters != 0 && characters == maxCharacters) {
            out += text::gbk("…");
            break;
        }
        if (length == 1 && isControl(static_cast<unsigned char>(cell[at])))
            out += ' ';
        else
            out.append(cell.substr(at, length));
        at += length;
        ++characters;
    }
    return out;
}

const std::string& cellOf(const PostItem& item, Field field) {
    // Static, because the function answers a reference that must outlive the call.
    static const std::string none;
    switch (field) {
    case Field::Title:
        return item.cells[1];
    case Field::MonthlyPromotions:
        return item.cells[2];
    case Field::MonthlySales:
        return item.cells[3];
    case Field::MonthlyExpenditure:
        return item.cells[4];
    case Field::DaysLeft:
        return item.cells[5];
    case Field::Price:
        return item.cells[6];
    case Field::Commission:
        return item.cells[7];
    case Field::CommissionRate:
        return item.cells[8];
    case Field::Link:
        return item.cells[9];
    case Field::Keyword:
        return item.keyword;
    case Field::Date:
        return item.date;
    // The number is an int in the item, with no string to refer to; render() formats it before it
    // would get here.
    case Field::Number:
        break;
    }
    return none;
}

} // namespace

std::string fieldName(Field field) {
    for (const FieldEntry& entry : kFieldNames)
        if (entry.field == field)
            return text::gbk(entry.utf8Name);
    return {};
}

std::string builtInTemplateText() {
    return text::gbk("{标题}\n单价：{单价}元　佣金：{佣金}元（{佣金比率}%）\n{链接}");
}

std::variant<PostTemplate, TemplateProblem> PostTemplate::parse(std::string_view source) {
    PostTemplate parsed;
    std::string literal;
    auto flushLiteral = [&] {
        if (literal.empty())
            return;
        Piece piece;
        appendLiteral(piece.literal, literal);
        parsed.m_pieces.push_back(std::move(piece));
        literal.clear();
    };
    for (std::size_t at = 0; at < source.size();) {
        const char c = source[at];
        // Doubled braces are tested before single ones, so "{{{标题}}}" reads as a literal "{", the
        // field and a literal "}".
        if (c == '{' && at + 1 < source.size() && source[at + 1] == '{') {
            literal += '{';
            at += 2;
            continue;
        }
        if (c == '}' && at + 1 < source.size() && source[at + 1] == '}') {
            literal += '}';
            at += 2;
            continue;
        }
        if (c == '}')
            return problemAt(source.substr(0, at), text::gbk("单独的“}”：要写大括号请用“}}”"));
        if (c != '{') {
            const std::size_t length = text::charLength(source, at);
            literal.append(source.substr(at, length));
            at += length;
            continue;
        }
        // A field: the name up to '}' or ':', on one line.
        std::size_t end = at + 1;
        // A line break or a second "{" ends the search, so a forgotten "}" is reported at its own
        // "{" instead of swallowing later text.
        while (end < source.size() && source[end] != '}' && source[end] != '{' && source[end] != '\n')
            end += text::charLength(source, end);
        if (end >= source.size() || source[end] != '}')
            return problemAt(source.substr(0, at), text::gbk("字段缺少“}”：要写大括号请用“{{”"));
        const std::string_view inside = source.substr(at + 1, end - at - 1);
        // The position counts from 1, and 0 means no colon: in "标题:12" the name takes 4 GBK bytes,
        // the colon is at 5, and substr(5) is "12".
        const std::size_t colon = text::find(inside, ":");
        const std::string_view name = colon == 0 ? inside : inside.substr(0, colon - 1);
        Piece piece;
        piece.field = fieldNamed(name);
        if (!piece.field)
            return problemAt(source.substr(0, at), text::gbk("未知字段“{") + std::string(name) + text::gbk("}”"));
        if (colon != 0) {
            const std::string_view digits = inside.substr(colon);
            std::size_t value = 0;
            // from_chars stops at the first non-digit and reports overflow, so "12a", "-1", an
            // empty length and a number too large for size_t all fail the test below.
            const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
            if (digits.empty() || error != std::errc() || stop != digits.data() + digits.size() || value == 0 ||
                value > kLongestLength)
                return problemAt(source.substr(0, at),
                                 text::gbk("长度应为 1 到 9999 的整数：{") + std::string(inside) + text::gbk("}"));
            piece.maxCharacters = value;
        }
        // Must come before the field is added, or the text in front of it would end up behind it.
        flushLiteral();
        parsed.m_pieces.push_back(std::move(piece));
        at = end + 1;
    }
    // Text after the last field is still in the buffer.
    flushLiteral();
    return parsed;
}

std::string PostTemplate::render(const PostItem& item) const {
    std::string out;
    for (const Piece& piece : m_pieces) {
        if (!piece.field)
            out += piece.literal;
        else if (*piece.field == Field::Number)
            out += cellForPost(text::decimal(item.number), piece.maxCharacters);
        else
            out += cellForPost(cellOf(item, *piece.field), piece.maxCharacters);
    }
    return out;
}

std::vector<Field> PostTemplate::fields() const {
    std::vector<Field> used;
    for (const Piece& piece : m_pieces)
        if (piece.field)
            used.push_back(*piece.field);
    return used;
}

} // namespace posts
