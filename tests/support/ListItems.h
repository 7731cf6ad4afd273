#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "listtools/TableActions.h"
#include "os/WholeFile.h"
#include "results/RowStore.h"
#include "text/Codepage.h"

// The rows both windows' list action tests fill their list with, and what copying them gives.
// Header only; link listtools.
namespace testsupport {

/// A title and a link as a platform may send them (UTF-8 here, GBK in the list).
struct ListItem {
    const char* title;
    const char* link;
};

/// A plain row, a title with a tab, one with quotes and a link that is no web address, and a
/// title a spreadsheet would run as a formula with no link.
inline constexpr ListItem kListItems[] = {
    {"夹克A", "http://item.example/?id=1"},
    {"夹克\t制表", "//item.example/item.htm?id=2&来源=高佣"},
    {"Say \"hi\", 夹克", "file:///etc/passwd"},
    {"=夹克D", ""},
};

/// kListItems as the list holds them: numbered from 1, GBK, the same figures in every row.
inline std::vector<results::Row> listItemRows() {
    std::vector<results::Row> rows;
    for (const ListItem& item : kListItems)
        rows.push_back({std::to_string(rows.size() + 1), text::gbk(item.title), "12", "345", "150", "20", "99.00", "10",
                        "30.00%", text::gbk(item.link)});
    return rows;
}

/// Rows `rows` of listItemRows() as the core puts them for a spreadsheet (GBK, LF line ends).
inline std::string pastedListRows(const std::vector<int>& rows) {
    results::RowStore list;
    for (const results::Row& row : listItemRows())
        list.appendFilledRow(row);
    return listtools::tabSeparatedRows(list, rows);
}

/// The CSV file the core writes for listItemRows(), written into `scratchFolder` to read it back;
/// empty when it could not be written.
inline std::string listItemsTableFile(const std::filesystem::path& scratchFolder) {
    results::RowStore list;
    for (const results::Row& row : listItemRows())
        list.appendFilledRow(row);
    const std::filesystem::path file = scratchFolder / "reference.csv";
    if (!listtools::writeTableFile(list, file))
        return {};
    return os::readWholeFile(file).value_or("");
}

} // namespace testsupport
