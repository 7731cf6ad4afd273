/*
 * Turns the results list into CSV or JSON text in memory; writing it to a file is left to the
 * caller. In CSV each field is converted first and quoted last, and the table and the public
 * record function share the same quoting. JSON needs no formula protection or CSV quoting, since
 * the library does its own escaping.
 */
#include "listtools/TableExport.h"
#include "results/PackedRow.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "listtools/SpreadsheetCell.h"
#include "results/WindowTexts.h"
#include "text/Codepage.h"

namespace listtools {
namespace {

// GBK trail bytes start at 0x40, so none of the bytes tested here can be half of a character.
void appendCsvField(std::string& out, std::string_view field) {
    // A field without a separator, quote or line break goes out bare, and so does an empty one.
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        // Doubling tells a quote in the text from the closing one: a"b is written as "a""b".
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

template <typename Convert>
void appendCsvRecord(std::string& out, const std::array<std::string_view, results::kColumnCount>& fields,
                     Convert convert) {
    for (int column = 0; column < results::kColumnCount; ++column) {
        if (column > 0)
            out += ',';
        // Conversion comes before quoting, so an apostrophe that convert adds lies inside the
        // quotes.
        appendCsvField(out, convert(fields[column]));
    }
    out += "\r\n";
}

} // namespace

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        appendCsvField(out, formulaSafeCell(fields[i]));
    }
    // Written even when there are no fields, which gives an empty line.
    out += "\r\n";
}

std::string tableCsv(const results::ResultsList& list, TableEncoding encoding) {
    std::string out;
    // The mark goes in once, ahead of the header; GBK output has none.
    if (encoding == TableEncoding::Utf8WithBom)
        out += text::kUtf8ByteOrderMark;
    // Captions and cells are GBK, as the list holds them.
    const auto field = [encoding](std::string_view gbk) {
        return encoding == TableEncoding::Gbk ? std::string(gbk) : text::gbkToUtf8(gbk);
    };
    // A cell that a spreadsheet could run as a formula is written as text.
    const auto cell = [&field](std::string_view gbk) { return field(formulaSafeCell(gbk)); };
    std::array<std::string_view, results::kColumnCount> captions{};
    for (int column = 0; column < results::kColumnCount; ++column)
        captions[column] = results::columnCaption(column);
    // Captions go through field, not cell, so they are converted but never given an apostrophe.
    appendCsvRecord(out, captions, field);

    const int count = list.rowCount();
    for (int row = 0; row < count; ++row) {
        // Must stay alive until the record is appended, because fields holds only views of its
        // cells.
        const results::PackedRow packed = list.packedRow(row);
        std::array<std::string_view, results::kColumnCount> fields{};
        for (int column = 0; column < results::kColumnCount; ++column)
            fields[column] = packed.cell(column);
        appendCsvRecord(out, fields, cell);
    }
    return out;
}

std::string tableJson(const results::ResultsList& list) {
    // Ordered, so every object lists its keys in column order.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    // The keys are converted once here and reused for every row.
    std::array<std::string, results::kColumnCount> keys;
    for (int column = 0; column < results::kColumnCount; ++column)
        keys[column] = text::gbkToUtf8(results::columnCaption(column));
    const int count = list.rowCount();
    for (int row = 0; row < count; ++row) {
        const results::PackedRow packed = list.packedRow(row);
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int column = 0; column < results::kColumnCount; ++column)
            object[keys[column]] = text::gbkToUtf8(packed.cell(column));
        rows.push_back(std::move(object));
    }
    // Indents by two spaces and leaves non-ASCII characters unescaped. With the replace handler,
    // invalid UTF-8 in a cell becomes U+FFFD; the default handler would throw and lose the whole
    // output.
    return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace listtools
