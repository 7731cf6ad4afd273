/*
 * Keeps collection runs, their rows, the alerts they fired and what was posted in one SQLite file,
 * over a single connection that the store's methods share. open() has to answer Opened before the
 * rest is of use. A run then goes through beginRun, appendRows for each batch and endRun, tied
 * together by the run's id. Writes of several statements form one transaction, which
 * finishTransaction commits or rolls back whole; reads that need several look-ups hold a read
 * transaction. Rows and items are reached through a RunPageWriter made for each write and one
 * RunPageReader kept until the next open(). Failures come back as false or an empty optional, with
 * the reason in the connection's last error.
 */
#include "history/HistoryStore.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <system_error>
#include <thread>

#include "history/AlertRecorder.h"
#include "history/FileCheck.h"
#include "history/FileCreation.h"
#include "history/ProcessCheck.h"
#include "history/RunPages.h"
#include "history/Schema.h"
#include "os/PathText.h"
#include "os/ProgramDirectory.h"

namespace history {
namespace {

namespace fs = std::filesystem;

// How the outcome column stores a run's end; a run without an end reads 0.
constexpr int kOutcomeNone = 0;
// These numbers are stored in the files, so the meaning of one already in use must not change. The
// SQL of markInterruptedRuns spells the 0 of a run without an end out as a literal.
constexpr int kOutcomeNormal = 1;
constexpr int kOutcomeStopped = 2;
constexpr int kOutcomeInterrupted = 3;
constexpr int kOutcomeFailed = 4;

// Turns the stored outcome into a run's end. A run still at 0 has written no end, so its process
// decides: alive means Running, gone means Interrupted, even before markInterruptedRuns has stored
// that. An unknown number takes the same path.
RunEnd endOf(int outcome, std::int64_t pid) {
    switch (outcome) {
    case kOutcomeNormal:
        return RunEnd::Normal;
    case kOutcomeStopped:
        return RunEnd::Stopped;
    case kOutcomeInterrupted:
        return RunEnd::Interrupted;
    case kOutcomeFailed:
        return RunEnd::Failed;
    default:
        return processAlive(pid) ? RunEnd::Running : RunEnd::Interrupted;
    }
}

// readRun reads these columns by position, from id at 0 to pages_interrupted at 22. A column put
// in the middle shifts every index after it, so the list and readRun change together.
constexpr const char* kRunColumns =
    "id, started_ms, ended_ms, outcome, pid, rate_low, rate_high, monthly_sales, pages, "
    "days_left, price_low, price_high, shop, keywords, rows_kept, rows_new, pages_asked, pages_no_connection, "
    "pages_timed_out, pages_http_status, pages_not_result, pages_other_error, pages_interrupted";

// Reads the row the statement stands on, so step() must just have answered true, and the query
// must select exactly kRunColumns.
RunSummary readRun(const Statement& statement) {
    RunSummary run;
    run.number = statement.integer(0);
    run.startedMs = statement.integer(1);
    // ended_ms is NULL until endRun writes it, and stays so for a run that markInterruptedRuns
    // closed; both read as 0 here.
    run.endedMs = statement.isNull(2) ? 0 : statement.integer(2);
    run.end = endOf(static_cast<int>(statement.integer(3)), statement.integer(4));
    RunCriteria& c = run.criteria;
    c.rateLow = statement.bytes(5);
    c.rateHigh = statement.bytes(6);
    c.monthlySales = statement.bytes(7);
    c.pages = statement.bytes(8);
    c.daysLeft = statement.bytes(9);
    c.priceLow = statement.bytes(10);
    c.priceHigh = statement.bytes(11);
    c.shopType = static_cast<int>(statement.integer(12));
    c.keywords = statement.bytes(13);
    run.rowsKept = statement.integer(14);
    run.rowsNew = statement.integer(15);
    PageCounts& pages = run.pages;
    pages.asked = statement.integer(16);
    pages.noConnection = statement.integer(17);
    pages.timedOut = statement.integer(18);
    pages.httpStatus = statement.integer(19);
    pages.notAResultPage = statement.integer(20);
    pages.otherError = statement.integer(21);
    pages.interrupted = statement.integer(22);
    return run;
}

} // namespace

fs::path historyFile(const fs::path& programDirectory) {
    return os::dataFolder(programDirectory) / "history.sqlite";
}

const char* runEndName(RunEnd end) {
    switch (end) {
    case RunEnd::Normal:
        return "normal";
    case RunEnd::Stopped:
        return "stopped";
    case RunEnd::Interrupted:
        return "interrupted";
    case RunEnd::Failed:
        return "failed";
    case RunEnd::Running:
        break;
    }
    return "running";
}

bool HistoryStore::useWriteAheadLog() {
    // Files are made in WAL mode; this brings back one that a tool turned to a rollback
    // journal. The switch reads the file before it takes the write lock, and SQLite answers
    // BUSY at once, without waiting, when another program took that lock in between. So the
    // wait is ours here; once a file is WAL it stays so.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    // Tries at least once. Only a busy answer is tried again, every 5 ms until the time is up; any
    // other failure returns at once, with its message still in the database.
    for (;;) {
        std::int64_t ignored = 0;
        if (m_database.queryInteger("PRAGMA journal_mode = WAL", ignored))
            return true;
        if (!m_database.lastErrorIsBusy() || std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// Goes from looking to writing in fixed steps: make the file if allowed, check it read-only, open
// it for writing, then migrate it and set the connection up. A refusal at one step keeps the later
// ones from running. Each refusal carries its reason in English and in Chinese.
OpenOutcome HistoryStore::open(const fs::path& file, bool create, OlderFiles olderFiles) {
    // The reader was made over the connection as it stood, which is about to be closed and opened
    // on another file. pageReader() makes a new one when it is next needed.
    m_pageReader.reset();
    m_file = file;
    const std::string name = os::utf8Path(file);
    std::error_code error;
    const bool exists = fs::exists(file, error);
    if (!exists && !create)
        return {OpenStatus::Missing, "there is no history yet (" + name + " does not exist)",
                "还没有采集记录（" + name + " 不存在）"};
    if (exists && !fs::is_regular_file(file, error))
        return {OpenStatus::NotADatabase, name + " is not a file", name + " 不是文件"};
    // Creation also succeeds when another program made the file in the meantime, so the new file
    // goes through the same check below as one that was there before.
    if (!exists) {
        std::string why;
        if (!createHistoryFile(file, why))
            return {OpenStatus::Failed, "cannot create " + name + ": " + why, "无法创建 " + name + "：" + why};
    }

    // Looked at before anything is written: a file that is not a history of this build or an
    // earlier one stays as it is, byte for byte.
    const OpenOutcome checked = checkHistoryFile(file, m_database, olderFiles);
    // The check borrows m_database as its probe and closes it again, which is why the file is
    // opened once more below, this time for writing.
    if (!checked.opened())
        return checked;
    if (!m_database.open(file, false))
        return {OpenStatus::Failed, "cannot open " + name + ": " + m_database.lastError(),
                "无法打开 " + name + "：" + m_database.lastError()};
    // Set before the migration, which may have to wait for another program's write lock.
    m_database.setBusyTimeout(kBusyTimeoutMs);

    // The migration first, as it checks the file again under the write lock before it writes.
    // NORMAL is safe in WAL mode against a killed process; only a power cut can lose the last
    // commits. Writes and look-ups touch a page or two of an index each, scattered over a file
    // of years of runs: a cache larger than SQLite's usual 2 MB bought no time, only memory.
    if (!migrate(m_database) || !useWriteAheadLog() ||
        !m_database.execute("PRAGMA synchronous = NORMAL; PRAGMA cache_size = -2048")) {
        // Damage or a file that is no database is told apart from passing troubles, such as a lock
        // held too long, which answer Failed.
        const OpenStatus status = m_database.lastErrorIsCorruption() ? OpenStatus::NotADatabase : OpenStatus::Failed;
        return {status, "cannot prepare " + name + ": " + m_database.lastError(),
                "无法准备 " + name + "：" + m_database.lastError()};
    }
    return {OpenStatus::Opened, {}, {}};
}

// Closes the runs whose process went away without calling endRun. It finds them in one pass and
// updates them in a second, so the table is not changed under the open query.
bool HistoryStore::markInterruptedRuns() {
    std::vector<std::int64_t> gone;
    {
        Statement unended(m_database, "SELECT id, pid FROM runs WHERE outcome = 0");
        if (!unended.valid())
            return false;
        while (unended.step())
            if (!processAlive(unended.integer(1)))
                gone.push_back(unended.integer(0));
        if (unended.failed())
            return false;
    }
    // The outcome is tested again because the run may have ended between the two passes, through
    // another connection; its real end must not be overwritten.
    Statement mark(m_database, "UPDATE runs SET outcome = ?1 WHERE id = ?2 AND outcome = 0");
    for (const std::int64_t run : gone) {
        mark.bind(1, kOutcomeInterrupted);
        mark.bind(2, run);
        if (!mark.run())
            return false;
    }
    return true;
}

// Cleans up after dead processes first, then adds the run. The insert names neither outcome nor
// ended_ms: the run counts as unended until endRun, and the process id stored here is what endOf
// and markInterruptedRuns judge it by until then.
std::optional<std::int64_t> HistoryStore::beginRun(const RunCriteria& criteria, std::int64_t startedMs) {
    if (!markInterruptedRuns())
        return std::nullopt;
    Statement insert(m_database, "INSERT INTO runs(started_ms, pid, rate_low, rate_high, monthly_sales, pages, "
                                 "days_left, price_low, price_high, shop, keywords) "
                                 "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)");
    if (!insert.valid())
        return std::nullopt;
    insert.bind(1, startedMs);
    insert.bind(2, currentProcessId());
    insert.bindBytes(3, criteria.rateLow);
    insert.bindBytes(4, criteria.rateHigh);
    insert.bindBytes(5, criteria.monthlySales);
    insert.bindBytes(6, criteria.pages);
    insert.bindBytes(7, criteria.daysLeft);
    insert.bindBytes(8, criteria.priceLow);
    insert.bindBytes(9, criteria.priceHigh);
    insert.bind(10, criteria.shopType);
    insert.bindBytes(11, criteria.keywords);
    if (!insert.run())
        return std::nullopt;
    return m_database.lastInsertId();
}

// Ends the transaction its caller began: COMMIT when the work succeeded, ROLLBACK when it did not
// or when COMMIT itself failed. Callers close the block that holds their statements before they
// call it, so those are finalized by then.
bool HistoryStore::finishTransaction(bool succeeded) {
    if (succeeded && m_database.execute("COMMIT"))
        return true;
    // The rollback's own outcome would hide why the transaction failed.
    const std::string error = m_database.lastError();
    m_database.execute("ROLLBACK");
    // setError puts the text back but sets the error code to 0, so afterwards only the message
    // tells the cause; lastErrorIsBusy() and lastErrorIsCorruption() answer false.
    m_database.setError(error);
    return false;
}

// Stores one batch of a run, with the run's counters and the alerts its rows fire, all or nothing.
// An empty batch succeeds without taking the lock.
bool HistoryStore::appendRows(std::int64_t run, std::vector<RecordedRow>& rows, std::int64_t firstSeq,
                              const RunAlertRules* alertRules) {
    if (rows.empty())
        return true;
    // IMMEDIATE takes the write lock at the start, so everything read below, such as the highest
    // alert number so far, still holds when the rows are written.
    if (!m_database.execute("BEGIN IMMEDIATE"))
        return false;
    bool written = false;
    {
        RunPageWriter writer(m_database);
        Statement count(m_database,
                        "UPDATE runs SET rows_kept = rows_kept + ?1, rows_new = rows_new + ?2 WHERE id = ?3");
        std::optional<AlertRecorder> alerts;
        PastHeard pastHeard;
        // The recorder is made inside the transaction because it reads the run's last alert number
        // on construction: after alerts 1 to 7, this batch goes on at 8. Without rules pastHeard
        // stays empty and no alert is decided.
        if (alertRules != nullptr && !alertRules->rules.empty()) {
            alerts.emplace(m_database, run, *alertRules);
            pastHeard = [&alerts](const RecordedRow& row, const alerts::ItemPast& past) {
                return alerts->heard(row, past);
            };
        }
        // The statements are checked before the first row is written. The writer calls pastHeard
        // as it goes, and the lambda refers to the local recorder, so both have to live until
        // write() returns.
        written = count.valid() && (!alerts || alerts->valid()) && writer.write(run, rows, firstSeq, true, pastHeard);
        if (written) {
            // Counted only after write(), which takes the rows as changeable. A batch of 20 rows
            // with 3 marked new adds 20 to rows_kept and 3 to rows_new.
            const auto fresh =
                std::count_if(rows.begin(), rows.end(), [](const RecordedRow& row) { return row.isNew; });
            count.bind(1, static_cast<std::int64_t>(rows.size()));
            count.bind(2, static_cast<std::int64_t>(fresh));
            count.bind(3, run);
            written = count.run();
        }
    }
    return finishTransaction(written);
}

// Writes the end, its time and the page counts in a single UPDATE, so no reader sees an outcome
// without its counts. The run's id is parameter 3, though it comes last in the SQL.
bool HistoryStore::endRun(std::int64_t run, RunEnd end, std::int64_t endedMs, const PageCounts& pages) {
    Statement update(m_database,
                     "UPDATE runs SET ended_ms = ?1, outcome = ?2, pages_asked = ?4, "
                     "pages_no_connection = ?5, pages_timed_out = ?6, pages_http_status = ?7, "
                     "pages_not_result = ?8, pages_other_error = ?9, pages_interrupted = ?10 WHERE id = ?3");
    if (!update.valid())
        return false;
    update.bind(1, endedMs);
    // An end with no number of its own, as Running, is stored as interrupted: a run that was told
    // to end must not stay at 0.
    update.bind(2, end == RunEnd::Normal    ? kOutcomeNormal
                   : end == RunEnd::Stopped ? kOutcomeStopped
                   : end == RunEnd::Failed  ? kOutcomeFailed
                                            : kOutcomeInterrupted);
    update.bind(3, run);
    update.bind(4, pages.asked);
    update.bind(5, pages.noConnection);
    update.bind(6, pages.timedOut);
    update.bind(7, pages.httpStatus);
    update.bind(8, pages.notAResultPage);
    update.bind(9, pages.otherError);
    update.bind(10, pages.interrupted);
    return update.run();
}

// Deletes what is older than the cutoff and answers how many runs went, 0 when none did. The
// comparison is strict, so a run started exactly at cutoffMs stays. On failure everything is
// rolled back.
std::optional<std::int64_t> HistoryStore::pruneStartedBefore(std::int64_t cutoffMs) {
    if (!m_database.execute("BEGIN IMMEDIATE"))
        return std::nullopt;
    std::vector<std::int64_t> old;
    bool deleted = false;
    {
        Statement select(m_database, "SELECT id FROM runs WHERE started_ms < ?1");
        Statement runs(m_database, "DELETE FROM runs WHERE started_ms < ?1");
        // The alerts and posts of the same days go with them: the history keeps as many days
        // of each.
        Statement memories(m_database, "DELETE FROM alerts WHERE alerted_ms < ?1");
        Statement posted(m_database, "DELETE FROM posted WHERE posted_ms < ?1");
        if (select.valid() && runs.valid() && memories.valid() && posted.valid()) {
            // The ids are gathered before anything is deleted, as the page writer needs them to
            // remove the runs' rows and the count is taken from them.
            select.bind(1, cutoffMs);
            while (select.step())
                old.push_back(select.integer(0));
            runs.bind(1, cutoffMs);
            memories.bind(1, cutoffMs);
            posted.bind(1, cutoffMs);
            RunPageWriter writer(m_database);
            // The rows go before the runs that own them, and each step runs only if the one before
            // succeeded. Without old runs both are skipped, but alerts and posts are still pruned
            // by their own times.
            deleted = !select.failed() && (old.empty() || (writer.remove(old) && runs.run())) && memories.run() &&
                      posted.run();
        }
    }
    if (finishTransaction(deleted))
        return static_cast<std::int64_t>(old.size());
    return std::nullopt;
}

std::optional<std::vector<RunSummary>> HistoryStore::runs() {
    Statement select(m_database, std::string("SELECT ") + kRunColumns + " FROM runs ORDER BY id");
    if (!select.valid())
        return std::nullopt;
    std::vector<RunSummary> all;
    while (select.step())
        all.push_back(readRun(select));
    if (select.failed())
        return std::nullopt;
    return all;
}

// An empty answer means either no such run or a failed read. The error is cleared in the first
// case, so an empty lastError() tells the two apart.
std::optional<RunSummary> HistoryStore::run(std::int64_t number) {
    Statement select(m_database, std::string("SELECT ") + kRunColumns + " FROM runs WHERE id = ?1");
    if (!select.valid())
        return std::nullopt;
    select.bind(1, number);
    if (select.step())
        return readRun(select);
    if (!select.failed())
        m_database.setError({});
    return std::nullopt;
}

// Hands over the rows one at a time, without holding the whole run in memory here. The transaction
// is open while `take` runs, and SQLite does not nest BEGIN, so `take` must not call knownLinks,
// markPosted or another method that begins one.
bool HistoryStore::forEachRow(std::int64_t run, const std::function<void(const RecordedRow&)>& take) {
    // One read transaction: the pages and the items they name are one state of the file.
    if (!m_database.execute("BEGIN"))
        return false;
    const bool read = pageReader().forEachRow(run, take);
    const std::string error = m_database.lastError();
    // Ends the transaction after a failed read too, or the next BEGIN would fail. Nothing was
    // written, so there is nothing to roll back; the message is saved first because this call
    // could replace it.
    m_database.execute("COMMIT");
    if (!read)
        m_database.setError(error);
    return read;
}

std::optional<std::vector<RecordedRow>> HistoryStore::rows(std::int64_t run) {
    std::vector<RecordedRow> rows;
    if (!forEachRow(run, [&rows](const RecordedRow& row) { rows.push_back(row); }))
        return std::nullopt;
    return rows;
}

// Made at first use and then shared by forEachRow, knownLinks and markPosted until open() drops
// it.
RunPageReader& HistoryStore::pageReader() {
    if (!m_pageReader)
        m_pageReader = std::make_unique<RunPageReader>(m_database);
    return *m_pageReader;
}

// Answers one flag for each link, in the order given, telling whether a run before beforeRun and
// started at or after sinceMs held it. The transaction keeps the list of runs and the look-ups on
// one state of the file.
std::optional<std::vector<bool>> HistoryStore::knownLinks(const std::vector<std::string_view>& links,
                                                          std::int64_t beforeRun, std::int64_t sinceMs) {
    if (!m_database.execute("BEGIN"))
        return std::nullopt;
    std::optional<std::vector<bool>> known = knownLinksInTransaction(links, beforeRun, sinceMs);
    const std::string error = m_database.lastError();
    m_database.execute("COMMIT");
    if (!known)
        m_database.setError(error);
    return known;
}

std::optional<std::vector<bool>> HistoryStore::knownLinksInTransaction(const std::vector<std::string_view>& links,
                                                                       std::int64_t beforeRun, std::int64_t sinceMs) {
    // The runs that count, few beside the links; then an item's look-up for each link. A run
    // whose every page failed says nothing of what the platform holds: it does not count.
    std::vector<std::int64_t> counted;
    {
        Statement select(m_database,
                         "SELECT id FROM runs WHERE id < ?1 AND started_ms >= ?2 AND outcome <> ?3 ORDER BY id");
        if (!select.valid())
            return std::nullopt;
        select.bind(1, beforeRun);
        select.bind(2, sinceMs);
        select.bind(3, kOutcomeFailed);
        // The query's ORDER BY id keeps this list sorted, which the binary search below depends
        // on.
        while (select.step())
            counted.push_back(select.integer(0));
        if (select.failed())
            return std::nullopt;
    }
    RunPageReader& reader = pageReader();
    std::vector<bool> known;
    known.reserve(links.size());
    for (const std::string_view link : links) {
        const std::optional<std::vector<std::int64_t>> runs = reader.runsOf(link);
        if (!runs)
            return std::nullopt;
        // With counted runs 3, 5 and 9, a link seen in runs 4 and 5 is known through 5, while one
        // seen in 4 and 6 is not. A link with no runs at all is unknown.
        known.push_back(std::any_of(runs->begin(), runs->end(), [&counted](std::int64_t run) {
            return std::binary_search(counted.begin(), counted.end(), run);
        }));
    }
    return known;
}

// Gives a run's alerts in the order they were stored. It needs no transaction of its own, since a
// single SELECT reads one state of the file.
bool HistoryStore::forEachAlert(std::int64_t run, const std::function<void(const alerts::ItemAlert&)>& take) {
    Statement select(m_database, "SELECT rule, before, after, link, title FROM alerts WHERE run = ?1 ORDER BY seq");
    if (!select.valid())
        return false;
    select.bind(1, run);
    // One object is filled anew for each row, so `take` must copy what it wants to keep.
    alerts::ItemAlert alert;
    while (select.step()) {
        alert.alert.rule = select.bytes(0);
        alert.alert.before = select.bytes(1);
        alert.alert.after = select.bytes(2);
        alert.link = select.bytes(3);
        alert.title = select.bytes(4);
        take(alert);
    }
    return !select.failed();
}

std::optional<std::vector<alerts::ItemAlert>> HistoryStore::alertsOfRun(std::int64_t run) {
    std::vector<alerts::ItemAlert> given;
    if (!forEachAlert(run, [&given](const alerts::ItemAlert& alert) { given.push_back(alert); }))
        return std::nullopt;
    return given;
}

// A link that fired several rules has several alerts but appears once in the set.
std::optional<std::unordered_set<std::string>> HistoryStore::alertedLinks(std::int64_t run) {
    std::unordered_set<std::string> links;
    if (!forEachAlert(run, [&links](const alerts::ItemAlert& alert) { links.insert(alert.link); }))
        return std::nullopt;
    return links;
}

// Records all the links as posted at one time, or none of them: a link whose title cannot be had,
// or a failed insert, rolls back those before it. The titles are copied into the posted rows, so
// posted() lists them without a look-up.
bool HistoryStore::markPosted(const std::vector<std::string>& links, PostedHow how, std::int64_t atMs) {
    if (links.empty())
        return true;
    if (!m_database.execute("BEGIN IMMEDIATE"))
        return false;
    bool written = false;
    {
        Statement insert(m_database, "INSERT INTO posted(link, title, posted_ms, how) VALUES (?1, ?2, ?3, ?4)");
        written = insert.valid();
        RunPageReader& reader = pageReader();
        for (std::size_t i = 0; written && i < links.size(); ++i) {
            const std::optional<std::string> title = reader.titleOf(links[i]);
            written = title.has_value();
            if (!written)
                break;
            insert.bindBytes(1, links[i]);
            insert.bindBytes(2, *title);
            insert.bind(3, atMs);
            // The enum's number goes into the file as it is, and posted() turns it back, so the
            // values of PostedHow must stay fixed.
            insert.bind(4, static_cast<std::int64_t>(how));
            written = insert.run();
        }
    }
    return finishTransaction(written);
}

std::optional<std::unordered_set<std::string>> HistoryStore::postedWithin(int days, std::int64_t nowMs) {
    Statement select(m_database, "SELECT DISTINCT link FROM posted WHERE posted_ms >= ?1");
    if (!select.valid())
        return std::nullopt;
    // The days are widened before multiplying, as 25 days are already 2,160,000,000 ms, more than
    // a 32-bit int holds. A post exactly that many days old still counts.
    select.bind(1, nowMs - std::int64_t{days} * 86'400'000);
    std::unordered_set<std::string> links;
    while (select.step())
        links.insert(select.bytes(0));
    if (select.failed())
        return std::nullopt;
    return links;
}

// Lists the oldest post first. Links marked in one markPosted call share their time, so the id
// settles their order.
std::optional<std::vector<PostedItem>> HistoryStore::posted() {
    Statement select(m_database, "SELECT link, title, posted_ms, how FROM posted ORDER BY posted_ms, id");
    if (!select.valid())
        return std::nullopt;
    std::vector<PostedItem> items;
    while (select.step()) {
        const std::int64_t how = select.integer(3);
        // 1 and 3 are read as Copied and Digest; any other number reads as Exported, so a new way
        // of posting needs its own case here and in postedHowName.
        items.push_back({select.bytes(0), select.bytes(1), select.integer(2),
                         how == 1   ? PostedHow::Copied
                         : how == 3 ? PostedHow::Digest
                                    : PostedHow::Exported});
    }
    if (select.failed())
        return std::nullopt;
    return items;
}

const char* postedHowName(PostedHow how) {
    switch (how) {
    case PostedHow::Copied:
        return "copied";
    case PostedHow::Digest:
        return "digest";
    case PostedHow::Exported:
        break;
    }
    return "exported";
}

} // namespace history
