// The history file: schema, migrations, refusals, and what goes in coming out byte for byte.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/Schema.h"
#include "os/WholeFile.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using history::HistoryStore;
using history::OpenStatus;
using history::RecordedRow;
using history::RunEnd;

RecordedRow row(const std::string& link, const std::string& title, const std::string& price = "10.5") {
    RecordedRow recorded;
    recorded.cells = {"", title, "12", "340", "56.78", "30", price, "8.97", "30.5", link};
    recorded.keyword = text::gbk("男装");
    recorded.page = 1;
    return recorded;
}

history::RunCriteria criteria(const std::string& keywords) {
    history::RunCriteria c{"50", "100", "5", "10", "7", "20", "999", 2, keywords};
    return c;
}

std::int64_t userVersion(const fs::path& file) {
    history::Database database;
    std::int64_t version = -1;
    EXPECT_TRUE(database.open(file, false));
    EXPECT_TRUE(database.queryInteger("PRAGMA user_version", version));
    return version;
}

TEST(HistoryStore, RowsComeBackByteForByteWithWhatIsNewAndTheCounts) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    HistoryStore store;
    ASSERT_TRUE(store.open(file, true).opened());

    // GBK cells, an empty cell, bytes that are no text at all, a NUL inside.
    std::vector<RecordedRow> first = {row("http://a/1", text::gbk("连衣裙 夏")), row("http://a/2", ""),
                                      row("http://a/3", std::string("\x81\x40\xFE\xFE\0x", 6))};
    const auto run1 = store.beginRun(criteria(text::gbk("连衣裙\r\nshirt")), 1000);
    ASSERT_TRUE(run1);
    ASSERT_TRUE(store.appendRows(*run1, first, 1));
    ASSERT_TRUE(store.endRun(*run1, RunEnd::Normal, 5000));

    std::vector<RecordedRow> second = {row("http://a/2", "x", "11"), row("http://a/4", "y")};
    const auto run2 = store.beginRun(criteria("b"), 9000);
    ASSERT_TRUE(run2);
    ASSERT_TRUE(store.appendRows(*run2, second, 1));
    ASSERT_TRUE(store.endRun(*run2, RunEnd::Stopped, 9500));

    const auto rows = store.rows(*run1);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ((*rows)[i].cells, first[i].cells);
        EXPECT_EQ((*rows)[i].keyword, text::gbk("男装"));
        EXPECT_TRUE((*rows)[i].isNew);
    }
    const auto later = store.rows(*run2);
    ASSERT_TRUE(later);
    EXPECT_FALSE((*later)[0].isNew); // http://a/2 was in run 1
    EXPECT_TRUE((*later)[1].isNew);

    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].criteria.keywords, text::gbk("连衣裙\r\nshirt"));
    EXPECT_EQ((*runs)[0].criteria.shopType, 2);
    EXPECT_EQ((*runs)[0].end, RunEnd::Normal);
    EXPECT_EQ((*runs)[0].endedMs, 5000);
    EXPECT_EQ((*runs)[0].rowsKept, 3);
    EXPECT_EQ((*runs)[0].rowsNew, 3);
    EXPECT_EQ((*runs)[1].end, RunEnd::Stopped);
    EXPECT_EQ((*runs)[1].rowsKept, 2);
    EXPECT_EQ((*runs)[1].rowsNew, 1);

    // Links of runs before run 2 that started at 1000 or later; none from 2000 on.
    const auto links = store.linksRecorded(*run2, 1000);
    ASSERT_TRUE(links);
    EXPECT_EQ(*links, (std::unordered_set<std::string>{"http://a/1", "http://a/2", "http://a/3"}));
    EXPECT_TRUE(store.linksRecorded(*run2, 2000)->empty());
    EXPECT_EQ(store.linksRecorded(*run2 + 1, 0)->size(), 4u);

    EXPECT_FALSE(store.run(3));
    EXPECT_EQ(store.lastError(), "");
    EXPECT_EQ(userVersion(file), history::kSchemaVersion);
}

TEST(HistoryStore, PruningDropsOlderRunsWithTheirRows) {
    testsupport::TempDir dir;
    HistoryStore store;
    ASSERT_TRUE(store.open(dir.path() / "h.sqlite", true).opened());
    for (std::int64_t started : {100, 200, 300}) {
        std::vector<RecordedRow> rows = {row("http://p/" + std::to_string(started), "t")};
        const auto run = store.beginRun(criteria("k"), started);
        ASSERT_TRUE(run);
        ASSERT_TRUE(store.appendRows(*run, rows, 1));
    }
    EXPECT_EQ(store.pruneStartedBefore(250), 2);
    ASSERT_EQ(store.runs()->size(), 1u);
    EXPECT_EQ(store.runs()->front().startedMs, 300);
    EXPECT_EQ(store.linksRecorded(100, 0)->size(), 1u);
}

TEST(HistoryStore, RunOfAProcessThatIsGoneReadsInterrupted) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    const pid_t child = fork();
    if (child == 0) {
        HistoryStore store;
        const bool begun = store.open(file, true).opened() && store.beginRun(criteria("k"), 1).has_value();
        _exit(begun ? 0 : 1); // no end recorded, as after a kill
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);

    HistoryStore store;
    ASSERT_TRUE(store.open(file, true).opened());
    EXPECT_EQ(store.run(1)->end, RunEnd::Interrupted);
    // A run of this very process without an end is still running.
    const auto mine = store.beginRun(criteria("k"), 2);
    EXPECT_EQ(store.run(*mine)->end, RunEnd::Running);
    EXPECT_EQ(store.run(1)->end, RunEnd::Interrupted);
}

