// The recorder writing runs heard as an observer, alone and with another writer at once.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "history/Database.h"
#include "history/HistoryStore.h"
#include "history/HistoryTexts.h"
#include "history/RunListing.h"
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

collector::PageOutcome page(collector::PageFailure failure) {
    collector::PageOutcome outcome;
    outcome.failure = failure;
    return outcome;
}

// The page outcomes heard are recorded with the run's end: a run whose every page failed ends
// failed (its rows, a 503's result page, kept but counting for nothing new), one with some
// failed pages shows their count, and a stopped run stays stopped.
TEST(RunRecorder, RecordsThePageOutcomesAndARunWhoseEveryPageFailedAsFailed) {
    using collector::PageFailure;
    struct Case {
        const char* name;
        std::vector<PageFailure> pages;
        bool stopped;
        RunEnd end;
        history::PageCounts counts;
        const char* listed;   // kestrava-collect's list
        const char* cell;     // the dialogs' 结束方式 (UTF-8 here)
        bool linksCountLater; // the run's links count as known for the runs after it
    };
    const Case cases[] = {
        {"every page answered",
         {PageFailure::None, PageFailure::None},
         false,
         RunEnd::Normal,
         {2},
         "normal",
         "正常结束",
         true},
        {"some pages failed",
         {PageFailure::None, PageFailure::HttpStatus, PageFailure::NoConnection},
         false,
         RunEnd::Normal,
         {3, 1, 0, 1},
         "normal (2/3 pages failed)",
         "正常结束（2/3 页失败）",
         true},
        {"every page failed",
         {PageFailure::HttpStatus, PageFailure::NotAResultPage, PageFailure::TimedOut, PageFailure::OtherError},
         false,
         RunEnd::Failed,
         {4, 0, 1, 1, 1, 1},
         "failed",
         "失败",
         false},
        {"every page failed, then stopped",
         {PageFailure::NoConnection, PageFailure::Aborted},
         true,
         RunEnd::Stopped,
         {2, 1, 0, 0, 0, 0, 1},
         "stopped (1/2 pages failed)",
         "已停止（1/2 页失败）",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const fs::path file = dir.path() / "history.sqlite";
        {
            history::RunRecorder recorder(openStore(file));
            recorder.beginRun(criteria("k"), 0);
            recorder.keywordStarted(1, 1, "k");
            recorder.rowsKept(1, pageRows("a", 1, 2));
            for (std::size_t i = 0; i < c.pages.size(); ++i)
                recorder.pageFinished(static_cast<int>(i + 1), static_cast<int>(c.pages.size()), page(c.pages[i]));
            recorder.runEnded(c.stopped);
            EXPECT_TRUE(recorder.flush());
        }
        history::HistoryStore store;
        ASSERT_TRUE(store.open(file, false).opened());
        const auto run = store.run(1);
        ASSERT_TRUE(run);
        EXPECT_EQ(run->end, c.end);
        EXPECT_EQ(run->pages, c.counts);
        EXPECT_EQ(run->rowsKept, 2);
        EXPECT_EQ(history::endText(*run), c.listed);
        EXPECT_EQ(history::runTableCells(*run)[3], text::gbk(c.cell));
        using Known = std::optional<std::vector<bool>>;
        EXPECT_EQ(store.knownLinks({"http://r/a1-0", "http://r/zz"}, 2, 0), Known({c.linksCountLater, false}));
    }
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
    // busy time-out, which this test as it stands cannot tell apart; see docs/windows.md.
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
                // The item of link http://r/a1-1 is refused.
                "CREATE TRIGGER refusal BEFORE INSERT ON items WHEN NEW.tail = 1 AND (SELECT CAST(prefix AS TEXT) "
                "FROM link_prefixes WHERE id = NEW.prefix) = 'http://r/a1-' "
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

// The answers a run's question gets, gathered as the recorder's thread gives them.
struct Answers {
    std::mutex mutex;
    std::condition_variable arrived;
    std::vector<history::KnownLinks> batches;
    std::set<std::thread::id> threads;
    std::size_t links = 0;

    history::KnownLinksQuestion question(std::int64_t sinceMs = 0) {
        history::KnownLinksQuestion asked;
        asked.sinceMs = sinceMs;
        asked.answer = [this](history::KnownLinks answer) {
            EXPECT_EQ(answer.links.size(), answer.known.size());
            std::lock_guard lock(mutex);
            links += answer.links.size();
            batches.push_back(std::move(answer));
            threads.insert(std::this_thread::get_id());
            arrived.notify_all();
        };
        return asked;
    }
    // Waits (generously) until answers for `count` links are in.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex);
        return arrived.wait_for(lock, std::chrono::seconds(30), [&] { return links >= count; });
    }
    // Every link answered, with whether it was known; a link answered twice must agree.
    std::map<std::string, bool> byLink() {
        std::lock_guard lock(mutex);
        std::map<std::string, bool> all;
        for (const history::KnownLinks& batch : batches)
            for (std::size_t i = 0; i < batch.links.size(); ++i) {
                const auto [at, inserted] = all.emplace(batch.links[i], batch.known[i]);
                EXPECT_TRUE(inserted || at->second == batch.known[i]) << batch.links[i];
            }
        return all;
    }
};

std::map<std::string, bool> expected(const std::vector<results::Row>& rows, bool known) {
    std::map<std::string, bool> links;
    for (const results::Row& row : rows)
        links[row[results::kLinkColumn]] = known;
    return links;
}

TEST(RunRecorder, AnswersSayPerBatchWhichLinksRunsBeforeThisOneRecorded) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    history::RunRecorder recorder(file);
    recorder.beginRun(criteria("a"), 0);
    recorder.rowsKept(1, pageRows("a", 1, 3));
    recorder.endRun(RunEnd::Normal);
    ASSERT_TRUE(recorder.flush());

    // Run 2 meets two of run 1's items, items of its own, and one of its own twice: its own
    // rows never make a link known, not even once they are written.
    Answers answers;
    recorder.beginRun(criteria("b"), 0, answers.question());
    std::vector<results::Row> first = pageRows("b", 1, 2);
    const std::vector<results::Row> known = {pageRows("a", 1, 3)[0], pageRows("a", 1, 3)[2]};
    first.insert(first.end(), known.begin(), known.end());
    recorder.rowsKept(1, first);
    ASSERT_TRUE(recorder.flush());
    std::vector<results::Row> second = pageRows("b", 2, 2);
    second.push_back(pageRows("b", 1, 2)[1]);
    recorder.rowsKept(2, second);
    recorder.endRun(RunEnd::Normal);
    ASSERT_TRUE(recorder.flush());
    ASSERT_TRUE(answers.waitFor(first.size() + second.size()));

    std::map<std::string, bool> want = expected(pageRows("b", 1, 2), false);
    want.merge(expected(pageRows("b", 2, 2), false));
    want.merge(expected(known, true));
    EXPECT_EQ(answers.byLink(), want);
    // Batch by batch, only the links of the rows handed over, on the recorder's own thread.
    std::lock_guard lock(answers.mutex);
    EXPECT_EQ(answers.batches.size(), 2u);
    EXPECT_EQ(answers.links, first.size() + second.size());
    EXPECT_FALSE(answers.threads.contains(std::this_thread::get_id()));
}

