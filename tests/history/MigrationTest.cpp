// Files of earlier layouts (every row's texts in run_rows; runs without their page outcomes)
// brought to the current one: every run and row reads back byte for byte, what was decided new stays so, and a
// migration killed midway leaves a file that still reads whole.
#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "history/RunListing.h"
#include "history/RunPages.h"
#include "history/Schema.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using history::HistoryStore;
using history::RecordedRow;

struct OldRow {
    std::int64_t run;
    std::int64_t seq;
    RecordedRow row;
};

RecordedRow recorded(const std::string& link, const std::string& title, const std::string& keyword, int page,
                     bool isNew, std::array<std::string, 8> texts) {
    RecordedRow row;
    row.cells = {texts[0], title, texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7], link};
    row.keyword = keyword;
    row.page = page;
    row.isNew = isNew;
    return row;
}

// Rows as builds of the previous layout kept them: decimals and texts that only look like
// them, links with and without a number at their end, a link twice in a run, a title that
// changed between runs, a gap in the numbering.
std::vector<OldRow> oldRows() {
    const std::string item = "http://item.example/item.htm?id=576505670000";
    const std::string odd = std::string("\x81\x40\xFE\xFE\0x", 6);
    return {
        {1, 1,
         recorded(item, text::gbk("商品1 连衣裙"), text::gbk("男装"), 1, true,
                  {"1", "1247", "1953", "46899.67", "12", "72.33", "37.61", "52"})},
        {1, 2,
         recorded("http://m/007", "", text::gbk("男装"), 1, true, {"2", "0.50", "-3", "1e5", "", ".5", "12.", "007"})},
        {1, 3,
         recorded("http://m/a", odd, "shirt", 2, true,
                  {"3", "123456789012345678", "0", "0.0", "1.123456789", "1.1234567891", " 12", "x"})},
        {1, 5, recorded("http://m/5", "t", "shirt", 2, true, {"5", "1", "2", "3", "4", "5", "6", "7"})},
        {2, 1,
         recorded(item, text::gbk("商品1 新款"), "b", 1, false,
                  {"1", "1250", "1960", "47000.1", "11", "72.33", "37.61", "52"})},
        {2, 2, recorded("http://m/a", odd, "b", 1, false, {"2", "9", "9", "9", "9", "9", "9", "9"})},
        {2, 3, recorded("http://m/9", text::gbk("九"), "b", 1, true, {"3", "1", "1", "1", "1", "1", "1", "1"})},
        {2, 4, recorded("http://m/9", text::gbk("九"), "b", 1, true, {"4", "2", "2", "2", "2", "2", "2", "2"})},
    };
}

