#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "collector/RunObserver.h"
#include "history/HistoryStore.h"
#include "history/RunRecord.h"
#include "results/WindowPort.h"

namespace history {

/// Records runs into the history as they go. The front end begins and ends each run; in
/// between the recorder hears the run's rows as its observer. Everything is written by a
/// thread of the recorder's own, in batches (one transaction for the rows of up to a quarter
/// of a second), so neither the window's thread nor the run's worker waits for the
/// file. A write that fails (the file locked by another program past the time-out, a full
/// disk) is tried again with the next batch; lastError() tells of the last failure.
class RunRecorder : public collector::RunObserver {
public:
    /// Takes over an opened store; from now on only the recorder's thread uses it.
    explicit RunRecorder(std::unique_ptr<HistoryStore> store);
    /// Ends a run still open as stopped, writes what is waiting and stops the thread.
    ~RunRecorder() override;
    RunRecorder(const RunRecorder&) = delete;
    RunRecorder& operator=(const RunRecorder&) = delete;

    /// Starts a run record now, first pruning runs older than `keepDays` days (none for 0).
    void beginRun(const RunCriteria& criteria, int keepDays);
    /// Ends the run begun last.
    void endRun(RunEnd end);
    /// Waits until everything handed over so far is written (or has failed). Answers whether
    /// all of it was written.
    bool flush();
    /// The number of the run begun last once its record is written; 0 before, or when it could
    /// not be written. Call after flush().
    std::int64_t runNumber() const;
    std::string lastError() const;

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override;
    void rowsKept(int page, const std::vector<results::Row>& rows) override;
    /// Ends the run as stopped or normal.
    void runEnded(bool stopped) override;

private:
    struct Task {
        enum class Kind { Begin, Rows, End } kind;
        RunCriteria criteria;
        int keepDays = 0;
        std::int64_t atMs = 0;
        std::vector<RecordedRow> rows;
        RunEnd end = RunEnd::Normal;
    };
    void enqueue(Task task);
    void work();
    // Carries out the tasks in order on the recorder's thread; rows are gathered into one
    // transaction. Answers false when something could not be written.
    bool carryOut(std::deque<Task>& tasks);
    bool writePendingRows();

    static constexpr std::chrono::milliseconds kGatheringTime{250};
    static constexpr std::size_t kBatchRows = 4000;

    std::unique_ptr<HistoryStore> m_store;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    int m_flushing = 0;           // callers waiting in flush()
    std::size_t m_queuedRows = 0; // rows in m_tasks
    bool m_stopping = false;
    bool m_allWritten = true;
    bool m_runOpen = false;
    std::string m_lastError;
    std::int64_t m_runNumber = 0;
    std::string m_keyword; // the keyword of the rows heard next

    // The recorder thread's own: rows waiting for the next transaction, and the run's count.
    std::vector<RecordedRow> m_pending;
    std::int64_t m_nextSeq = 1;
    std::int64_t m_writingRun = 0;
    std::thread m_thread;
};

/// Milliseconds since 1970 (UTC), the clock of the run records.
std::int64_t nowMs();

/// The criteria a run started from the window's boxes now would use.
RunCriteria criteriaOf(results::WindowPort& window);

} // namespace history
