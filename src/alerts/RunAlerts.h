#pragma once

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "alerts/AlertRule.h"
#include "listtools/TableExport.h"
#include "results/ResultsList.h"

namespace alerts {

/// A rule that fired for an item of a run: the alert, the item's link and title (GBK).
struct ItemAlert {
    Alert alert;
    std::string link;
    std::string title;
};

/// What the history knew of the item with this link before the run.
using PastOf = std::function<ItemPast(const std::string& link)>;
/// When `rule` (its text) last alerted for the item with this link; nullopt when never.
using LastAlerted = std::function<std::optional<std::time_t>(const std::string& link, const std::string& rule)>;

/// Every rule decided for every row (each link once, at its first row), in row order and, for
/// a row, in the rules' order. An item alerts at most once per rule per `capDays` days: a rule
/// that alerted for it less than that before `runStart` stays quiet.
std::vector<ItemAlert> runAlerts(const std::vector<results::Row>& rows, const std::vector<Rule>& rules,
                                 const PastOf& pastOf, const LastAlerted& lastAlerted, int capDays,
                                 std::time_t runStart);

/// The alerts of one item, its row `row` heard first in a run and `past` what the history knew
/// of it before, appended to `out` in the rules' order; the cap as runAlerts() has it.
void itemAlerts(const results::Row& row, const ItemPast& past, const std::vector<Rule>& rules,
                const LastAlerted& lastAlerted, int capDays, std::time_t runStart, std::vector<ItemAlert>& out);

/// The figures of a row that rules compare.
Figures figuresOf(const results::Row& row);

/// The captions of an alert's cells (GBK): 规则, 链接, 商品标题, 之前, 之后.
const std::vector<std::string>& alertCaptions();
/// An alert's cells by alertCaptions() (GBK).
std::vector<std::string> alertCells(const ItemAlert& item);

/// The alerts as CSV: a header (规则, 链接, 商品标题, 之前, 之后), then one record an alert, quoted
/// and made formula-safe as the table export does; UTF-8 after a byte-order mark, or GBK.
std::string alertsCsv(const std::vector<ItemAlert>& alerts, listtools::TableEncoding encoding);

/// The start of alertsCsv(): the byte-order mark (UTF-8) and the header record.
std::string alertsCsvHeader(listtools::TableEncoding encoding);

/// Appends one alert's record as alertsCsv() writes it, for alerts read one at a time.
void appendAlertCsv(std::string& out, const ItemAlert& alert, listtools::TableEncoding encoding);

} // namespace alerts
