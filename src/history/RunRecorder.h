#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "collector/RunCounts.h"
#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/RunRecord.h"
#include "results/WindowPort.h"

namespace history {

/// Which links of a batch of a run's rows earlier runs recorded: `known[i]` for `links[i]`.
struct KnownLinks {
    std::vector<std::string> links;
    std::vector<bool> known;
};

/// What a run asks of the history about its rows as they come: for each batch, which links a
/// run begun before it (and started at or after `sinceMs`) recorded. A link is new when none
/// did; the run's own rows never count.
struct KnownLinksQuestion {
    std::int64_t sinceMs = 0;
    /// Called on the recorder's thread once per batch; empty asks nothing.
    std::function<void(KnownLinks answer)> answer;
};

/// Records runs into the history as they go. The front end begins and ends each run; in
/// between the recorder hears the run's rows as its observer. Everything touching the file
/// (opening it, writing, pruning, asking which links earlier runs recorded) is done by a thread
/// of the recorder's own, in batches (one transaction for the rows of up to a quarter of a
/// second), so neither the window's thread nor the run's worker waits for the file. A write
/// that fails (the file locked by another program past the time-out, a full disk) is tried
/// again after a moment; every failure is kept until takeFailures() reads it.
class RunRecorder : public collector::RunObserver {
public:
    /// Takes over an opened store; from now on only the recorder's thread uses it.
    explicit RunRecorder(std::unique_ptr<HistoryStore> store);
    /// Records into `file`, which the recorder's thread opens (creating it) when it is first
    /// needed: nothing is made before a run begins.
    explicit RunRecorder(std::filesystem::path file);
    /// Ends a run still open as stopped, writes what is waiting and stops the thread.
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    /// Starts a run record now, first pruning runs older than `keepDays` days (none for 0).
    /// The rows the run hands over are answered to `question` batch by batch, as the recorder's
    /// thread takes them: each link is looked up in the file's index (the earlier runs' rows
    /// handed over and not written yet count too), before the batch is written and while a
    /// write waits for another program's lock, so answers never wait for the file. A batch
    /// whose links cannot be read gets no answer (the failure is kept).
    /// With `alertRules`, the run's alerts are decided as its rows are written and stored in the
    /// file (HistoryStore::alertsOfRun() reads them once flush() has answered).
    void beginRun(const RunCriteria& criteria, int keepDays, KnownLinksQuestion question = {},
                  RunAlertRules alertRules = {});
    /// Ends the run begun last, with the page outcomes heard since it began. A run that ends
    /// Normal after every page it asked failed is recorded as Failed.
    void endRun(RunEnd end);
    /// Waits until everything handed over so far has been tried. Answers false while a failure
    /// is waiting to be read by takeFailures().
    bool flush();
    /// The number of the run begun last once its record is written; 0 before, or when it could
    /// not be written. Call after flush().
    std::int64_t runNumber() const;
    /// The failures since the last call, oldest first, in words; empty when everything was
    /// written. A failure repeated by the tries that follow it is kept once.
    std::vector<std::string> takeFailures();
    /// From now on takeFailures() says them in Chinese, for a window (UTF-8, as they may name
    /// the file); the command line keeps its English.
    void sayFailuresInChinese();
    /// Called on the recorder's thread each time a failure is kept (to wake the front end,
    /// which then reads takeFailures()).
    void setFailureNotice(std::function<void()> notice);
    /// From now on a write that meets another program's lock fails at once instead of waiting,
    /// and nothing is tried again: for a front end that is closing and must not wait.
    void giveUpWaiting();

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override;
    void rowsKept(int page, const std::vector<results::Row>& rows) override;
    /// Ends the run as stopped or normal.
    void runEnded(bool stopped) override;

private:
    // What every task of one run shares. `number` is the recorder thread's own.
    struct RunContext {
        KnownLinksQuestion question;
        RunAlertRules alertRules;
        std::int64_t startedMs = 0;
        std::int64_t number = 0; // once its record is written
    };
    struct Task {
        enum class Kind { Begin, Rows, End };
        explicit Task(Kind kind, std::int64_t atMs = 0) : kind(kind), atMs(atMs) {}
        Kind kind;
        RunCriteria criteria;
        int keepDays = 0;
        std::int64_t atMs = 0;
        std::vector<RecordedRow> rows;
        RunEnd end = RunEnd::Normal;
        PageCounts pages;
        std::shared_ptr<RunContext> run;
        bool answered = false; // Rows: the question of its run is answered for them
    };
    // A run as the recorder's thread writes it: what of it still waits for the file.
    struct RunInWriting {
        std::shared_ptr<RunContext> context;
        std::optional<Task> begin;     // its record, until written
        std::int64_t number = 0;       // its number, once its record is written
        std::int64_t nextSeq = 1;      // the number its next written row gets
        std::vector<RecordedRow> rows; // heard, not written yet
        std::optional<Task> end;       // its end, until written
        bool endHeard = false;
        bool dropped = false; // the file cannot take it: what it hears goes nowhere
        bool waiting() const { return begin || !rows.empty() || end; }
    };
    // Opens the file when it is not open yet. Unusable: it never will be by waiting (a newer
    // program's file, a damaged one); NotYet: it may be later (locked, no permission).
    enum class Store { Open, NotYet, Unusable };

