/*
 * Wraps an SQLite connection and its prepared statements in two owning classes. The open functions
 * go through openWith(), which replaces any connection already held. A Statement belongs to one
 * Database and reports its failures there through noteFailure(), so the last code and text are
 * found in one place. The usual order is prepare, bind, step or run, then reset before the next
 * use. While another connection holds a lock, SQLite calls back into waitForLock().
 */
#include "history/Database.h"

#include <algorithm>
#include <system_error>
#include <thread>

#include <sqlite3.h>

#include "os/PathText.h"

namespace history {
namespace {

// A file name as an SQLite URI: the UTF-8 name with '/' between folders and every byte that
// could read as a URI's syntax ('?', '#', '%', spaces, non-ASCII) written as %HH, which SQLite
// decodes back.
std::string fileUri(const std::filesystem::path& path) {
    std::error_code ignored;
    // This overload reports failure with an empty path instead of throwing; the path as given is
    // then used.
    const std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    const std::string name = os::utf8Path(absolute.empty() ? path : absolute);
    // Elsewhere a backslash is an ordinary character of a file name, so there it is written as %5C
    // and not turned into a separator.
    constexpr bool backslashSeparates = std::filesystem::path::preferred_separator == '\\';
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : name) {
        // A plain char may be negative, which would give a negative index into kHex. As an
        // unsigned byte, 0xE4 splits into 14 and 4 and becomes "%E4".
        const auto byte = static_cast<unsigned char>(c);
        if (backslashSeparates && c == '\\')
            encoded += '/';
        else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 std::string_view("/:-._~").find(c) != std::string_view::npos)
            encoded += c;
        else
            encoded += {'%', kHex[byte >> 4], kHex[byte & 0x0F]};
    }
    // "file:///home/..." and, for a drive letter, "file:///C:/...".
    return "file://" + std::string(encoded.starts_with('/') ? "" : "/") + encoded;
}

} // namespace

Database::~Database() {
    close();
}

void Database::close() {
    // Statements are gone by now; v2 closes even if one were left.
    if (m_db != nullptr)
        sqlite3_close_v2(m_db);
    // Makes a repeated close() do nothing, as when the destructor follows an explicit call.
    m_db = nullptr;
}

bool Database::open(const std::filesystem::path& path, bool create) {
    // NOMUTEX leaves out SQLite's own lock on the connection, so two threads must not use it at
    // the same time. Without the CREATE flag a missing file is an error.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (create)
        flags |= SQLITE_OPEN_CREATE;
    return openWith(os::utf8Path(path), flags);
}

