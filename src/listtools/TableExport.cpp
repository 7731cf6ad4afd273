#include "listtools/TableExport.h"

#include <array>
#include <string_view>

#include <nlohmann/json.hpp>

#include "listtools/SpreadsheetCell.h"
#include "text/Codepage.h"

namespace listtools {
namespace {

// Column captions in list order, as UTF-8 source literals.
constexpr std::array<std::string_view, results::kColumnCount> kCaptions = {
    "序号", "商品标题", "月推广量", "月销量", "月支出佣金", "剩余天数", "单价", "佣金", "佣金比率", "链接",
};

// GBK trail bytes start at 0x40, so none of the bytes tested here can be half of a character.
void appendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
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
        appendCsvField(out, convert(fields[column]));
    }
    out += "\r\n";
}

} // namespace

std::string tableCsv(const results::ResultsList& list, TableEncoding encoding) {
    std::string out;
    if (encoding == TableEncoding::Utf8WithBom)
        out += "\xEF\xBB\xBF";
    // The captions are UTF-8 literals; the cells are GBK as the list holds them.
    const auto caption = [encoding](std::string_view utf8) {
        return encoding == TableEncoding::Gbk ? text::utf8ToGbk(utf8) : std::string(utf8);
    };
    // A cell that a spreadsheet could run as a formula is written as text.
    const auto cell = [encoding](std::string_view gbk) {
        std::string safe = formulaSafeCell(gbk);
        return encoding == TableEncoding::Gbk ? safe : text::gbkToUtf8(safe);
    };
    appendCsvRecord(out, kCaptions, caption);

    const int count = list.rowCount();
    for (int row = 0; row < count; ++row) {
        const results::SharedRow shared = list.sharedRow(row);
        std::array<std::string_view, results::kColumnCount> fields{};
        if (shared)
            for (int column = 0; column < results::kColumnCount; ++column)
                fields[column] = (*shared)[column];
        appendCsvRecord(out, fields, cell);
    }
    return out;
}

std::string tableJson(const results::ResultsList& list) {
    // Ordered, so every object lists its keys in column order.
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    const int count = list.rowCount();
    for (int row = 0; row < count; ++row) {
        const results::SharedRow shared = list.sharedRow(row);
        nlohmann::ordered_json object = nlohmann::ordered_json::object();
        for (int column = 0; column < results::kColumnCount; ++column)
            object[std::string(kCaptions[column])] = shared ? text::gbkToUtf8((*shared)[column]) : std::string();
        rows.push_back(std::move(object));
    }
    return rows.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace listtools
