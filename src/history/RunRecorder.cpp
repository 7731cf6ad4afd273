#include "history/RunRecorder.h"

#include <algorithm>
#include <chrono>

#include "text/GbkText.h"

namespace history {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

RunCriteria criteriaOf(results::WindowPort& window) {
    return RunCriteria{results::criteriaTexts(window), window.shopTypeSelection(),
                       window.boxText(results::Box::SearchKeywords)};
}

RunRecorder::RunRecorder(std::unique_ptr<HistoryStore> store) : m_store(std::move(store)) {
    m_thread = std::thread([this] { work(); });
}

RunRecorder::~RunRecorder() {
    {
        std::lock_guard lock(m_mutex);
        if (m_runOpen) {
            Task end{Task::Kind::End, {}, 0, nowMs(), {}, RunEnd::Stopped};
            m_tasks.push_back(std::move(end));
            m_runOpen = false;
        }
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void RunRecorder::enqueue(Task task) {
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void RunRecorder::beginRun(const RunCriteria& criteria, int keepDays) {
    {
        std::lock_guard lock(m_mutex);
        m_runOpen = true;
        m_keyword.clear();
    }
    enqueue(Task{Task::Kind::Begin, criteria, keepDays, nowMs(), {}, RunEnd::Normal});
}

void RunRecorder::endRun(RunEnd end) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_runOpen)
            return;
        m_runOpen = false;
    }
    enqueue(Task{Task::Kind::End, {}, 0, nowMs(), {}, end});
}

bool RunRecorder::flush() {
    std::unique_lock lock(m_mutex);
    ++m_flushing;
    m_wake.notify_all();
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    --m_flushing;
    return m_allWritten;
}

std::int64_t RunRecorder::runNumber() const {
    std::lock_guard lock(m_mutex);
    return m_runNumber;
}

std::string RunRecorder::lastError() const {
    std::lock_guard lock(m_mutex);
    return m_lastError;
}

void RunRecorder::keywordStarted(std::size_t, std::size_t, const std::string& keyword) {
    std::lock_guard lock(m_mutex);
    m_keyword = keyword;
}

void RunRecorder::pageFinished(int, int, const collector::PageOutcome&) {}

void RunRecorder::runEnded(bool stopped) {
    endRun(stopped ? RunEnd::Stopped : RunEnd::Normal);
}

void RunRecorder::rowsKept(int page, const std::vector<results::Row>& rows) {
    Task task{Task::Kind::Rows, {}, 0, 0, {}, RunEnd::Normal};
    task.rows.reserve(rows.size());
    {
        std::lock_guard lock(m_mutex);
        if (!m_runOpen)
            return; // no run record to put them in: they would land in the last one
        for (const results::Row& row : rows)
            task.rows.push_back(RecordedRow{row, m_keyword, page, false});
        m_queuedRows += rows.size();
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void RunRecorder::work() {
    std::unique_lock lock(m_mutex);
    const auto due = [this] { return !m_tasks.empty() || m_stopping; };
    for (;;) {
        // Rows that could not be written (another program's long write, a full disk) are
        // tried again after a moment, or with the next batch.
        if (m_pending.empty())
            m_wake.wait(lock, due);
        else
            m_wake.wait_for(lock, std::chrono::milliseconds(200), due);
        if (m_stopping && m_tasks.empty())
            break;
        // Rows gather for a moment: a transaction per page would spend more on commits (and
        // on the checkpoints they bring) than on the rows.
        m_wake.wait_for(lock, kGatheringTime, [this] {
            return m_stopping || m_flushing > 0 || m_queuedRows >= kBatchRows ||
                   std::any_of(m_tasks.begin(), m_tasks.end(),
                               [](const Task& task) { return task.kind != Task::Kind::Rows; });
        });
        m_queuedRows = 0;
        std::deque<Task> tasks;
        tasks.swap(m_tasks);
        m_busy = true;
        lock.unlock();
        const bool written = carryOut(tasks);
        lock.lock();
        m_busy = false;
        if (!written)
            m_lastError = m_store->lastError();
        m_allWritten = written;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
    // Last tries for rows still waiting, then the thread ends.
    lock.unlock();
    for (int attempt = 0; attempt < 3 && !writePendingRows(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    lock.lock();
    m_allWritten = m_allWritten && m_pending.empty();
    m_idle.notify_all();
}

bool RunRecorder::writePendingRows() {
    if (m_pending.empty())
        return true;
    if (m_writingRun == 0) {
        // The run's record could not be begun: its rows have nowhere to go.
        m_pending.clear();
        return false;
    }
    if (!m_store->appendRows(m_writingRun, m_pending, m_nextSeq))
        return false;
    m_nextSeq += static_cast<std::int64_t>(m_pending.size());
    m_pending.clear();
    return true;
}

bool RunRecorder::carryOut(std::deque<Task>& tasks) {
    bool written = true;
    for (Task& task : tasks) {
        switch (task.kind) {
        case Task::Kind::Begin: {
            // What is left of the last run goes first.
            written = writePendingRows() && written;
            m_pending.clear();
            if (task.keepDays > 0)
                written =
                    m_store->pruneStartedBefore(task.atMs - std::int64_t{task.keepDays} * 86'400'000).has_value() &&
                    written;
            const std::optional<std::int64_t> run = m_store->beginRun(task.criteria, task.atMs);
            written = run.has_value() && written;
            m_writingRun = run.value_or(0);
            m_nextSeq = 1;
            std::lock_guard lock(m_mutex);
            m_runNumber = m_writingRun;
            break;
        }
        case Task::Kind::Rows:
            for (RecordedRow& row : task.rows) {
                // The number the row gets in the list of a run that no filter interrupts.
                row.cells[results::kNumberColumn] =
                    text::decimal(static_cast<long long>(m_nextSeq + static_cast<std::int64_t>(m_pending.size())));
                m_pending.push_back(std::move(row));
            }
            break;
        case Task::Kind::End:
            written = writePendingRows() && written;
            if (m_writingRun != 0)
                written = m_store->endRun(m_writingRun, task.end, task.atMs) && written;
            break;
        }
    }
    return writePendingRows() && written;
}

} // namespace history
