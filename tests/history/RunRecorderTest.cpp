// The recorder writing runs heard as an observer, alone and with another writer at once.
#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/RunRecorder.h"
#include "history/Schema.h"
#include "os/WholeFile.h"
#include "support/Gate.h"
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

// Failures in one line, for a failed check's message.
std::string joined(const std::vector<std::string>& failures) {
    std::string all;
    for (const std::string& failure : failures)
        all += failure + "; ";
    return all;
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
#ifdef _WIN32
    // The half-way point needs the first pages' rows still gathering when the lock is taken:
    // the pages are 0.5 ms apart, but a Windows sleep lasts at least a timer tick (up to
    // 15.6 ms), so under Wine the recorder has written them all before, and the wait this test
    // is about never happens. Under Wine a writer also saw "database is locked" here before its
    // busy time-out, which this test as it stands cannot tell apart; see the README.
    GTEST_SKIP() << "the test's timing does not hold with Windows' sleep granularity";
#endif
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    openStore(file); // both recorders find the file there
    constexpr int kPages = 150;
    constexpr int kRowsPerPage = 20;
    // The third program takes the write lock once both runs are half written, and both go on
    // only then; each waits for its half to be written, which it can only be once the lock goes.
    std::latch bothHalfway(2);
    std::latch bothWaiting(2);
    testsupport::Gate lockTaken;
    std::atomic<bool> lockReleased{false};
    auto record = [&](const std::string& name) {
        history::RunRecorder recorder(openStore(file));
        recorder.beginRun(criteria(name), 0);
        recorder.keywordStarted(1, 1, name);
        for (int page = 1; page <= kPages; ++page) {
            if (page == kPages / 2) {
                bothHalfway.count_down();
                lockTaken.wait();
                bothWaiting.count_down();
                EXPECT_TRUE(recorder.flush()) << joined(recorder.takeFailures());
                EXPECT_TRUE(lockReleased);
            }
            recorder.rowsKept(page, pageRows(name, page, kRowsPerPage));
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
        recorder.endRun(RunEnd::Normal);
        EXPECT_TRUE(recorder.flush()) << joined(recorder.takeFailures());
    };
    std::thread first(record, "one");
    std::thread second(record, "two");
    {
        bothHalfway.wait();
        history::Database blocker;
        ASSERT_TRUE(blocker.open(file, false));
        blocker.setBusyTimeout(10000);
        ASSERT_TRUE(blocker.execute("BEGIN IMMEDIATE"));
        lockTaken.open();
        bothWaiting.wait();
        // A long write, well within the recorders' busy time-out.
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        lockReleased = true;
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

// What a refusal of the file (a trigger another program left) does to a run: the failure is
// kept until read, whatever the writes after it do.
struct Refusal {
    const char* name;
    const char* trigger;
    int keepDays;
    const char* failure;
};

class RunRecorderRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(RunRecorderRefusal, IsKeptUntilReadThoughLaterWritesSucceed) {
    const Refusal& refusal = GetParam();
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    {
        // A run of long ago, for a prune to delete.
        auto store = openStore(file);
        ASSERT_TRUE(store->beginRun(criteria("old"), 1000));
    }
    history::Database other;
    ASSERT_TRUE(other.open(file, false));
    ASSERT_TRUE(other.execute(refusal.trigger));

    history::RunRecorder recorder(openStore(file));
    recorder.beginRun(criteria("x"), refusal.keepDays);
    recorder.keywordStarted(1, 1, "x");
    recorder.rowsKept(1, pageRows("a", 1, 3));
    EXPECT_FALSE(recorder.flush());
    // The refusal goes; the rows after it (and those it held back) are written.
    ASSERT_TRUE(other.execute("DROP TRIGGER refusal"));
    recorder.rowsKept(2, pageRows("a", 2, 2));
    recorder.endRun(RunEnd::Normal);
    EXPECT_FALSE(recorder.flush()); // the failure is not read yet
    const std::vector<std::string> failures = recorder.takeFailures();
    ASSERT_EQ(failures.size(), 1u) << joined(recorder.takeFailures());
    EXPECT_NE(failures[0].find(refusal.failure), std::string::npos) << failures[0];
    EXPECT_TRUE(recorder.takeFailures().empty());
    EXPECT_TRUE(recorder.flush());

    history::HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    const auto run = store.run(recorder.runNumber());
    ASSERT_TRUE(run);
    EXPECT_EQ(run->criteria.keywords, "x");
    EXPECT_EQ(run->end, RunEnd::Normal);
    EXPECT_EQ(run->rowsKept, 5);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, RunRecorderRefusal,
    ::testing::Values(
        Refusal{"Prune", "CREATE TRIGGER refusal BEFORE DELETE ON runs BEGIN SELECT RAISE(ABORT, 'no pruning'); END", 1,
                "old runs could not be deleted: no pruning"},
        Refusal{"EarlierBatch",
                "CREATE TRIGGER refusal BEFORE INSERT ON run_rows WHEN CAST(NEW.link AS TEXT) = 'http://r/a1-1' "
                "BEGIN SELECT RAISE(ABORT, 'not this row'); END",
                0, "rows could not be written: not this row"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(RunRecorder, MakesNoFileBeforeARunBegins) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    {
        history::RunRecorder recorder(file);
        EXPECT_TRUE(recorder.flush());
    }
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        EXPECT_FALSE(fs::exists(file.string() + suffix)) << suffix;
    {
        history::RunRecorder recorder(file);
        recorder.beginRun(criteria("x"), 0);
        EXPECT_TRUE(recorder.flush());
        EXPECT_EQ(recorder.runNumber(), 1);
    }
    history::HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    EXPECT_EQ(store.runs()->size(), 1u);
}

TEST(RunRecorder, KnownLinksComeFromItsThreadWithEveryRowHandedOverBefore) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    using Answer = std::pair<std::shared_ptr<const history::RunRecorder::LinkSet>, std::thread::id>;
    std::promise<Answer> first;
    std::promise<Answer> second;
    const auto answerTo = [](std::promise<Answer>& promise) {
        return [&promise](std::shared_ptr<const history::RunRecorder::LinkSet> links) {
            promise.set_value({std::move(links), std::this_thread::get_id()});
        };
    };
    const auto linksOf = [](const std::vector<results::Row>& rows) {
        std::set<std::string> links;
        for (const results::Row& row : rows)
            links.insert(row[results::kLinkColumn]);
        return links;
    };
    const auto links = [](const Answer& answer) {
        return answer.first ? std::set<std::string>(answer.first->begin(), answer.first->end())
                            : std::set<std::string>{"<none>"};
    };
    history::RunRecorder recorder(file);
    recorder.beginRun(criteria("a"), 0);
    recorder.rowsKept(1, pageRows("a", 1, 3));
    recorder.endRun(RunEnd::Normal);
    recorder.askKnownLinks(answerTo(first));
    recorder.beginRun(criteria("b"), 0);
    recorder.rowsKept(1, pageRows("b", 1, 2));
    // Asked in the middle of run 2: its rows handed over so far count.
    recorder.askKnownLinks(answerTo(second));

    auto firstAnswer = first.get_future();
    auto secondAnswer = second.get_future();
    ASSERT_EQ(firstAnswer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(secondAnswer.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const Answer afterRunOne = firstAnswer.get();
    const Answer inRunTwo = secondAnswer.get();
    EXPECT_NE(afterRunOne.second, std::this_thread::get_id());
    EXPECT_EQ(links(afterRunOne), linksOf(pageRows("a", 1, 3)));
    std::set<std::string> both = linksOf(pageRows("a", 1, 3));
    both.merge(linksOf(pageRows("b", 1, 2)));
    EXPECT_EQ(links(inRunTwo), both);
}

TEST(RunRecorder, AFileThatCannotBeUsedIsSaidOnceAndLeftAsItWas) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    {
        history::Database newer;
        ASSERT_TRUE(newer.open(file, true));
        // A later Kestrava's file: our mark, a version this build does not know.
        ASSERT_TRUE(newer.execute(
            "CREATE TABLE runs(id INTEGER); PRAGMA user_version = " + std::to_string(history::kSchemaVersion + 1) +
            "; PRAGMA application_id = " + std::to_string(history::kApplicationId)));
    }
    const auto before = os::readWholeFile(file);
    ASSERT_TRUE(before);
    std::promise<bool> answered;
    {
        history::RunRecorder recorder(file);
        recorder.askKnownLinks(
            [&](std::shared_ptr<const history::RunRecorder::LinkSet> links) { answered.set_value(links != nullptr); });
        recorder.beginRun(criteria("x"), 3);
        recorder.rowsKept(1, pageRows("a", 1, 3));
        recorder.endRun(RunEnd::Normal);
        EXPECT_FALSE(recorder.flush());
        const std::vector<std::string> failures = recorder.takeFailures();
        ASSERT_EQ(failures.size(), 1u) << joined(failures);
        EXPECT_NE(failures[0].find("newer version"), std::string::npos) << failures[0];
        EXPECT_EQ(recorder.runNumber(), 0);
    }
    auto answer = answered.get_future();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    EXPECT_FALSE(answer.get());
    EXPECT_EQ(os::readWholeFile(file), before);
}

TEST(RunRecorder, GivingUpWaitingEndsItAtOnceWhileAnotherProgramHoldsTheFile) {
    // A recorder whose store was opened before the lock, and one whose thread opens the file
    // (which takes the write lock too) under it.
    for (const bool openedBefore : {true, false}) {
        SCOPED_TRACE(openedBefore ? "opened before" : "opened by its thread");
        testsupport::TempDir dir;
        const fs::path file = dir.path() / "history.sqlite";
        auto recorder = openedBefore ? std::make_unique<history::RunRecorder>(openStore(file))
                                     : (openStore(file), std::make_unique<history::RunRecorder>(file));
        history::Database blocker;
        ASSERT_TRUE(blocker.open(file, false));
        ASSERT_TRUE(blocker.execute("BEGIN IMMEDIATE"));

        const auto start = std::chrono::steady_clock::now();
        recorder->beginRun(criteria("x"), 0);
        recorder->rowsKept(1, pageRows("a", 1, 3));
        recorder->giveUpWaiting();
        recorder.reset();
        // Waiting out the time-out would take at least twice this long.
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_LT(took, std::chrono::milliseconds(history::HistoryStore::kBusyTimeoutMs / 2));
        // Gone before the lock was: nothing of its run reached the file.
        ASSERT_TRUE(blocker.execute("COMMIT"));
        history::HistoryStore store;
        ASSERT_TRUE(store.open(file, false).opened());
        EXPECT_TRUE(store.runs()->empty());
    }
}

} // namespace
