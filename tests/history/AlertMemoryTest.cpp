// Alerts decided while runs are recorded, against what the history holds of each item, and the
// memory of what was posted: several runs on a real history file.
#include <cstdint>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include <gtest/gtest.h>

#include "alerts/RunAlerts.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using history::HistoryStore;
using history::RecordedRow;

constexpr std::int64_t kDayMs = 86'400'000;
constexpr std::int64_t kFirstStartMs = 1'799'064'000'000;

// A row of item `id` with its 单价, 佣金 and 佣金比率.
RecordedRow item(const std::string& id, const std::string& price, const std::string& commission,
                 const std::string& rate) {
    RecordedRow row;
    row.cells = {"1", text::gbk("商品 ") + id, "", "", "", "", price, commission, rate, "http://item.example/id=" + id};
    row.keyword = "k";
    row.page = 1;
    return row;
}

std::vector<alerts::Rule> parsed(std::initializer_list<const char*> texts) {
    std::vector<alerts::Rule> rules;
    for (const char* given : texts)
        rules.push_back(std::get<alerts::Rule>(alerts::parseRule(given)));
    return rules;
}

// Records one run started `day` days after the first, with `rules`; answers its number.
std::int64_t recordRun(HistoryStore& store, double day, std::vector<RecordedRow> rows,
                       const history::RunAlertRules& rules) {
    const auto run = store.beginRun({}, kFirstStartMs + static_cast<std::int64_t>(day * kDayMs));
    EXPECT_TRUE(run) << store.lastError();
    // In two batches, as the recorder writes them: an item's first row may be in either.
    std::vector<RecordedRow> second(rows.begin() + static_cast<std::ptrdiff_t>(rows.size() / 2), rows.end());
    rows.resize(rows.size() / 2);
    EXPECT_TRUE(store.appendRows(*run, rows, 1, &rules)) << store.lastError();
    EXPECT_TRUE(store.appendRows(*run, second, 1 + static_cast<std::int64_t>(rows.size()), &rules))
        << store.lastError();
    EXPECT_TRUE(store.endRun(*run, history::RunEnd::Normal, kFirstStartMs + static_cast<std::int64_t>(day * kDayMs)));
    return *run;
}

// An alert in one line: rule, item, before and after.
std::vector<std::string> lines(const std::vector<alerts::ItemAlert>& given) {
    std::vector<std::string> out;
    for (const alerts::ItemAlert& alert : given) {
        const std::string id = alert.link.substr(alert.link.find("id=") + 3);
        out.push_back(alert.alert.rule + " " + id + " " + alert.alert.before + " -> " + alert.alert.after);
    }
    return out;
}

TEST(AlertMemory, EachRuleFiresAgainstTheItemsLastRecordedFiguresOncePerCap) {
    testsupport::TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.path() / "history.sqlite", true).opened());
    history::RunAlertRules rules;
    rules.rules = parsed({"rate-up:5", "commission-up:20", "price-down:10", "price-low", "back:7", "new"});
    rules.capDays = 7;

    struct RunCase {
        double day;
        std::vector<RecordedRow> rows;
        std::vector<std::string> expected;
    };
    const std::vector<RunCase> runs = {
        {0,
         {item("a", "100", "10", "20"), item("b", "50", "5", "10"), item("c", "30", "3", "10")},
         {"new a  -> ", "new b  -> ", "new c  -> "}},
        // a: cheaper by 20 %, the lowest yet, its rate up 5 points; b twice, only its first row
        // counts; d new; c absent.
        {1,
         {item("a", "80", "10", "25"), item("b", "50", "5", "10"), item("b", "10", "99", "90"),
          item("d", "-", "x", "")},
         {"rate-up:5 a 20 -> 25", "price-down:10 a 100 -> 80", "price-low a 100 -> 80", "new d  -> "}},
        // a cheaper again, but every rule it fired for is capped; its commission up 50 % is a
        // rule it never fired, so it does; d's figures did not read as numbers last time.
        {2, {item("a", "60", "15", "31"), item("d", "10", "1", "1")}, {"commission-up:20 a 10 -> 15"}},
        // Ten days on (noon UTC, one local day in every zone within 12 hours): a's cap is over
        // and it is back after 8 days; c is back after 10, cheaper than ever.
        {10,
         {item("a", "50", "15", "31"), item("c", "25", "3", "10")},
         {"price-down:10 a 60 -> 50", "price-low a 60 -> 50", "back:7 a 2027-01-06 -> 2027-01-14",
          "price-down:10 c 30 -> 25", "price-low c 30 -> 25", "back:7 c 2027-01-04 -> 2027-01-14"}},
    };
    for (const RunCase& run : runs) {
        const std::int64_t number = recordRun(store, run.day, run.rows, rules);
        const auto given = store.alertsOfRun(number);
        ASSERT_TRUE(given) << store.lastError();
        EXPECT_EQ(lines(*given), run.expected) << "run on day " << run.day;
    }
    // A run without rules gives none, and leaves the figures moving for the next one.
    const std::int64_t quiet = recordRun(store, 11, {item("a", "40", "15", "31")}, {});
    EXPECT_EQ(store.alertsOfRun(quiet)->size(), 0u);
    const std::int64_t after = recordRun(store, 30, {item("a", "39", "15", "31")}, rules);
    EXPECT_EQ(lines(*store.alertsOfRun(after)),
              (std::vector<std::string>{"price-low a 40 -> 39", "back:7 a 2027-01-15 -> 2027-02-03"}));
}