// A file as builds of schema 2 made it: marked, in WAL mode, its runs with their counts.
void writeSecondSchemaFile(const fs::path& file, const std::vector<OldRow>& rows) {
    history::Database database;
    ASSERT_TRUE(database.open(file, true));
    ASSERT_TRUE(history::migrate(database, 2));
    ASSERT_TRUE(database.execute("PRAGMA journal_mode = WAL; BEGIN"));
    ASSERT_TRUE(database.execute(
        "INSERT INTO runs(id, started_ms, ended_ms, outcome, pid, rate_low, rate_high, monthly_sales, pages, "
        "days_left, price_low, price_high, shop, keywords, rows_kept, rows_new) VALUES "
        "(1, 1000, 2000, 1, 0, x'3530', x'313030', x'35', x'3130', x'37', x'3230', x'393939', 0, x'61', 4, 4),"
        "(2, 3000, 4000, 2, 0, x'3530', x'313030', x'35', x'3130', x'37', x'3230', x'393939', 1, x'62', 4, 2),"
        "(3, 5000, NULL, 0, 0, x'', x'', x'', x'', x'', x'', x'', -1, x'', 0, 0)"));
    {
        history::Statement insert(database,
                                  "INSERT INTO run_rows(run, seq, keyword, page, number, title, promotions, "
                                  "monthly_sales, expenditure, days_left, price, commission, rate, link, is_new) "
                                  "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
        ASSERT_TRUE(insert.valid());
        for (const OldRow& old : rows) {
            insert.bind(1, old.run);
            insert.bind(2, old.seq);
            insert.bindBytes(3, old.row.keyword);
            insert.bind(4, old.row.page);
            for (int column = 0; column < results::kColumnCount; ++column)
                insert.bindBytes(5 + column, old.row.cells[static_cast<std::size_t>(column)]);
            insert.bind(15, old.row.isNew ? 1 : 0);
            ASSERT_TRUE(insert.run()) << database.lastError();
        }
    }
    ASSERT_TRUE(database.execute("COMMIT"));
    std::int64_t version = 0;
    ASSERT_TRUE(database.queryInteger("PRAGMA user_version", version));
    ASSERT_EQ(version, 2);
}

// Every row of the file's runs matches `expected`, in order, byte for byte.
void expectRows(HistoryStore& store, const std::vector<OldRow>& expected) {
    const auto runs = store.runs();
    ASSERT_TRUE(runs) << store.lastError();
    std::size_t next = 0;
    for (const history::RunSummary& run : *runs) {
        const auto rows = store.rows(run.number);
        ASSERT_TRUE(rows) << store.lastError();
        for (const RecordedRow& row : *rows) {
            ASSERT_LT(next, expected.size());
            const OldRow& old = expected[next++];
            EXPECT_EQ(run.number, old.run);
            EXPECT_EQ(row.cells, old.row.cells) << "run " << old.run << " seq " << old.seq;
            EXPECT_EQ(row.keyword, old.row.keyword);
            EXPECT_EQ(row.page, old.row.page);
            EXPECT_EQ(row.isNew, old.row.isNew) << "run " << old.run << " seq " << old.seq;
        }
    }
    EXPECT_EQ(next, expected.size());
}

std::int64_t integerOf(const fs::path& file, const char* query) {
    history::Database database;
    std::int64_t value = -1;
    EXPECT_TRUE(database.open(file, false));
    EXPECT_TRUE(database.queryInteger(query, value));
    return value;
}

TEST(HistoryMigration, ASecondSchemaFileKeepsEveryRunAndRowByteForByte) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    const std::vector<OldRow> rows = oldRows();
    writeSecondSchemaFile(file, rows);

    HistoryStore store;
    const history::OpenOutcome opened = store.open(file, false);
    ASSERT_TRUE(opened.opened()) << opened.message;
    EXPECT_EQ(integerOf(file, "PRAGMA user_version"), history::kSchemaVersion);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM sqlite_master WHERE name = 'run_rows'"), 0);
    expectRows(store, rows);

    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 3u);
    EXPECT_EQ((*runs)[0].rowsKept, 4);
    EXPECT_EQ((*runs)[0].rowsNew, 4);
    EXPECT_EQ((*runs)[1].rowsNew, 2);
    EXPECT_EQ((*runs)[1].criteria.shopType, 1);
    EXPECT_EQ((*runs)[1].end, history::RunEnd::Stopped);
    EXPECT_EQ((*runs)[2].end, history::RunEnd::Interrupted);
    EXPECT_EQ((*runs)[0].criteria.priceHigh, "999");

    // The migrated items answer for new runs as the old rows did.
    using Known = std::optional<std::vector<bool>>;
    const std::vector<std::string_view> asked = {"http://m/007", "http://m/a", "http://m/9", "http://m/zz"};
    EXPECT_EQ(store.knownLinks(asked, 4, 0), Known({true, true, true, false}));
    EXPECT_EQ(store.knownLinks(asked, 4, 2000), Known({false, true, true, false}));
    std::vector<RecordedRow> more = {rows[6].row, rows[0].row};
    more[1].cells[results::kTitleColumn] = "third title";
    const auto run = store.beginRun({}, 6000);
    ASSERT_TRUE(run);
    ASSERT_TRUE(store.appendRows(*run, more, 1));
    EXPECT_FALSE(more[0].isNew);
    EXPECT_FALSE(more[1].isNew);
    EXPECT_EQ(store.rows(*run)->at(1).cells[results::kTitleColumn], "third title");

    // Pruning the first run leaves the items that later runs recorded, with their titles.
    EXPECT_EQ(store.pruneStartedBefore(2000), 1);
    EXPECT_EQ(store.knownLinks(asked, 10, 0), Known({false, true, true, false}));
    EXPECT_EQ(store.rows(2)->at(0).cells, rows[4].row.cells);
    EXPECT_EQ(store.rows(2)->at(1).cells, rows[5].row.cells);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
}

