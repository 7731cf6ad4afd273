#include "cli/AlignedTable.h"

#include <algorithm>
#include <array>

#include "results/PackedRow.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace cli {
namespace {

using Line = std::array<std::string, results::kColumnCount>;

Line headerLine() {
    Line header;
    for (int column = 0; column < results::kColumnCount; ++column)
        header[column] = text::gbkToUtf8(results::columnCaption(column));
    return header;
}

// Appends cell `column` of a row as the terminal shows it, on one line, and answers its
// width; `utf8` is room for the cell's UTF-8 form, reused from cell to cell.
int appendCell(const results::PackedRow& row, int column, std::string& utf8, std::string& out) {
    utf8.clear();
    text::appendGbkAsUtf8(utf8, row.cell(column));
    return appendTerminalCell(out, utf8);
}

} // namespace

void writeAlignedTable(const results::ResultsList& list, TerminalEncoding encoding,
                       const std::function<void(std::string_view line)>& write) {
    const Line header = headerLine();
    const int rows = list.rowCount();
    std::array<int, results::kColumnCount> widths{};
    for (int column = 0; column < results::kColumnCount; ++column)
        widths[column] = displayWidth(header[column]);
    std::string cellUtf8;
    std::string cell;
    for (int row = 0; row < rows; ++row) {
        const results::PackedRow packed = list.packedRow(row);
        for (int column = 0; column < results::kColumnCount; ++column) {
            cell.clear();
            widths[column] = std::max(widths[column], appendCell(packed, column, cellUtf8, cell));
        }
    }

    std::string utf8;
    const auto pad = [&](int column, int width) {
        if (column + 1 < results::kColumnCount)
            utf8.append(static_cast<std::size_t>(widths[column] - width + 2), ' ');
    };
    const auto emit = [&] {
        if (encoding == TerminalEncoding::Gbk)
            utf8 = text::utf8ToGbk(utf8);
        utf8 += '\n';
        write(utf8);
    };
    utf8.clear();
    for (int column = 0; column < results::kColumnCount; ++column) {
        utf8 += header[column];
        pad(column, displayWidth(header[column]));
    }
    emit();
    for (int row = 0; row < rows; ++row) {
        const results::PackedRow packed = list.packedRow(row);
        utf8.clear();
        for (int column = 0; column < results::kColumnCount; ++column)
            pad(column, appendCell(packed, column, cellUtf8, utf8));
        emit();
    }
}

std::string alignedTable(const results::ResultsList& list, TerminalEncoding encoding) {
    std::string out;
    writeAlignedTable(list, encoding, [&out](std::string_view line) { out += line; });
    return out;
}

} // namespace cli
