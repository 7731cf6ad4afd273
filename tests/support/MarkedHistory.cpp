/*
 * Fills a history file with three runs of a few items whose prices fall or stay, then marks two
 * links as posted. Each row's link is derived from its id alone, so the same id is the same item
 * in each run and in the marks. Times count back from the caller's clock, which keeps the ages
 * fixed whenever the test runs.
 */
#include "support/MarkedHistory.h"

#include <chrono>
#include <variant>

#include "alerts/AlertRule.h"
#include "history/HistoryStore.h"
#include "text/Codepage.h"

namespace testsupport {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

history::RecordedRow recorded(const std::string& id, const std::string& price) {
    return history::RecordedRow{markedItem(id, price), "k", 1, false};
}

} // namespace

std::string markedItemLink(const std::string& id) {
    std::string link = "http://item.example/id=";
    link += id;
    return link;
}

results::Row markedItem(const std::string& id, const std::string& price) {
    std::string title = text::gbk("商品 ");
    title += id;
    return {"1", title, "", "", "", "", price, "1", "10", markedItemLink(id)};
}

std::optional<std::vector<std::int64_t>> writeMarkedHistory(const std::filesystem::path& programDirectory,
                                                            std::int64_t nowMs) {
    // The error is not read here: whether the store opens decides if the work goes on.
    std::error_code error;
    std::filesystem::create_directories(programDirectory / "data", error);
    history::HistoryStore store;
    if (!store.open(history::historyFile(programDirectory), true).opened())
        return std::nullopt;
    history::RunAlertRules rules;
    // std::get throws if the rule text does not parse to a rule, so a misspelt one ends the test
    // instead of recording without alerts.
    rules.rules.push_back(std::get<alerts::Rule>(alerts::parseRule("price-down:10")));
    const std::vector<std::vector<history::RecordedRow>> runs = {
        {recorded("a", "100"), recorded("b", "50"), recorded("c", "30")},
        {recorded("a", "80"), recorded("b", "50"), recorded("c", "30")},
        {recorded("a", "80"), recorded("c", "20")},
    };
    std::vector<std::int64_t> numbers;
    for (std::size_t day = 0; day < runs.size(); ++day) {
        // With three runs, day 0 starts 3 + 1 - 0 = 4 days before nowMs, day 1 three days and day
        // 2 two days before.
        const std::int64_t start = nowMs - static_cast<std::int64_t>(runs.size() + 1 - day) * kDayMs;
        const auto run = store.beginRun({}, start);
        if (!run)
            return std::nullopt;
        std::vector<history::RecordedRow> rows = runs[day];
        if (!store.appendRows(*run, rows, 1, &rules) || !store.endRun(*run, history::RunEnd::Normal, start + 1000))
            return std::nullopt;
        numbers.push_back(*run);
    }
    // d is in none of the runs, and b is missing from the last one with a mark older than the
    // first run.
    if (!store.markPosted({markedItemLink("d")}, history::PostedHow::Copied, nowMs - 2 * kDayMs) ||
        !store.markPosted({markedItemLink("b")}, history::PostedHow::Exported, nowMs - 10 * kDayMs))
        return std::nullopt;
    return numbers;
}

std::int64_t nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace testsupport