// The first schema as the first release wrote it, with two runs sharing a link.
void writeFirstSchemaFile(const fs::path& file) {
    history::Database database;
    ASSERT_TRUE(database.open(file, true));
    ASSERT_TRUE(history::migrate(database, 1));
    ASSERT_TRUE(database.execute(
        "INSERT INTO runs(id, started_ms, ended_ms, outcome, pid, rate_low, rate_high, monthly_sales, pages, "
        "days_left, price_low, price_high, shop, keywords) VALUES "
        "(1, 1000, 2000, 1, 0, '50', '100', '5', '10', '7', '20', '999', 0, 'a'),"
        "(2, 3000, 4000, 2, 0, '50', '100', '5', '10', '7', '20', '999', 1, 'b');"
        "INSERT INTO run_rows VALUES "
        "(1, 1, 'a', 1, '1', 't1', '1', '2', '3', '4', '5', '6', '7', 'http://m/1'),"
        "(1, 2, 'a', 1, '2', 't2', '1', '2', '3', '4', '5', '6', '7', 'http://m/2'),"
        "(2, 1, 'b', 2, '1', 't2', '1', '2', '3', '4', '9', '6', '7', 'http://m/2'),"
        "(2, 2, 'b', 2, '2', 't3', '1', '2', '3', '4', '5', '6', '7', 'http://m/3');"
        // The program wrote every text as bytes.
        "UPDATE runs SET rate_low = CAST(rate_low AS BLOB), keywords = CAST(keywords AS BLOB);"
        "UPDATE run_rows SET keyword = CAST(keyword AS BLOB), number = CAST(number AS BLOB), "
        "title = CAST(title AS BLOB), price = CAST(price AS BLOB), link = CAST(link AS BLOB);"));
    std::int64_t version = 0;
    ASSERT_TRUE(database.queryInteger("PRAGMA user_version", version));
    ASSERT_EQ(version, 1);
}

TEST(HistoryStore, OlderSchemaIsMigratedInOrderKeepingItsRuns) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    writeFirstSchemaFile(file);

    HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened()) << store.lastError();
    EXPECT_EQ(userVersion(file), history::kSchemaVersion);
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].rowsKept, 2);
    EXPECT_EQ((*runs)[0].rowsNew, 2);
    EXPECT_EQ((*runs)[1].rowsKept, 2);
    EXPECT_EQ((*runs)[1].rowsNew, 1);
    EXPECT_EQ((*runs)[1].end, RunEnd::Stopped);
    const auto rows = store.rows(2);
    ASSERT_TRUE(rows);
    EXPECT_FALSE((*rows)[0].isNew);
    EXPECT_EQ((*rows)[0].cells[6], "9");
    EXPECT_TRUE((*rows)[1].isNew);
    // A migrated file takes new runs like a new one.
    std::vector<RecordedRow> more = {row("http://m/3", "t3")};
    const auto run = store.beginRun(criteria("c"), 5000);
    ASSERT_TRUE(run);
    EXPECT_EQ(*run, 3);
    ASSERT_TRUE(store.appendRows(*run, more, 1));
    EXPECT_FALSE(store.rows(3)->front().isNew);
}

struct RefusedFile {
    const char* name;
    std::string bytes; // written as the file, unless sql is set
    const char* sql;   // run in a fresh SQLite file instead
    bool create;       // open() asked to create
    OpenStatus status;
    const char* messagePart;
};

class RefusedFiles : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(RefusedFiles, AreRefusedWithAReasonAndLeftAsTheyWere) {
    const RefusedFile& c = GetParam();
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    if (c.sql != nullptr) {
        history::Database database;
        ASSERT_TRUE(database.open(file, true));
        ASSERT_TRUE(database.execute(c.sql));
    } else if (!c.bytes.empty()) {
        ASSERT_TRUE(os::writeWholeFile(file, c.bytes));
    }
    const auto before = os::readWholeFile(file);

    HistoryStore store;
    const history::OpenOutcome outcome = store.open(file, c.create);
    EXPECT_EQ(outcome.status, c.status) << outcome.message;
    EXPECT_NE(outcome.message.find(c.messagePart), std::string::npos) << outcome.message;
    EXPECT_EQ(os::readWholeFile(file), before);
}

INSTANTIATE_TEST_SUITE_P(HistoryStore, RefusedFiles,
                         ::testing::Values(RefusedFile{"missing", "", nullptr, false, OpenStatus::Missing,
                                                       "no history yet"},
                                           RefusedFile{"text", std::string(5000, 'x'), nullptr, true,
                                                       OpenStatus::NotADatabase, "cannot be read"},
                                           RefusedFile{"newer", "", "CREATE TABLE runs(id); PRAGMA user_version = 3;",
                                                       true, OpenStatus::NewerSchema, "newer version"},
                                           RefusedFile{"other", "", "CREATE TABLE accounts(name TEXT);", true,
                                                       OpenStatus::NotADatabase, "another program"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryStore, DamagedHeaderIsNotADatabase) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "h.sqlite";
    {
        HistoryStore store;
        ASSERT_TRUE(store.open(file, true).opened());
    }
    std::string bytes = os::readWholeFile(file).value();
    ASSERT_GT(bytes.size(), 100u);
    bytes.replace(0, 16, "not a database!!");
    ASSERT_TRUE(os::writeWholeFile(file, bytes));
    HistoryStore store;
    EXPECT_EQ(store.open(file, false).status, OpenStatus::NotADatabase);
}

} // namespace