// Every value of the file's tables, table by table in a fixed order, each cell quoted by
// SQLite (a BLOB as its hex digits): `runColumns` of the runs table, everything of the others.
std::vector<std::string> tableContents(const fs::path& file, const std::string& runColumns) {
    history::Database database;
    EXPECT_TRUE(database.open(file, false));
    std::vector<std::string> contents;
    const std::vector<std::string> queries = {
        "SELECT quote(id) || ',' || quote(prefix) FROM link_prefixes ORDER BY id",
        "SELECT quote(id) || ',' || quote(keyword) FROM keywords ORDER BY id",
        "SELECT quote(prefix) || ',' || quote(tail) || ',' || quote(title) || ',' || quote(runs) FROM items "
        "ORDER BY prefix, tail",
        "SELECT quote(key) || ',' || quote(rows) FROM run_pages ORDER BY key",
        "SELECT " + runColumns + " FROM runs ORDER BY id",
    };
    for (const std::string& query : queries) {
        history::Statement select(database, query);
        EXPECT_TRUE(select.valid()) << query << ": " << database.lastError();
        while (select.step())
            contents.push_back(select.bytes(0));
        EXPECT_FALSE(select.failed());
    }
    return contents;
}

// The runs table's columns of the third schema, every one quoted, in one cell.
const std::string kThirdSchemaRunColumns =
    "quote(id) || quote(started_ms) || quote(ended_ms) || quote(outcome) || quote(pid) || quote(rate_low) || "
    "quote(rate_high) || quote(monthly_sales) || quote(pages) || quote(days_left) || quote(price_low) || "
    "quote(price_high) || quote(shop) || quote(keywords) || quote(rows_kept) || quote(rows_new)";

// A file as builds of schema 3 (or, with `version` 4, of schema 4) made it: the rows of
// oldRows() packed into pages as those builds wrote them, with three runs (normal, stopped,
// unended).
void writeThirdSchemaFile(const fs::path& file, const std::vector<OldRow>& rows, int version = 3) {
    history::Database database;
    ASSERT_TRUE(database.open(file, true));
    ASSERT_TRUE(history::migrate(database, version));
    ASSERT_TRUE(database.execute("PRAGMA journal_mode = WAL; BEGIN"));
    ASSERT_TRUE(database.execute(
        "INSERT INTO runs(id, started_ms, ended_ms, outcome, pid, rate_low, rate_high, monthly_sales, pages, "
        "days_left, price_low, price_high, shop, keywords, rows_kept, rows_new) VALUES "
        "(1, 1000, 2000, 1, 0, x'3530', x'313030', x'35', x'3130', x'37', x'3230', x'393939', 0, x'61', 4, 4),"
        "(2, 3000, 4000, 2, 0, x'3530', x'313030', x'35', x'3130', x'37', x'3230', x'393939', 1, x'62', 4, 2),"
        "(3, 5000, NULL, 0, 0, x'', x'', x'', x'', x'', x'', x'', -1, x'', 0, 0)"));
    {
        // Builds of schema 3 and 4 kept no figures in the items' rows.
        history::RunPageWriter writer(database, history::FigureColumns::Absent);
        for (const std::int64_t run : {1, 2}) {
            std::vector<RecordedRow> ofRun;
            std::int64_t firstSeq = 0;
            for (const OldRow& old : rows)
                if (old.run == run) {
                    if (ofRun.empty())
                        firstSeq = old.seq;
                    ofRun.push_back(old.row);
                }
            ASSERT_TRUE(writer.write(run, ofRun, firstSeq, false)) << database.lastError();
        }
    }
    ASSERT_TRUE(database.execute("COMMIT"));
}