// With `asItLies` SQLite takes the file as unchangeable and skips locking and change detection, so
// nothing may write to it while it is open.
bool Database::openReadOnly(const std::filesystem::path& path, bool asItLies) {
    if (!asItLies)
        return openWith(os::utf8Path(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    // "immutable" is said only in a URI.
    return openWith(fileUri(path) + "?immutable=1", SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI);
}

bool Database::openWith(const std::string& name, int flags) {
    close();
    const int code = sqlite3_open_v2(name.c_str(), &m_db, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The error text is read from
        // it first, then the handle is closed, as it would leak otherwise.
        noteFailure(code);
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        return false;
    }
    // Keeps result codes to the primary ones, so a caller can compare with SQLITE_BUSY without
    // masking off the extended variants.
    sqlite3_extended_result_codes(m_db, 0);
    return true;
}

void Database::noteFailure(int code) {
    m_lastCode = code;
    // The connection's message describes its most recent call, so this has to run before any other
    // call on it. Without a handle, only the general text for the code is available.
    m_lastError = m_db != nullptr ? sqlite3_errmsg(m_db) : sqlite3_errstr(code);
}

bool Database::execute(std::string_view sql) {
    char* message = nullptr;
    // The copy supplies the terminating NUL that a string_view need not have. The text may hold
    // several statements; they run in order up to the first that fails.
    const int code = sqlite3_exec(m_db, std::string(sql).c_str(), nullptr, nullptr, &message);
    if (code == SQLITE_OK)
        return true;
    m_lastCode = code;
    m_lastError = message != nullptr ? message : sqlite3_errstr(code);
    // The message is allocated by SQLite and must go back to it, after m_lastError has taken its
    // copy; a null pointer is accepted.
    sqlite3_free(message);
    return false;
}

// Reads the first column of the first row. False means an error or no row at all; `value` is then
// unchanged, and an empty result does not touch the last error.
bool Database::queryInteger(std::string_view sql, std::int64_t& value) {
    Statement statement(*this, sql);
    if (!statement.valid() || !statement.step())
        return false;
    value = statement.integer(0);
    statement.reset();
    return true;
}

std::int64_t Database::lastInsertId() const {
    return sqlite3_last_insert_rowid(m_db);
}

std::int64_t Database::changes() const {
    return sqlite3_changes(m_db);
}

void Database::setBusyTimeout(int milliseconds) {
    m_busyTimeoutMs = milliseconds;
    // SQLite keeps `this` for the callback, so the object must stay at its address while the
    // connection is open. With 0 or less there is no handler, and a held lock fails at once.
    sqlite3_busy_handler(m_db, milliseconds > 0 ? &Database::waitForLock : nullptr, this);
}

// Returning 1 makes SQLite try the lock again; returning 0 gives up, and the blocked call ends
// with a busy error. `attempt` counts the earlier calls for the same lock, so 0 marks a new wait
// and restarts the clock.
int Database::waitForLock(void* database, int attempt) {
    using namespace std::chrono;
    auto& self = *static_cast<Database*>(database);
    const steady_clock::time_point now = steady_clock::now();
    if (attempt == 0)
        self.m_waitStarted = now;
    if (self.m_waitCancel != nullptr && self.m_waitCancel->load())
        return 0;
    // With a timeout of 100 ms and 95 gone, 5 are left, and the sleep below takes those 5 instead
    // of its usual 10.
    const auto left = milliseconds(self.m_busyTimeoutMs) - duration_cast<milliseconds>(now - self.m_waitStarted);
    if (left <= milliseconds::zero())
        return 0;
    if (self.m_waitStep)
        self.m_waitStep();
    // Short steps, so a cancelled wait ends within a few milliseconds.
    std::this_thread::sleep_for(std::min(left, milliseconds(10)));
    return 1;
}

// The length is passed along, so `sql` needs no terminating NUL. Only its first statement is
// compiled; text after it is ignored.
Statement::Statement(Database& database, std::string_view sql) : m_database(database) {
    const int code =
        sqlite3_prepare_v2(database.handle(), sql.data(), static_cast<int>(sql.size()), &m_statement, nullptr);
    if (code != SQLITE_OK) {
        database.noteFailure(code);
        m_statement = nullptr;
    }
}

int Statement::columnCount() const {
    return sqlite3_column_count(m_statement);
}

Statement::~Statement() {
    // Finalizing a null statement does nothing, so this also suits one whose preparation failed.
    sqlite3_finalize(m_statement);
}

// Parameters are numbered from 1, whereas the columns read back below are numbered from 0.
void Statement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(m_statement, index, value);
}

// SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the caller's buffer may go
// before step().
void Statement::bindBytes(int index, std::string_view bytes) {
    // A zero-length blob, not NULL, for an empty cell.
    if (bytes.empty())
        sqlite3_bind_zeroblob(m_statement, index, 0);
    else
        sqlite3_bind_blob(m_statement, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

// False covers both the end of the rows and an error; only the error sets m_failed and reaches the
// database's last error.
bool Statement::step() {
    const int code = sqlite3_step(m_statement);
    if (code == SQLITE_ROW)
        return true;
    if (code != SQLITE_DONE) {
        m_failed = true;
        m_database.noteFailure(code);
    }
    return false;
}

bool Statement::run() {
    m_failed = false;
    while (step()) {
    }
    // Saved first, because reset() clears the flag.
    const bool succeeded = !m_failed;
    reset();
    return succeeded;
}

void Statement::reset() {
    m_failed = false;
    sqlite3_reset(m_statement);
    // Resetting alone would keep the old parameters. Clearing them to NULL means each use has to
    // bind all its values again.
    sqlite3_clear_bindings(m_statement);
}

std::int64_t Statement::integer(int column) const {
    return sqlite3_column_int64(m_statement, column);
}

std::string Statement::bytes(int column) const {
    // The blob is fetched before its size, since fetching may convert the value and change the
    // length. NULL and a zero-length blob both give a null pointer and so an empty string;
    // isNull() tells them apart.
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    return data != nullptr ? std::string(static_cast<const char*>(data), static_cast<std::size_t>(size))
                           : std::string();
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

} // namespace history
