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

std::string alertsCsv(const std::vector<ItemAlert>& alerts, listtools::TableEncoding encoding) {
    const bool gbk = encoding == listtools::TableEncoding::Gbk;
    const auto encode = [gbk](const std::string& gbkText) { return gbk ? gbkText : text::gbkToUtf8(gbkText); };
    std::string out = gbk ? std::string() : std::string(text::kUtf8ByteOrderMark);
    listtools::appendCsvRecord(out,
                               {encode(text::gbk("规则")), encode(text::gbk("链接")), encode(text::gbk("商品标题")),
                                encode(text::gbk("之前")), encode(text::gbk("之后"))});
    for (const ItemAlert& item : alerts)
        listtools::appendCsvRecord(out, {item.alert.rule, encode(item.link), encode(item.title),
                                         encode(item.alert.before), encode(item.alert.after)});
    return out;
}

} // namespace alerts
