#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace history {

/// One SQLite connection. Failures are answered as false (or an empty statement) with the
/// library's message in lastError(); nothing throws.
class Database {
public:
    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    /// Opens the file; `create` allows making it when missing. False when it cannot be opened.
    bool open(const std::filesystem::path& path, bool create);
    /// Opens the file for reading only. `asItLies`: the file is read as it is on the disk,
    /// taking no locks and opening no write-ahead log or shared-memory file beside it (which
    /// even a read-only connection otherwise creates for a file in WAL mode); only for a look
    /// at a file that nobody is writing, as one whose log is not there. False when it cannot
    /// be opened.
    bool openReadOnly(const std::filesystem::path& path, bool asItLies);
    /// Closes the connection, as the destructor does; opening again closes it first too.
    void close();
    /// Runs one or more statements that return no rows.
    bool execute(std::string_view sql);
    /// The single integer the query answers (a pragma, a count); nullopt-like: false on failure.
    bool queryInteger(std::string_view sql, std::int64_t& value);
    std::int64_t lastInsertId() const;
    /// Rows changed by the last statement.
    std::int64_t changes() const;
    /// How long a statement waits for another connection's lock before failing.
    void setBusyTimeout(int milliseconds);
    /// While `flag` is set, a statement that meets another connection's lock fails at once (as
    /// busy) instead of waiting out the time-out; null for none. The flag must outlive the
    /// connection.
    void setWaitCancel(const std::atomic<bool>* flag) { m_waitCancel = flag; }
    /// Called, on the waiting thread, at every short step of a wait for another connection's
    /// lock: work that must not wait as long (answers read through another connection) gets
    /// done meanwhile. It must not use this connection. Empty for none.
    void setWaitStep(std::function<void()> step) { m_waitStep = std::move(step); }
    /// Sets the message lastError() answers (empty: no error).
    void setError(std::string message) {
        m_lastError = std::move(message);
        m_lastCode = 0;
    }
    /// The last error, for messages; also set when open() fails.
    const std::string& lastError() const { return m_lastError; }
    /// True when the last failure said the file is not a database or is damaged.
    bool lastErrorIsCorruption() const { return m_lastCode == 26 /*SQLITE_NOTADB*/ || m_lastCode == 11 /*CORRUPT*/; }
    /// True when the last failure was another connection's lock.
    bool lastErrorIsBusy() const { return m_lastCode == 5 /*SQLITE_BUSY*/; }
    sqlite3* handle() const { return m_db; }

    /// Notes a failure of a call made directly on handle().
    void noteFailure(int code);

private:
    // SQLite's busy handler: sleeps in short steps until the time-out, or until the wait is
    // cancelled. Answers 0 to give up.
    static int waitForLock(void* database, int attempt);

    bool openWith(const std::string& name, int flags);
    sqlite3* m_db = nullptr;
    std::string m_lastError;
    int m_lastCode = 0;
    int m_busyTimeoutMs = 0;
    const std::atomic<bool>* m_waitCancel = nullptr;
    std::function<void()> m_waitStep;
    std::chrono::steady_clock::time_point m_waitStarted;
};

/// A prepared statement of a Database. Texts are bound and read as bytes (BLOBs), so GBK
/// cells come back exactly as they went in.
class Statement {
public:
    Statement(Database& database, std::string_view sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    /// False when the statement could not be prepared (see Database::lastError).
    bool valid() const { return m_statement != nullptr; }
    int columnCount() const;
    /// Parameters count from 1.
    void bind(int index, std::int64_t value);
    void bindBytes(int index, std::string_view bytes);
    /// Steps once: true when a row is there to read. `failed` reports an error (false on done).
    bool step();
    bool failed() const { return m_failed; }
    /// Runs to completion; false on failure. Resets the statement for the next use.
    bool run();
    void reset();

    std::int64_t integer(int column) const;
    std::string bytes(int column) const;
    bool isNull(int column) const;

private:
    Database& m_database;
    sqlite3_stmt* m_statement = nullptr;
    bool m_failed = false;
};

} // namespace history