TEST(HistoryMigration, AThirdSchemaFileKeepsEveryTableByteForByteAndListsAsBefore) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    const std::vector<OldRow> rows = oldRows();
    writeThirdSchemaFile(file, rows);
    ASSERT_EQ(integerOf(file, "PRAGMA user_version"), 3);
    const std::vector<std::string> before = tableContents(file, kThirdSchemaRunColumns);

    HistoryStore store;
    const history::OpenOutcome opened = store.open(file, false);
    ASSERT_TRUE(opened.opened()) << opened.message;
    EXPECT_EQ(integerOf(file, "PRAGMA user_version"), history::kSchemaVersion);
    EXPECT_EQ(tableContents(file, kThirdSchemaRunColumns), before);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM runs WHERE pages_asked + pages_no_connection + pages_timed_out + "
                              "pages_http_status + pages_not_result + pages_other_error + pages_interrupted <> 0"),
              0);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);

    // Runs recorded before pages were counted list as they did: no failed pages, no failure.
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 3u);
    EXPECT_EQ(history::endText((*runs)[0]), "normal");
    EXPECT_EQ(history::endText((*runs)[1]), "stopped");
    EXPECT_EQ(history::runTableCells((*runs)[0])[3], text::gbk("正常结束"));
    EXPECT_EQ((*runs)[0].pages, history::PageCounts{});
    expectRows(store, rows);
    // The migrated runs still count for what is new.
    using Known = std::optional<std::vector<bool>>;
    EXPECT_EQ(store.knownLinks({"http://m/9", "http://m/zz"}, 4, 0), Known({true, false}));
}

// The figures the rules read, item by item: every figure column of the items table.
std::vector<std::string> itemFigures(const fs::path& file) {
    history::Database database;
    EXPECT_TRUE(database.open(file, false));
    std::vector<std::string> figures;
    history::Statement select(
        database, "SELECT quote(prefix) || ',' || quote(tail) || ',' || quote(last_run) || ',' || quote(last_ms) || "
                  "',' || quote(last_rate) || ',' || quote(last_commission) || ',' || quote(last_price) || ',' || "
                  "quote(lowest_price) || ',' || quote(previous_run) || ',' || quote(previous_ms) || ',' || "
                  "quote(previous_rate) || ',' || quote(previous_commission) || ',' || quote(previous_price) || "
                  "',' || quote(previous_lowest) FROM items ORDER BY prefix, tail");
    EXPECT_TRUE(select.valid()) << database.lastError();
    while (select.step())
        figures.push_back(select.bytes(0));
    EXPECT_FALSE(select.failed());
    return figures;
}

TEST(HistoryMigration, AFourthSchemaFileKeepsEveryTableAndGainsTheFiguresItsRunsHold) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    const std::vector<OldRow> rows = oldRows();
    writeThirdSchemaFile(file, rows, 4);
    ASSERT_EQ(integerOf(file, "PRAGMA user_version"), 4);
    const std::string runColumns = kThirdSchemaRunColumns +
                                   " || quote(pages_asked) || quote(pages_no_connection) || quote(pages_timed_out) || "
                                   "quote(pages_http_status) || quote(pages_not_result) || quote(pages_other_error) || "
                                   "quote(pages_interrupted)";
    const std::vector<std::string> before = tableContents(file, runColumns);

    HistoryStore store;
    const history::OpenOutcome opened = store.open(file, false);
    ASSERT_TRUE(opened.opened()) << opened.message;
    EXPECT_EQ(integerOf(file, "PRAGMA user_version"), 5);
    EXPECT_EQ(tableContents(file, runColumns), before);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM alerts"), 0);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM posted"), 0);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
    expectRows(store, rows);

    // The figures filled from the old rows are those a writer of schema 5 keeps for the same
    // runs: the first row of an item in a run counts, a later run's figures come last.
    const fs::path fresh = dir.path() / "fresh.sqlite";
    {
        HistoryStore written;
        ASSERT_TRUE(written.open(fresh, true).opened());
        for (const std::int64_t startedMs : {1000, 3000}) {
            const auto run = written.beginRun({}, startedMs);
            ASSERT_TRUE(run);
            std::vector<RecordedRow> ofRun;
            for (const OldRow& old : rows)
                if (old.run == *run)
                    ofRun.push_back(old.row);
            ASSERT_TRUE(written.appendRows(*run, ofRun, 1)) << written.lastError();
        }
    }
    const std::vector<std::string> migrated = itemFigures(file);
    EXPECT_EQ(migrated, itemFigures(fresh));
    // An item of both runs (its title the odd bytes): the second run's figures last, the
    // first's before them, the lower 单价 the lowest.
    history::Database database;
    ASSERT_TRUE(database.open(file, false));
    history::Statement item(database, "SELECT last_run, last_ms, last_price, lowest_price, previous_run, previous_ms, "
                                      "previous_price, previous_lowest FROM items WHERE title = ?1");
    ASSERT_TRUE(item.valid());
    item.bindBytes(1, std::string("\x81\x40\xFE\xFE\0x", 6));
    ASSERT_TRUE(item.step());
    EXPECT_EQ(item.integer(0), 2);
    EXPECT_EQ(item.integer(1), 3000);
    EXPECT_EQ(item.bytes(2), "9");
    EXPECT_EQ(item.bytes(3), "1.1234567891");
    EXPECT_EQ(item.integer(4), 1);
    EXPECT_EQ(item.integer(5), 1000);
    EXPECT_EQ(item.bytes(6), "1.1234567891");
    EXPECT_EQ(item.bytes(7), "1.1234567891");
}

