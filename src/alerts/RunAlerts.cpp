#include "alerts/RunAlerts.h"

#include <unordered_set>

#include "text/Codepage.h"

namespace alerts {

Figures figuresOf(const results::Row& row) {
    return {row[8], row[results::kCommissionColumn], row[6]};
}

void itemAlerts(const results::Row& row, const ItemPast& past, const std::vector<Rule>& rules,
                const LastAlerted& lastAlerted, int capDays, std::time_t runStart, std::vector<ItemAlert>& out) {
    const double capSeconds = static_cast<double>(capDays) * 24 * 60 * 60;
    const std::string& link = row[results::kLinkColumn];
    const Figures now = figuresOf(row);
    for (const Rule& rule : rules) {
        std::optional<Alert> alert = decide(rule, past, now, runStart);
        if (!alert)
            continue;
        const std::optional<std::time_t> last = lastAlerted ? lastAlerted(link, rule.text) : std::nullopt;
        if (last && std::difftime(runStart, *last) < capSeconds)
            continue;
        out.push_back({std::move(*alert), link, row[results::kTitleColumn]});
    }
}

std::vector<ItemAlert> runAlerts(const std::vector<results::Row>& rows, const std::vector<Rule>& rules,
                                 const PastOf& pastOf, const LastAlerted& lastAlerted, int capDays,
                                 std::time_t runStart) {
    std::vector<ItemAlert> alerts;
    if (rules.empty())
        return alerts;
    std::unordered_set<std::string> decided;
    for (const results::Row& row : rows) {
        const std::string& link = row[results::kLinkColumn];
        if (!decided.insert(link).second)
            continue;
        itemAlerts(row, pastOf(link), rules, lastAlerted, capDays, runStart, alerts);
    }
    return alerts;
}

namespace {

std::string encoded(const std::string& gbkText, listtools::TableEncoding encoding) {
    return encoding == listtools::TableEncoding::Gbk ? gbkText : text::gbkToUtf8(gbkText);
}

} // namespace

const std::vector<std::string>& alertCaptions() {
    static const std::vector<std::string> captions = {text::gbk("规则"), text::gbk("链接"), text::gbk("商品标题"),
                                                      text::gbk("之前"), text::gbk("之后")};
    return captions;
}

std::vector<std::string> alertCells(const ItemAlert& item) {
    return {item.alert.rule, item.link, item.title, item.alert.before, item.alert.after};
}

std::string alertsCsvHeader(listtools::TableEncoding encoding) {
    std::string out = encoding == listtools::TableEncoding::Gbk ? std::string() : std::string(text::kUtf8ByteOrderMark);
    std::vector<std::string> header;
    for (const std::string& caption : alertCaptions())
        header.push_back(encoded(caption, encoding));
    listtools::appendCsvRecord(out, header);
    return out;
}

void appendAlertCsv(std::string& out, const ItemAlert& item, listtools::TableEncoding encoding) {
    std::vector<std::string> cells = alertCells(item);
    for (std::string& cell : cells)
        cell = encoded(cell, encoding);
    listtools::appendCsvRecord(out, cells);
}

std::string alertsCsv(const std::vector<ItemAlert>& alerts, listtools::TableEncoding encoding) {
    std::string out = alertsCsvHeader(encoding);
    for (const ItemAlert& item : alerts)
        appendAlertCsv(out, item, encoding);
    return out;
}

} // namespace alerts
