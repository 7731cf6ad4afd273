#include "cli/AlignedTable.h"

#include <algorithm>
#include <array>
#include <vector>

#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace cli {
namespace {

// One line of text the terminal shows as it is: line breaks and tabs as spaces, every other
// control character as "?".
std::string singleLine(std::string utf8) {
    std::replace_if(
        utf8.begin(), utf8.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return terminalSafe(utf8);
}

} // namespace

std::string alignedTable(const results::ResultsList& list, TerminalEncoding encoding) {
    using Line = std::array<std::string, results::kColumnCount>;
    std::vector<Line> lines;
    lines.reserve(static_cast<std::size_t>(list.rowCount()) + 1);
    Line header;
    for (int column = 0; column < results::kColumnCount; ++column)
        header[column] = text::gbkToUtf8(results::columnCaption(column));
    lines.push_back(header);
    for (int row = 0; row < list.rowCount(); ++row) {
        Line line;
        for (int column = 0; column < results::kColumnCount; ++column)
            line[column] = singleLine(text::gbkToUtf8(list.cellText(row, column)));
        lines.push_back(std::move(line));
    }

    std::array<int, results::kColumnCount> widths{};
    for (const Line& line : lines)
        for (int column = 0; column < results::kColumnCount; ++column)
            widths[column] = std::max(widths[column], displayWidth(line[column]));

    std::string out;
    for (const Line& line : lines) {
        std::string utf8;
        for (int column = 0; column < results::kColumnCount; ++column) {
            utf8 += line[column];
            if (column + 1 < results::kColumnCount)
                utf8.append(static_cast<std::size_t>(widths[column] - displayWidth(line[column]) + 2), ' ');
        }
        out += encoding == TerminalEncoding::Gbk ? text::utf8ToGbk(utf8) : utf8;
        out += '\n';
    }
    return out;
}

} // namespace cli
