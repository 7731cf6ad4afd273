#include "history/RunRecorder.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "text/GbkText.h"

namespace history {

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

PageCounts pageCountsOf(const collector::RunCounts& counts) {
    PageCounts pages;
    pages.asked = counts.pagesAsked;
    pages.noConnection = counts.noConnection;
    pages.timedOut = counts.timedOut;
    pages.httpStatus = counts.httpStatus;
    pages.notAResultPage = counts.notAResultPage;
    pages.otherError = counts.otherError;
    pages.interrupted = counts.interrupted;
    return pages;
}

RunCriteria criteriaOf(results::WindowPort& window) {
    return RunCriteria{results::criteriaTexts(window), window.shopTypeSelection(),
                       window.boxText(results::Box::SearchKeywords)};
}

RunRecorder::RunRecorder(std::unique_ptr<HistoryStore> store) : m_store(std::move(store)) {
    if (m_store) {
        m_store->database().setWaitCancel(&m_giveUp);
        m_store->database().setWaitStep([this] { answerQueuedRows(); });
    }
    m_thread = std::thread([this] { work(); });
}

RunRecorder::RunRecorder(std::filesystem::path file) : m_file(std::move(file)) {
    m_thread = std::thread([this] { work(); });
}

RunRecorder::~RunRecorder() {
    {
        std::lock_guard lock(m_mutex);
        if (m_runOpen) {
            m_tasks.push_back(endTask(RunEnd::Stopped));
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

void RunRecorder::beginRun(const RunCriteria& criteria, int keepDays, KnownLinksQuestion question,
                           RunAlertRules alertRules) {
    Task begin(Task::Kind::Begin, nowMs());
    begin.criteria = criteria;
    begin.keepDays = keepDays;
    begin.run = std::make_shared<RunContext>();
    begin.run->question = std::move(question);
    begin.run->alertRules = std::move(alertRules);
    begin.run->startedMs = begin.atMs;
    {
        std::lock_guard lock(m_mutex);
        m_runOpen = true;
        m_keyword.clear();
        m_pages = {};
        m_run = begin.run;
    }
    enqueue(std::move(begin));
}

RunRecorder::Task RunRecorder::endTask(RunEnd end) const {
    Task task(Task::Kind::End, nowMs());
    // The one rule of a run that reached nothing, as kestrava-collect's exit status has it.
    task.end = end == RunEnd::Normal && m_pages.everyRequestFailed() ? RunEnd::Failed : end;
    task.pages = pageCountsOf(m_pages);
    return task;
}

void RunRecorder::endRun(RunEnd end) {
    std::optional<Task> task;
    {
        std::lock_guard lock(m_mutex);
        if (!m_runOpen)
            return;
        m_runOpen = false;
        task = endTask(end);
    }
    enqueue(std::move(*task));
}

bool RunRecorder::flush() {
    std::unique_lock lock(m_mutex);
    ++m_flushing;
    m_wake.notify_all();
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
    --m_flushing;
    return m_failures.empty();
}

std::int64_t RunRecorder::runNumber() const {
    std::lock_guard lock(m_mutex);
    return m_runNumber;
}

std::vector<std::string> RunRecorder::takeFailures() {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> failures;
    failures.swap(m_failures);
    return failures;
}

void RunRecorder::setFailureNotice(std::function<void()> notice) {
    std::lock_guard lock(m_mutex);
    m_failureNotice = std::move(notice);
}

void RunRecorder::giveUpWaiting() {
    m_giveUp = true;
    m_wake.notify_all();
}

void RunRecorder::keywordStarted(std::size_t, std::size_t, const std::string& keyword) {
    std::lock_guard lock(m_mutex);
    m_keyword = keyword;
}

void RunRecorder::pageFinished(int, int, const collector::PageOutcome& outcome) {
    std::lock_guard lock(m_mutex);
    if (m_runOpen)
        m_pages.add(outcome);
}

void RunRecorder::runEnded(bool stopped) {
    endRun(stopped ? RunEnd::Stopped : RunEnd::Normal);
}

void RunRecorder::rowsKept(int page, const std::vector<results::Row>& rows) {
    Task task(Task::Kind::Rows);
    task.rows.reserve(rows.size());
    {
        std::lock_guard lock(m_mutex);
        if (!m_runOpen)
            return; // no run record to put them in: they would land in the last one
        for (const results::Row& row : rows)
            task.rows.push_back(RecordedRow{row, m_keyword, page, false});
        task.run = m_run;
        m_queuedRows += rows.size();
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_all();
}

void RunRecorder::work() {
    std::unique_lock lock(m_mutex);
    const auto due = [this] { return !m_tasks.empty() || m_stopping; };
    for (;;) {
        // What could not be written (another program's long write, a full disk) is tried
        // again after a moment, or with the next batch; not once the front end gave up.
        if (!somethingWaiting() || m_giveUp)
            m_wake.wait(lock, due);
        else
            m_wake.wait_for(lock, kRetryTime, due);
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
        carryOut(tasks);
        lock.lock();
        m_busy = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
    // Last tries for what is still waiting, then the thread ends.
    lock.unlock();
    for (int attempt = 0; attempt < 3 && !m_giveUp && !writeWaiting(); ++attempt)
        std::this_thread::sleep_for(kRetryTime);
    lock.lock();
    m_idle.notify_all();
}

bool RunRecorder::somethingWaiting() const {
    return std::any_of(m_runs.begin(), m_runs.end(), [](const RunInWriting& run) { return run.waiting(); });
}

void RunRecorder::sayFailuresInChinese() {
    m_chinese = true;
}

void RunRecorder::noteFailure(std::string failure, std::string chinese) {
    if (m_chinese)
        failure = std::move(chinese);
    // The tries after a failure mostly repeat it: it is said once, until a write succeeds.
    if (failure == m_lastFailure)
        return;
    m_lastFailure = failure;
    std::function<void()> notice;
    {
        std::lock_guard lock(m_mutex);
        if (m_failures.size() >= kFailuresKept ||
            std::find(m_failures.begin(), m_failures.end(), failure) != m_failures.end())
            return;
        m_failures.push_back(std::move(failure));
        notice = m_failureNotice;
    }
    if (notice)
        notice();
}

RunRecorder::Store RunRecorder::openStore() {
    if (m_store)
        return Store::Open;
    auto store = std::make_unique<HistoryStore>();
    // Before opening: opening takes the write lock as well, and may have to wait for it.
    store->database().setWaitCancel(&m_giveUp);
    const OpenOutcome opened = store->open(m_file, true);
    if (!opened.opened()) {
        noteFailure(opened.message, opened.windowMessage);
        const bool lasting = opened.status == OpenStatus::NewerSchema || opened.status == OpenStatus::NotADatabase;
        return lasting ? Store::Unusable : Store::NotYet;
    }
    m_store = std::move(store);
    m_store->database().setWaitStep([this] { answerQueuedRows(); });
    return Store::Open;
}

bool RunRecorder::beginRecord(RunInWriting& run) {
    switch (openStore()) {
    case Store::Open:
        break;
    case Store::NotYet:
        return false;
    case Store::Unusable:
        // It does not become usable by waiting: the run goes unrecorded; the next one tries
        // again.
        run.begin.reset();
        run.rows.clear();
        run.end.reset();
        run.dropped = true;
        return true;
    }
    Task& record = *run.begin;
    if (record.keepDays > 0) {
        // Tried once: runs it leaves are pruned as a later run begins.
        if (!m_store->pruneStartedBefore(record.atMs - std::int64_t{record.keepDays} * 86'400'000))
            noteFailure("old runs could not be deleted: " + m_store->lastError(),
                        "无法删除旧的采集记录：" + m_store->lastError());
        record.keepDays = 0;
    }
    const std::optional<std::int64_t> number = m_store->beginRun(record.criteria, record.atMs);
    if (!number) {
        noteFailure("the run's record could not be begun: " + m_store->lastError(),
                    "无法开始记录本次采集：" + m_store->lastError());
        return false;
    }
    run.begin.reset();
    run.number = *number;
    if (run.context)
        run.context->number = *number;
    m_lastFailure.clear();
    if (&run == &m_runs.back()) {
        std::lock_guard lock(m_mutex);
        m_runNumber = run.number;
    }
    return true;
}

bool RunRecorder::writeRun(RunInWriting& run) {
    if (run.begin && !beginRecord(run))
        return false;
    if (!run.rows.empty()) {
        if (!m_store->appendRows(run.number, run.rows, run.nextSeq, run.context ? &run.context->alertRules : nullptr)) {
            noteFailure("rows could not be written: " + m_store->lastError(), "无法写入宝贝：" + m_store->lastError());
            return false;
        }
        run.nextSeq += static_cast<std::int64_t>(run.rows.size());
        run.rows.clear();
        m_lastFailure.clear();
    }
    if (run.end) {
        if (!m_store->endRun(run.number, run.end->end, run.end->atMs, run.end->pages)) {
            noteFailure("the run's end could not be written: " + m_store->lastError(),
                        "无法写入本次采集的结束：" + m_store->lastError());
            return false;
        }
        run.end.reset();
        m_lastFailure.clear();
    }
    return true;
}

bool RunRecorder::writeWaiting() {
    while (!m_runs.empty()) {
        RunInWriting& run = m_runs.front();
        if (!writeRun(run))
            return false;
        // Done with once ended, or once a later run follows (its end will never come).
        if (!run.endHeard && m_runs.size() == 1)
            break;
        m_runs.pop_front();
    }
    return true;
}

void RunRecorder::answer(Task& rows, const std::vector<const Task*>& queuedBefore) {
    if (rows.answered || !rows.run || !rows.run->question.answer || rows.rows.empty())
        return;
    rows.answered = true;
    // The answers go through a connection of their own, so that they can be read while the
    // store's connection waits for another program's lock.
    if (!m_reader) {
        if (openStore() != Store::Open)
            return;
        auto reader = std::make_unique<HistoryStore>();
        const OpenOutcome opened = reader->open(m_store->file(), false);
        if (!opened.opened()) {
            noteFailure("the links of earlier runs could not be read: " + opened.message,
                        "无法读取以前采集的链接：" + opened.windowMessage);
            return;
        }
        m_reader = std::move(reader);
    }
    const RunContext& run = *rows.run;
    const std::int64_t sinceMs = run.question.sinceMs;
    std::vector<std::string_view> links;
    links.reserve(rows.rows.size());
    for (const RecordedRow& row : rows.rows)
        links.emplace_back(row.cells[results::kLinkColumn]);
    // Before its record is written the run has no rows in the file: every run there is earlier.
    const std::int64_t before = run.number > 0 ? run.number : std::numeric_limits<std::int64_t>::max();
    std::optional<std::vector<bool>> known = m_reader->knownLinks(links, before, sinceMs);
    if (!known) {
        noteFailure("the links of earlier runs could not be read: " + m_reader->lastError(),
                    "无法读取以前采集的链接：" + m_reader->lastError());
        return;
    }
    // The rows of earlier runs that are not in the file yet (it was locked) count as recorded.
    std::unordered_set<std::string_view> unwritten;
    const auto earlier = [&](const RunContext* other) {
        return other != nullptr && other != &run && other->startedMs >= sinceMs;
    };
    for (const RunInWriting& waiting : m_runs)
        if (earlier(waiting.context.get()))
            for (const RecordedRow& row : waiting.rows)
                unwritten.insert(row.cells[results::kLinkColumn]);
    for (const Task* task : queuedBefore)
        if (earlier(task->run.get()))
            for (const RecordedRow& row : task->rows)
                unwritten.insert(row.cells[results::kLinkColumn]);
    KnownLinks answer;
    answer.known = std::move(*known);
    if (!unwritten.empty())
        for (std::size_t i = 0; i < links.size(); ++i)
            answer.known[i] = answer.known[i] || unwritten.contains(links[i]);
    answer.links.reserve(links.size());
    for (const std::string_view link : links)
        answer.links.emplace_back(link);
    run.question.answer(std::move(answer));
}

void RunRecorder::answerQueuedRows() {
    if (m_answering)
        return;
    m_answering = true;
    // Tasks stay where they are in the queue (only this thread takes them out); rows of other
    // runs ahead of a task count as recorded for it.
    std::vector<std::pair<Task*, std::vector<const Task*>>> waiting;
    {
        std::lock_guard lock(m_mutex);
        std::vector<const Task*> ahead;
        for (Task& task : m_tasks) {
            if (task.kind != Task::Kind::Rows)
                continue;
            if (!task.answered && task.run && task.run->question.answer)
                waiting.emplace_back(&task, ahead);
            ahead.push_back(&task);
        }
    }
    for (auto& [task, ahead] : waiting)
        answer(*task, ahead);
    m_answering = false;
}

void RunRecorder::carryOut(std::deque<Task>& tasks) {
    for (Task& task : tasks) {
        switch (task.kind) {
        case Task::Kind::Begin: {
            // Written with what is waiting of earlier runs, after it.
            RunInWriting run;
            run.context = task.run;
            run.begin = std::move(task);
            m_runs.push_back(std::move(run));
            m_lastFailure.clear();
            std::lock_guard lock(m_mutex);
            m_runNumber = 0;
            break;
        }
        case Task::Kind::Rows: {
            if (m_runs.empty() || m_runs.back().dropped)
                break;
            RunInWriting& run = m_runs.back();
            // Answered before the write, which may wait for another program's lock.
            answer(task, {});
            for (RecordedRow& row : task.rows) {
                // The number the row gets in the list of a run that no filter interrupts.
                row.cells[results::kNumberColumn] =
                    text::decimal(static_cast<long long>(run.nextSeq + static_cast<std::int64_t>(run.rows.size())));
                run.rows.push_back(std::move(row));
            }
            break;
        }
        case Task::Kind::End:
            if (m_runs.empty())
                break;
            m_runs.back().endHeard = true;
            if (!m_runs.back().dropped)
                m_runs.back().end = std::move(task);
            break;
        }
    }
    writeWaiting();
}

} // namespace history