// What an item's past is, worked out the long way: every earlier run's rows read back.
alerts::ItemPast pastByReading(HistoryStore& store, const std::string& link, std::int64_t beforeRun) {
    alerts::ItemPast past;
    const auto runs = store.runs();
    for (const history::RunSummary& run : *runs) {
        if (run.number >= beforeRun)
            continue;
        const auto rows = store.rows(run.number);
        for (const RecordedRow& row : *rows) {
            if (row.cells[results::kLinkColumn] != link)
                continue;
            past.recorded = true;
            past.last = alerts::figuresOf(row.cells);
            past.lastRecorded = static_cast<std::time_t>(run.startedMs / 1000);
            const auto price = alerts::cellNumber(row.cells[6]);
            const auto lowest = alerts::cellNumber(past.lowestPrice);
            if (price && (!lowest || *price < *lowest))
                past.lowestPrice = row.cells[6];
            break; // an item's first row of a run
        }
    }
    return past;
}

TEST(AlertMemory, TheRecordedAlertsAreThoseOfTheRulesOverEveryEarlierRunsRows) {
    testsupport::TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.path() / "history.sqlite", true).opened());
    history::RunAlertRules rules;
    rules.rules = parsed({"rate-up:2", "commission-up:10", "price-down:5", "price-low", "back:3", "new"});
    rules.capDays = 2;
    // Eight runs a day or two apart over 40 items that come and go, their figures moving up and
    // down (and now and then no number at all).
    std::map<std::pair<std::string, std::string>, std::time_t> lastAlerted;
    for (int runIndex = 0; runIndex < 8; ++runIndex) {
        std::vector<RecordedRow> rows;
        for (int id = 0; id < 40; ++id) {
            if ((id * 7 + runIndex * 3) % 5 == 0)
                continue;
            const int wave = (id * 13 + runIndex * 29) % 17;
            rows.push_back(item(std::to_string(id), wave == 3 ? "n/a" : std::to_string(20 + wave) + ".5",
                                std::to_string(5 + (wave * 3) % 7), std::to_string(10 + wave % 6)));
            if (id % 9 == 0) // the same item again in the run, with other figures
                rows.push_back(item(std::to_string(id), "1", "99", "99"));
        }
        const double day = runIndex * 1.5;
        const std::int64_t number = recordRun(store, day, rows, rules);
        const std::time_t start =
            static_cast<std::time_t>((kFirstStartMs + static_cast<std::int64_t>(day * kDayMs)) / 1000);
        std::vector<results::Row> cells;
        for (const RecordedRow& row : rows)
            cells.push_back(row.cells);
        const std::vector<alerts::ItemAlert> expected = alerts::runAlerts(
            cells, rules.rules, [&](const std::string& link) { return pastByReading(store, link, number); },
            [&](const std::string& link, const std::string& rule) -> std::optional<std::time_t> {
                const auto found = lastAlerted.find({link, rule});
                return found == lastAlerted.end() ? std::nullopt : std::optional<std::time_t>(found->second);
            },
            rules.capDays, start);
        for (const alerts::ItemAlert& alert : expected)
            lastAlerted[{alert.link, alert.alert.rule}] = start;
        const auto given = store.alertsOfRun(number);
        ASSERT_TRUE(given) << store.lastError();
        EXPECT_EQ(lines(*given), lines(expected)) << "run " << number;
        if (runIndex > 0) {
            EXPECT_FALSE(given->empty()) << "run " << number;
        }
    }
}

