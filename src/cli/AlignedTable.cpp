#include "cli/AlignedTable.h"

#include <algorithm>
#include <array>

#include "results/PackedRow.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace cli {
namespace {

using Line = std::array<std::string, results::kColumnCount>;

// One line of text the terminal shows as it is: line breaks and tabs as spaces, every other
// control character as "?".
std::string singleLine(std::string utf8) {
    std::replace_if(
        utf8.begin(), utf8.end(), [](char c) { return c == '\r' || c == '\n' || c == '\t'; }, ' ');
    return terminalSafe(utf8);
}

Line headerLine() {
    Line header;
    for (int column = 0; column < results::kColumnCount; ++column)
        header[column] = text::gbkToUtf8(results::columnCaption(column));
    return header;
}

// Row `row` of the list as the terminal shows it, in UTF-8.
void rowLine(const results::ResultsList& list, int row, Line& line) {
    const results::PackedRow packed = list.packedRow(row);
    for (int column = 0; column < results::kColumnCount; ++column)
        line[column] = singleLine(text::gbkToUtf8(packed.cell(column)));
}

} // namespace

void writeAlignedTable(const results::ResultsList& list, TerminalEncoding encoding,
                       const std::function<void(std::string_view line)>& write) {
    const Line header = headerLine();
    const int rows = list.rowCount();
    std::array<int, results::kColumnCount> widths{};
    Line line;
    const auto widen = [&widths](const Line& cells) {
        for (int column = 0; column < results::kColumnCount; ++column)
            widths[column] = std::max(widths[column], displayWidth(cells[column]));
    };
    widen(header);
    for (int row = 0; row < rows; ++row) {
        rowLine(list, row, line);
        widen(line);
    }

    std::string utf8;
    const auto emit = [&](const Line& cells) {
        utf8.clear();
        for (int column = 0; column < results::kColumnCount; ++column) {
            utf8 += cells[column];
            if (column + 1 < results::kColumnCount)
                utf8.append(static_cast<std::size_t>(widths[column] - displayWidth(cells[column]) + 2), ' ');
        }
        if (encoding == TerminalEncoding::Gbk)
            utf8 = text::utf8ToGbk(utf8);
        utf8 += '\n';
        write(utf8);
    };
    emit(header);
    for (int row = 0; row < rows; ++row) {
        rowLine(list, row, line);
        emit(line);
    }
}

std::string alignedTable(const results::ResultsList& list, TerminalEncoding encoding) {
    std::string out;
    writeAlignedTable(list, encoding, [&out](std::string_view line) { out += line; });
    return out;
}

} // namespace cli
