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
#include <unordered_set>
#include <vector>

#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/RunRecord.h"
#include "results/WindowPort.h"

namespace history {

/// Records runs into the history as they go. The front end begins and ends each run; in
/// between the recorder hears the run's rows as its observer. Everything touching the file
/// (opening it, writing, pruning, reading the links earlier runs recorded) is done by a thread
/// of the recorder's own, in batches (one transaction for the rows of up to a quarter of a
/// second), so neither the window's thread nor the run's worker waits for the file. A write
/// that fails (the file locked by another program past the time-out, a full disk) is tried
/// again after a moment; every failure is kept until takeFailures() reads it.
class RunRecorder : public collector::RunObserver {
public:
    using LinkSet = std::unordered_set<std::string>;
    /// Receives the links asked for by askKnownLinks(), on the recorder's thread; null when
    /// they could not be read.
    using KnownLinksAnswer = std::function<void(std::shared_ptr<const LinkSet> links)>;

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
    void beginRun(const RunCriteria& criteria, int keepDays);
    /// Ends the run begun last.
    void endRun(RunEnd end);
    /// Asks for the links of every row handed over so far, written to the file yet or not: the
    /// links known before the run begun next. Answered on the recorder's thread once a write
    /// under way there is over, without writing what waits first; returns at once.
    void askKnownLinks(KnownLinksAnswer answer);
    /// Waits until everything handed over so far has been tried. Answers false while a failure
    /// is waiting to be read by takeFailures().
    bool flush();
    /// The number of the run begun last once its record is written; 0 before, or when it could
    /// not be written. Call after flush().
    std::int64_t runNumber() const;
    /// The failures since the last call, oldest first, in words; empty when everything was
    /// written. A failure repeated by the tries that follow it is kept once.
    std::vector<std::string> takeFailures();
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
    struct Task {
        enum class Kind { Begin, Rows, End, KnownLinks };
        explicit Task(Kind kind, std::int64_t atMs = 0) : kind(kind), atMs(atMs) {}
        Kind kind;
        RunCriteria criteria;
        int keepDays = 0;
        std::int64_t atMs = 0;
        std::vector<RecordedRow> rows;
        RunEnd end = RunEnd::Normal;
        KnownLinksAnswer answer;
    };
    // A run as the recorder's thread writes it: what of it still waits for the file.
    struct RunInWriting {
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
    void answerKnownLinks(const KnownLinksAnswer& answer);
    bool somethingWaiting() const;
    // Keeps a failure for takeFailures() and says so through the notice.
    void noteFailure(std::string failure);

    static constexpr std::chrono::milliseconds kGatheringTime{250};
    static constexpr std::chrono::milliseconds kRetryTime{200};
    static constexpr std::size_t kBatchRows = 4000;
    static constexpr std::size_t kFailuresKept = 20;

    std::filesystem::path m_file;
    std::unique_ptr<HistoryStore> m_store;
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
    std::function<void()> m_failureNotice;
    std::int64_t m_runNumber = 0;
    std::string m_keyword; // the keyword of the rows heard next

    // The recorder thread's own: the runs with something still waiting for the file, oldest
    // first (the last is the run heard now), and the failure kept last (so a failure the tries
    // after it repeat is kept once).
    std::deque<RunInWriting> m_runs;
    std::string m_lastFailure;
    std::thread m_thread;
};

/// Milliseconds since 1970 (UTC), the clock of the run records.
std::int64_t nowMs();

/// The criteria a run started from the window's boxes now would use.
RunCriteria criteriaOf(results::WindowPort& window);

} // namespace history
