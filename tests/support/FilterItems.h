#pragma once

#include <string>

#include "results/ResultsList.h"
#include "text/Codepage.h"

// The items both windows' filter and export tests fill their list with.
namespace testsupport {

/// An item's title, the two figures the filters read and its link.
struct FilterItem {
    const char* title;
    const char* expenditure; // column 4
    const char* commission;  // column 7
    const char* link;        // column 9
};

/// Titles, values and links as the page reading leaves them (UTF-8 here, GBK in the list): figures
/// with decimals, a commission with a unit, an empty figure of each kind, a link with Chinese.
inline constexpr FilterItem kFilterItems[] = {
    {"夹克A", "150", "10", "http://item.example/?id=1"},
    {"夹克B", "50", "10.5", "http://item.example/?id=2&来源=高佣"},
    {"夹克C", "100", "19.99", "http://item.example/?id=3"},
    {"夹克D", "199.5", "20", "http://item.example/?id=4"},
    {"夹克E", "", "15元", "http://item.example/?id=5"},
    {"夹克F", "120", "", "http://item.example/?id=6"},
};

/// `item` as the list holds it (GBK) under `number`, with the same other figures in every row.
inline results::Row filterItemRow(const FilterItem& item, int number) {
    return {std::to_string(number),
            text::gbk(item.title),
            "12",
            "345",
            text::gbk(item.expenditure),
            "20",
            "99.00",
            text::gbk(item.commission),
            "30.00%",
            text::gbk(item.link)};
}

} // namespace testsupport