    void enqueue(Task task);
    void work();
    // Carries out the tasks in order on the recorder's thread; rows are gathered into one
    // transaction.
    void carryOut(std::deque<Task>& tasks);
    // Writes what is waiting, run by run in the order they were begun (record, rows, end).
    // Answers true when nothing is left waiting.
    bool writeWaiting();
    bool writeRun(RunInWriting& run);
    bool beginRecord(RunInWriting& run);
    Store openStore();
    // Answers the question of the rows' run, once. `queuedBefore`: the rows of earlier runs
    // still in the queue ahead of them, which count as recorded.
    void answer(Task& rows, const std::vector<const Task*>& queuedBefore);
    // While a write waits for another program's lock: answers the rows queued meanwhile.
    void answerQueuedRows();
    bool somethingWaiting() const;
    // Keeps a failure for takeFailures() (the Chinese one after sayFailuresInChinese()) and
    // says so through the notice.
    void noteFailure(std::string failure, std::string chinese);
    // The end task of the open run, its page outcomes with it. Called with m_mutex held.
    Task endTask(RunEnd end) const;

    static constexpr std::chrono::milliseconds kGatheringTime{250};
    static constexpr std::chrono::milliseconds kRetryTime{200};
    static constexpr std::size_t kBatchRows = 4000;
    static constexpr std::size_t kFailuresKept = 20;

    std::filesystem::path m_file;
    std::unique_ptr<HistoryStore> m_store;
    std::unique_ptr<HistoryStore> m_reader; // for the answers, which must not wait for a write
    bool m_answering = false;
    std::atomic<bool> m_giveUp{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    int m_flushing = 0;           // callers waiting in flush()
    std::size_t m_queuedRows = 0; // rows in m_tasks
    bool m_stopping = false;
    bool m_runOpen = false;
    std::vector<std::string> m_failures; // not read yet
    bool m_chinese = false;
    std::function<void()> m_failureNotice;
    std::int64_t m_runNumber = 0;
    std::string m_keyword;             // the keyword of the rows heard next
    collector::RunCounts m_pages;      // the page outcomes of the run begun last
    std::shared_ptr<RunContext> m_run; // the run the rows heard next belong to

    // The recorder thread's own: the runs with something still waiting for the file, oldest
    // first (the last is the run heard now), and the failure kept last (so a failure the tries
    // after it repeat is kept once).
    std::deque<RunInWriting> m_runs;
    std::string m_lastFailure;
    std::thread m_thread;
};

/// The page outcomes a run's counts hold, as the history keeps them.
PageCounts pageCountsOf(const collector::RunCounts& counts);

/// Milliseconds since 1970 (UTC), the clock of the run records.
std::int64_t nowMs();

/// The criteria a run started from the window's boxes now would use.
RunCriteria criteriaOf(results::WindowPort& window);

} // namespace history