TEST(HistoryMigration, AWindowLooksAtAnOlderFileWithoutChangingIt) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    const std::vector<OldRow> rows = oldRows();
    writeSecondSchemaFile(file, rows);
    const std::string before = os::readWholeFile(file).value_or("");

    HistoryStore look;
    const history::OpenOutcome refused = look.open(file, false, history::OlderFiles::Refuse);
    EXPECT_EQ(refused.status, history::OpenStatus::OlderSchema);
    EXPECT_NE(refused.message.find("the next collection run brings it up to date"), std::string::npos)
        << refused.message;
    EXPECT_EQ(os::readWholeFile(file).value_or("-"), before);

    // The file's size after the migration gives back the old table's pages.
    HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    EXPECT_EQ(integerOf(file, "PRAGMA freelist_count"), 0);
    expectRows(store, rows);
}

#ifndef _WIN32
// Many rows of distinct and recurring links, for a migration that takes a while.
std::vector<OldRow> manyOldRows() {
    std::vector<OldRow> rows;
    for (std::int64_t run = 1; run <= 3; ++run)
        for (std::int64_t seq = 1; seq <= 20000; ++seq) {
            const std::int64_t item = seq % 2 == 0 ? seq : run * 100000 + seq;
            rows.push_back({run, seq,
                            recorded("http://item.example/item.htm?id=" + std::to_string(item),
                                     text::gbk("商品 ") + std::to_string(item), "k" + std::to_string(seq / 40), 1,
                                     run == 1 || seq % 2 == 1,
                                     {std::to_string(seq), "3", std::to_string(seq * 7), std::to_string(seq) + ".5",
                                      "12", "72.33", "37.61", "52"})});
        }
    return rows;
}

#endif

TEST(HistoryMigration, AMigrationKilledMidwayLeavesAFileThatReadsWhole) {
#ifdef _WIN32
    GTEST_SKIP() << "needs fork() to kill a migrating process";
#else
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    std::vector<OldRow> rows = manyOldRows();
    writeSecondSchemaFile(file, rows);
    // The counts the old file holds for its runs are not these rows'; only the rows matter here.

    const pid_t child = fork();
    if (child == 0) {
        HistoryStore store;
        std::_Exit(store.open(file, false).opened() ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    // Killed once the migration writes to the log, which it does long before it commits.
    fs::path log = file;
    log += "-wal";
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code error;
    while (fs::file_size(log, error) < 256 * 1024 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);

    // Either the old layout, whole, or the new one, whole: never a mixture.
    const std::int64_t version = integerOf(file, "PRAGMA user_version");
    // Each step commits whole: the file is at one of the versions on the way.
    EXPECT_TRUE(version >= 2 && version <= history::kSchemaVersion) << version;
    HistoryStore store;
    const history::OpenOutcome opened = store.open(file, false);
    ASSERT_TRUE(opened.opened()) << opened.message;
    expectRows(store, rows);
    EXPECT_EQ(integerOf(file, "SELECT count(*) FROM pragma_integrity_check WHERE integrity_check <> 'ok'"), 0);
#endif
}

} // namespace