TEST(AlertMemory, PostedItemsAreRememberedAndQuietTheNewRuleWithinTheirDays) {
    testsupport::TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.path() / "history.sqlite", true).opened());
    history::RunAlertRules rules;
    rules.rules = parsed({"new"});
    rules.postedDays = 7;
    recordRun(store, 0, {item("a", "1", "1", "1"), item("b", "1", "1", "1")}, {});
    ASSERT_TRUE(store.markPosted({"http://item.example/id=a", "http://item.example/id=z"}, history::PostedHow::Copied,
                                 kFirstStartMs + kDayMs));
    ASSERT_TRUE(
        store.markPosted({"http://item.example/id=b"}, history::PostedHow::Exported, kFirstStartMs + 3 * kDayMs));
    ASSERT_TRUE(store.markPosted({"http://item.example/id=a"}, history::PostedHow::Digest, kFirstStartMs + 4 * kDayMs));

    const auto posted = store.posted();
    ASSERT_TRUE(posted) << store.lastError();
    ASSERT_EQ(posted->size(), 4u);
    EXPECT_EQ((*posted)[0].title, text::gbk("商品 a"));
    EXPECT_EQ((*posted)[1].title, ""); // an item no run recorded
    EXPECT_EQ((*posted)[1].link, "http://item.example/id=z");
    EXPECT_EQ((*posted)[2].how, history::PostedHow::Exported);
    EXPECT_EQ((*posted)[3].how, history::PostedHow::Digest);
    EXPECT_EQ((*posted)[3].postedMs, kFirstStartMs + 4 * kDayMs);

    using Links = std::unordered_set<std::string>;
    const struct {
        int days;
        double nowDay;
        Links expected;
    } within[] = {
        {7, 5, {"http://item.example/id=a", "http://item.example/id=z", "http://item.example/id=b"}},
        {2, 5, {"http://item.example/id=a", "http://item.example/id=b"}},
        {7, 9, {"http://item.example/id=a", "http://item.example/id=b"}},
        {7, 12, {}},
    };
    for (const auto& ask : within)
        EXPECT_EQ(store.postedWithin(ask.days, kFirstStartMs + static_cast<std::int64_t>(ask.nowDay * kDayMs)),
                  ask.expected)
            << ask.days << " days on day " << ask.nowDay;

    // The history forgets the runs, so every item is new again, but z was posted 5 days before
    // this run, and stays quiet; y was never posted, and c was posted 9 days before.
    ASSERT_EQ(store.pruneStartedBefore(kFirstStartMs + kDayMs / 2), 1);
    EXPECT_EQ(store.posted()->size(), 4u);
    const std::vector<RecordedRow> rows = {item("z", "1", "1", "1"), item("y", "1", "1", "1")};
    const std::int64_t quiet = recordRun(store, 6, rows, rules);
    EXPECT_EQ(lines(*store.alertsOfRun(quiet)), (std::vector<std::string>{"new y  -> "}));
    rules.includePosted = true;
    const std::int64_t all = recordRun(store, 6.5, {item("x", "1", "1", "1"), item("a", "1", "1", "1")}, rules);
    EXPECT_EQ(lines(*store.alertsOfRun(all)), (std::vector<std::string>{"new x  -> ", "new a  -> "}));

    // Pruning forgets the posts of the days it prunes, with the runs.
    ASSERT_TRUE(store.pruneStartedBefore(kFirstStartMs + 2 * kDayMs));
    EXPECT_EQ(store.posted()->size(), 2u);
}

TEST(AlertMemory, TheRecorderDecidesTheRulesGivenAtTheRunsBeginning) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    history::RunRecorder recorder(file);
    for (const char* price : {"100", "80"}) {
        history::RunAlertRules rules;
        rules.rules = parsed({"price-down:10", "new"});
        recorder.beginRun({}, 0, {}, rules);
        recorder.keywordStarted(1, 1, "k");
        recorder.rowsKept(1, {item("a", price, "1", "1").cells, item(price, "5", "1", "1").cells});
        recorder.endRun(history::RunEnd::Normal);
        ASSERT_TRUE(recorder.flush());
    }
    HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    EXPECT_EQ(lines(*store.alertsOfRun(1)), (std::vector<std::string>{"new a  -> ", "new 100  -> "}));
    EXPECT_EQ(lines(*store.alertsOfRun(recorder.runNumber())),
              (std::vector<std::string>{"price-down:10 a 100 -> 80", "new 80  -> "}));
    // What a window marks: the links alerted in the run.
    EXPECT_EQ(store.alertedLinks(recorder.runNumber()),
              (std::unordered_set<std::string>{"http://item.example/id=a", "http://item.example/id=80"}));
}

} // namespace