TEST(RunRecorder, AnswersComeWhileItsWriteWaitsForAnotherProgramsLock) {
    testsupport::TempDir dir;
    const fs::path file = dir.path() / "history.sqlite";
    history::RunRecorder recorder(openStore(file));
    std::atomic<bool> failureSaid{false};
    recorder.setFailureNotice([&] { failureSaid = true; });
    Answers firstAnswers;
    recorder.beginRun(criteria("a"), 0, firstAnswers.question());
    ASSERT_TRUE(recorder.flush());
    ASSERT_EQ(recorder.runNumber(), 1);

    // Another program's write transaction: run 1's rows cannot reach the file, and the
    // recorder's thread waits in its write.
    history::Database holder;
    ASSERT_TRUE(holder.open(file, false));
    ASSERT_TRUE(holder.execute("BEGIN IMMEDIATE"));
    recorder.rowsKept(1, pageRows("a", 1, 3));
    recorder.endRun(RunEnd::Normal);
    // The thread answers a batch just before writing it: once run 1's rows are answered, it is
    // in (or going into) the write that waits for the lock, and run 2's rows come after that.
    ASSERT_TRUE(firstAnswers.waitFor(3));
    Answers answers;
    std::atomic<bool> saidBeforeAnswer{true};
    history::KnownLinksQuestion question = answers.question();
    question.answer = [&, inner = question.answer](history::KnownLinks answer) {
        saidBeforeAnswer = failureSaid.load();
        inner(std::move(answer));
    };
    recorder.beginRun(criteria("b"), 0, std::move(question));
    std::vector<results::Row> rows = pageRows("b", 1, 2);
    rows.push_back(pageRows("a", 1, 3)[1]);
    recorder.rowsKept(1, rows);

    // Answered while the lock is still held, before the write gave up on it: run 1's rows
    // count as recorded though they are not in the file yet.
    ASSERT_TRUE(answers.waitFor(rows.size()));
    EXPECT_FALSE(saidBeforeAnswer.load());
    std::map<std::string, bool> want = expected(pageRows("b", 1, 2), false);
    want.merge(expected({pageRows("a", 1, 3)[1]}, true));
    EXPECT_EQ(answers.byLink(), want);
    ASSERT_TRUE(holder.execute("ROLLBACK"));

    recorder.endRun(RunEnd::Normal);
    recorder.flush();
    recorder.takeFailures(); // a write may have given up on the lock meanwhile and been tried again
    history::HistoryStore store;
    ASSERT_TRUE(store.open(file, false).opened());
    EXPECT_EQ(store.rows(1).value_or(std::vector<history::RecordedRow>{}).size(), 3u);
    EXPECT_EQ(store.run(2).value_or(history::RunSummary{}).rowsNew, 2);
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
    std::atomic<int> answered{0};
    {
        history::RunRecorder recorder(file);
        history::KnownLinksQuestion question;
        question.answer = [&](history::KnownLinks) { ++answered; };
        recorder.beginRun(criteria("x"), 3, std::move(question));
        recorder.rowsKept(1, pageRows("a", 1, 3));
        recorder.endRun(RunEnd::Normal);
        EXPECT_FALSE(recorder.flush());
        const std::vector<std::string> failures = recorder.takeFailures();
        ASSERT_EQ(failures.size(), 1u) << joined(failures);
        EXPECT_NE(failures[0].find("newer version"), std::string::npos) << failures[0];
        EXPECT_EQ(recorder.runNumber(), 0);
    }
    // Nothing could be read: no batch is answered, so no row passes for new or known.
    EXPECT_EQ(answered.load(), 0);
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
