// The recorder writing runs heard as an observer, alone and with another writer at once.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

namespace fs = std::filesystem;
using history::RunEnd;

std::unique_ptr<history::HistoryStore> openStore(const fs::path& file) {
    auto store = std::make_unique<history::HistoryStore>();
    const history::OpenOutcome outcome = store->open(file, true);
    EXPECT_TRUE(outcome.opened()) << outcome.message;
    return store;
}

std::vector<results::Row> pageRows(const std::string& prefix, int page, int count) {
    std::vector<results::Row> rows;
    for (int i = 0; i < count; ++i) {
        const std::string id = prefix + std::to_string(page) + "-" + std::to_string(i);
        rows.push_back({"", text::gbk("标题 ") + id, "1", "2", "3", "4", "5", "6", "7", "http://r/" + id});
    }
    return rows;
}

history::RunCriteria criteria(const std::string& keywords) {
    history::RunCriteria c;
    c.keywords = keywords;
    return c;
}

TEST(RunRecorder, RecordsTheRowsHeardWithKeywordPageAndNumber) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    {
        history::RunRecorder recorder(openStore(file));
        recorder.beginRun(criteria(text::gbk("男装\r\n女装")), 0);
        recorder.keywordStarted(1, 2, text::gbk("男装"));
        recorder.rowsKept(1, pageRows("a", 1, 3));
        recorder.rowsKept(2, pageRows("a", 2, 2));
        recorder.keywordStarted(2, 2, text::gbk("女装"));
        recorder.rowsKept(1, pageRows("b", 1, 1));
        recorder.endRun(RunEnd::Normal);
        // Rows heard between runs belong to no run record, least of all the ended one.
        recorder.rowsKept(3, pageRows("stray", 3, 2));
        EXPECT_TRUE(recorder.flush());
        EXPECT_EQ(recorder.runNumber(), 1);

        // The next run of the same recorder, left open: ending the recorder stops it.
        recorder.beginRun(criteria("x"), 0);
        recorder.keywordStarted(1, 1, "x");
        recorder.rowsKept(1, pageRows("a", 1, 1));
    }
    history::HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    const auto rows = store.rows(1);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 6u);
    const std::vector<std::pair<std::string, int>> origins = {{text::gbk("男装"), 1}, {text::gbk("男装"), 1},
                                                              {text::gbk("男装"), 1}, {text::gbk("男装"), 2},
                                                              {text::gbk("男装"), 2}, {text::gbk("女装"), 1}};
    for (std::size_t i = 0; i < rows->size(); ++i) {
        EXPECT_EQ((*rows)[i].cells[0], std::to_string(i + 1));
        EXPECT_EQ((*rows)[i].keyword, origins[i].first);
        EXPECT_EQ((*rows)[i].page, origins[i].second);
    }
    EXPECT_EQ((*rows)[5].cells[9], "http://r/b1-0");
    const auto runs = store.runs();
    ASSERT_EQ(runs->size(), 2u);
    EXPECT_EQ((*runs)[0].end, RunEnd::Normal);
    EXPECT_GE((*runs)[0].endedMs, (*runs)[0].startedMs);
    EXPECT_EQ((*runs)[1].end, RunEnd::Stopped);
    EXPECT_EQ((*runs)[1].rowsKept, 1);
    EXPECT_EQ((*runs)[1].rowsNew, 0); // http://r/a1-0 came in run 1
}

TEST(RunRecorder, ProgramsOpeningANewFileAtOnceAllOpenIt) {
    // Both front ends may start at once on a machine that has no history yet: whichever
    // creates the schema, the others must take the file as theirs, not as a stranger's.
    testsupport::TempDir dir;
    constexpr int kFiles = 40;
    constexpr int kOpeners = 4;
    for (int n = 0; n < kFiles; ++n) {
        const fs::path file = dir.path() / ("history-" + std::to_string(n) + ".sqlite");
        std::vector<std::string> failures(kOpeners);
        std::vector<std::thread> openers;
        for (int i = 0; i < kOpeners; ++i)
            openers.emplace_back([&, i] {
                history::HistoryStore store;
                const history::OpenOutcome outcome = store.open(file, true);
                if (!outcome.opened())
                    failures[static_cast<std::size_t>(i)] = outcome.message;
            });
        for (std::thread& opener : openers)
            opener.join();
        for (const std::string& failure : failures)
            EXPECT_EQ(failure, "");
    }
}

TEST(RunRecorder, TwoWritersAtOnceWithALongWriteOfAThirdLoseNoRun) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    openStore(file); // both recorders find the file there
    constexpr int kPages = 150;
    constexpr int kRowsPerPage = 20;
    auto record = [&](const std::string& name) {
        history::RunRecorder recorder(openStore(file));
        recorder.beginRun(criteria(name), 0);
        recorder.keywordStarted(1, 1, name);
        for (int page = 1; page <= kPages; ++page) {
            recorder.rowsKept(page, pageRows(name, page, kRowsPerPage));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        recorder.endRun(RunEnd::Normal);
        EXPECT_TRUE(recorder.flush()) << recorder.lastError();
    };
    std::thread first(record, "one");
    std::thread second(record, "two");
    {
        // A third program holds the write lock for a while in the middle of both runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        history::Database blocker;
        ASSERT_TRUE(blocker.open(file, false));
        blocker.setBusyTimeout(10000);
        ASSERT_TRUE(blocker.execute("BEGIN IMMEDIATE"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        ASSERT_TRUE(blocker.execute("COMMIT"));
    }
    first.join();
    second.join();

    history::HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    const auto runs = store.runs();
    ASSERT_TRUE(runs);
    ASSERT_EQ(runs->size(), 2u);
    for (const history::RunSummary& run : *runs) {
        EXPECT_EQ(run.end, RunEnd::Normal);
        EXPECT_EQ(run.rowsKept, kPages * kRowsPerPage);
        const auto rows = store.rows(run.number);
        ASSERT_EQ(rows->size(), static_cast<std::size_t>(kPages * kRowsPerPage));
        const std::string name = run.criteria.keywords;
        EXPECT_EQ(rows->back().cells[9],
                  "http://r/" + name + std::to_string(kPages) + "-" + std::to_string(kRowsPerPage - 1));
        EXPECT_EQ(rows->back().cells[0], std::to_string(kPages * kRowsPerPage));
    }
    history::Database check;
    ASSERT_TRUE(check.open(file, false));
    history::Statement integrity(check, "PRAGMA integrity_check");
    ASSERT_TRUE(integrity.step());
    EXPECT_EQ(integrity.bytes(0), "ok");
}

} // namespace
