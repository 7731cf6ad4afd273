#include "history/Schema.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/RunPages.h"

namespace history {
namespace {

// Migration i takes a file from version i to i + 1: its SQL, then what the program copies,
// then its closing SQL. Never change one that has shipped: add the next.
struct Migration {
    std::string_view sql;
    bool (*copy)(Database&) = nullptr;
    std::string_view closingSql = {};
    /// The step leaves most of the file's pages free (a table copied and dropped): they are
    /// given back to the disk after it.
    bool freesPages = false;
};

const std::array<Migration, kSchemaVersion> kMigrations = {{
    // 1: runs and their kept rows; every text as the bytes the program holds (BLOB).
    {R"sql(
CREATE TABLE runs(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    started_ms INTEGER NOT NULL,
    ended_ms INTEGER,
    outcome INTEGER NOT NULL DEFAULT 0,
    pid INTEGER NOT NULL DEFAULT 0,
    rate_low BLOB NOT NULL,
    rate_high BLOB NOT NULL,
    monthly_sales BLOB NOT NULL,
    pages BLOB NOT NULL,
    days_left BLOB NOT NULL,
    price_low BLOB NOT NULL,
    price_high BLOB NOT NULL,
    shop INTEGER NOT NULL,
    keywords BLOB NOT NULL);
CREATE TABLE run_rows(
    run INTEGER NOT NULL REFERENCES runs(id),
    seq INTEGER NOT NULL,
    keyword BLOB NOT NULL,
    page INTEGER NOT NULL,
    number BLOB NOT NULL,
    title BLOB NOT NULL,
    promotions BLOB NOT NULL,
    monthly_sales BLOB NOT NULL,
    expenditure BLOB NOT NULL,
    days_left BLOB NOT NULL,
    price BLOB NOT NULL,
    commission BLOB NOT NULL,
    rate BLOB NOT NULL,
    link BLOB NOT NULL,
    PRIMARY KEY(run, seq)) WITHOUT ROWID;
)sql"},
    // 2: rows looked up by link; what is new is worked out once, when a row is recorded.
    {R"sql(
CREATE INDEX run_rows_by_link ON run_rows(link, run);
ALTER TABLE run_rows ADD COLUMN is_new INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN rows_kept INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN rows_new INTEGER NOT NULL DEFAULT 0;
UPDATE run_rows SET is_new = NOT EXISTS(
    SELECT 1 FROM run_rows AS earlier WHERE earlier.link = run_rows.link AND earlier.run < run_rows.run);
UPDATE runs SET rows_kept = (SELECT count(*) FROM run_rows WHERE run = runs.id),
                rows_new = (SELECT count(*) FROM run_rows WHERE run = runs.id AND is_new);
)sql"},
    // 3: an item once, keyed by its link (the part before a trailing number, and the number),
    // with its title and the runs that recorded it; a run's rows packed in order, a page at a
    // time, each row naming its item and holding what may change from run to run (see
    // RunPages and RowPacking for the bytes).
    {R"sql(
CREATE TABLE link_prefixes(
    id INTEGER PRIMARY KEY,
    prefix BLOB NOT NULL UNIQUE);
CREATE TABLE keywords(
    id INTEGER PRIMARY KEY,
    keyword BLOB NOT NULL UNIQUE);
CREATE TABLE items(
    prefix INTEGER NOT NULL,
    tail INTEGER NOT NULL,
    title BLOB NOT NULL,
    runs BLOB NOT NULL,
    PRIMARY KEY(prefix, tail)) WITHOUT ROWID;
CREATE TABLE run_pages(
    key INTEGER PRIMARY KEY,
    rows BLOB NOT NULL);
)sql",
     copyRunRowsIntoPages, "DROP TABLE run_rows;", true},
    // 4: what became of each run's pages: asked, failed by cause, cut short by the run's end.
    // Runs recorded before read 0 throughout, as runs whose pages were not counted.
    {R"sql(
ALTER TABLE runs ADD COLUMN pages_asked INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN pages_no_connection INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN pages_timed_out INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN pages_http_status INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN pages_not_result INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN pages_other_error INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN pages_interrupted INTEGER NOT NULL DEFAULT 0;
)sql"},
    // 5: what the alert rules compare, kept in each item's row (its figures at the last run
    // that recorded it and at the one before, the lowest 单价 up to each, when each started;
    // see ItemFigures), filled from the runs' rows; the alerts given, which are also what the
    // cap on alerts remembers; and the items posted, when and how.
    {R"sql(
ALTER TABLE items ADD COLUMN last_run INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN last_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN last_rate BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN last_commission BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN last_price BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN lowest_price BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN previous_run INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN previous_ms INTEGER NOT NULL DEFAULT 0;
ALTER TABLE items ADD COLUMN previous_rate BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN previous_commission BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN previous_price BLOB NOT NULL DEFAULT x'';
ALTER TABLE items ADD COLUMN previous_lowest BLOB NOT NULL DEFAULT x'';
CREATE TABLE alerts(
    run INTEGER NOT NULL,
    seq INTEGER NOT NULL,
    link BLOB NOT NULL,
    title BLOB NOT NULL,
    rule BLOB NOT NULL,
    before BLOB NOT NULL,
    after BLOB NOT NULL,
    alerted_ms INTEGER NOT NULL,
    PRIMARY KEY(run, seq)) WITHOUT ROWID;
CREATE INDEX alerts_by_time ON alerts(alerted_ms);
CREATE TABLE posted(
    id INTEGER PRIMARY KEY,
    link BLOB NOT NULL,
    title BLOB NOT NULL,
    posted_ms INTEGER NOT NULL,
    how INTEGER NOT NULL);
CREATE INDEX posted_by_link ON posted(link, posted_ms);
CREATE INDEX posted_by_time ON posted(posted_ms);
)sql",
     fillItemFigures},
}};

bool applyMigration(Database& database, const Migration& migration) {
    return database.execute(migration.sql) && (migration.copy == nullptr || migration.copy(database)) &&
           database.execute(migration.closingSql);
}

// The tables by name, then their columns: what a file must have, exactly, to be taken for a
// history file of a given version. Tables decide whose a file is; an index, view or trigger
// that someone added to a history does not make it another program's. Structure rather than
// the CREATE texts, which SQLite may word differently from one release to the next. SQLite's
// own tables (sqlite_sequence) are left out.
constexpr std::string_view kTablesQuery = R"sql(
SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\_%' ESCAPE '\' ORDER BY name
)sql";
constexpr std::string_view kColumnsQuery = R"sql(
SELECT m.name, c.cid, c.name, c.type, c."notnull", quote(c.dflt_value), c.pk
  FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS c
 WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\_%' ESCAPE '\'
 ORDER BY 1, 2
)sql";

// Every row of a query, its cells joined by a separator no name holds.
std::optional<std::vector<std::string>> rowsOf(Database& database, std::string_view sql) {
    Statement select(database, sql);
    if (!select.valid())
        return std::nullopt;
    std::vector<std::string> rows;
    const int columns = select.columnCount();
    while (select.step()) {
        std::string row;
        for (int column = 0; column < columns; ++column)
            row += select.bytes(column) + '\x1f';
        rows.push_back(std::move(row));
    }
    if (select.failed())
        return std::nullopt;
    return rows;
}

// The tables of the file as it lies, or of a version made by the migrations in a database of
// its own in memory. Their names are compared first: a file of another program is told apart
// without reading its tables' columns (a virtual table of a module SQLite lacks cannot be).
std::optional<std::vector<std::string>> tablesOf(Database& database) {
    return rowsOf(database, kTablesQuery);
}

std::optional<std::vector<std::string>> columnsOf(Database& database) {
    return rowsOf(database, kColumnsQuery);
}

bool buildVersion(Database& memory, std::int64_t version) {
    if (version < 0 || version > static_cast<std::int64_t>(kMigrations.size())) {
        memory.setError("no schema version " + std::to_string(version) + " in this build");
        return false;
    }
    if (!memory.open(":memory:", true))
        return false;
    for (std::int64_t step = 0; step < version; ++step)
        if (!applyMigration(memory, kMigrations[static_cast<std::size_t>(step)]))
            return false;
    return true;
}

// True when the file's tables are, table for table and column for column, what the
// migrations make at `version` (0: no tables at all).
std::optional<bool> schemaIsVersion(Database& database, std::int64_t version) {
    Database expected;
    if (!buildVersion(expected, version)) {
        database.setError("cannot build schema version " + std::to_string(version) + ": " + expected.lastError());
        return std::nullopt;
    }
    const auto tables = tablesOf(database);
    const auto expectedTables = tablesOf(expected);
    if (!tables || !expectedTables)
        return std::nullopt;
    if (*tables != *expectedTables)
        return false;
    const auto columns = columnsOf(database);
    const auto expectedColumns = columnsOf(expected);
    if (!columns || !expectedColumns)
        return std::nullopt;
    return *columns == *expectedColumns;
}

SchemaFinding foreign(std::int64_t version, std::string reason) {
    SchemaFinding finding;
    finding.kind = SchemaFinding::Kind::Foreign;
    finding.version = version;
    finding.reason = std::move(reason);
    return finding;
}

// examineSchema() within a transaction the caller holds, so what it reads is one state of the
// file.
SchemaFinding examineInTransaction(Database& database) {
    std::int64_t applicationId = 0;
    std::int64_t version = 0;
    {
        Statement head(database, "SELECT application_id, user_version FROM pragma_application_id, pragma_user_version");
        if (!head.valid() || !head.step())
            return {};
        applicationId = head.integer(0);
        version = head.integer(1);
    }
    const bool marked = applicationId == kApplicationId;
    if (!marked && applicationId != 0)
        return foreign(version,
                       "holds a database of another program (application id " + std::to_string(applicationId) + ")");
    if (version > kSchemaVersion) {
        // Every build that knows a version above the first ones also marks its files.
        if (!marked)
            return foreign(version, "holds a database of another program (schema version " + std::to_string(version) +
                                        " without Kestrava's mark)");
        SchemaFinding finding;
        finding.kind = SchemaFinding::Kind::Newer;
        finding.version = version;
        finding.marked = true;
        finding.reason = "was written by a newer version of Kestrava (schema " + std::to_string(version) +
                         ", this one knows up to " + std::to_string(kSchemaVersion) + ")";
        return finding;
    }
    const std::string whose = marked ? "holds a damaged history" : "holds a database of another program";
    if (version < 0)
        return foreign(version, whose + " (schema version " + std::to_string(version) + ")");
    const std::optional<bool> matches = schemaIsVersion(database, version);
    if (!matches)
        return {};
    if (!*matches)
        return foreign(version, whose + " (its tables are not Kestrava's)");
    SchemaFinding finding;
    finding.version = version;
    finding.marked = marked;
    if (version > 0) {
        finding.kind = SchemaFinding::Kind::Ours;
    } else if (marked) {
        // Files are marked in the transaction that makes their first tables.
        finding = foreign(version, "holds a damaged history (marked as Kestrava's, without tables)");
    } else {
        finding.kind = SchemaFinding::Kind::Empty;
        finding.reason = "is an empty database, not a Kestrava history";
    }
    return finding;
}

bool rollBackWith(Database& database, std::string error) {
    database.execute("ROLLBACK");
    database.setError(std::move(error));
    return false;
}

} // namespace

SchemaFinding examineSchema(Database& database) {
    // A read transaction: the application id, the version and the tables are one state.
    if (!database.execute("BEGIN"))
        return {};
    SchemaFinding finding = examineInTransaction(database);
    database.execute("COMMIT");
    return finding;
}

bool migrate(Database& database, int target) {
    if (target < 0 || target > kSchemaVersion) {
        database.setError("no schema version " + std::to_string(target) + " in this build");
        return false;
    }
    // A file of ours already at the target needs nothing written: answered from a read
    // transaction, which another program's write transaction does not hold up (the window's
    // 历史 dialog opens the file this way).
    const SchemaFinding current = examineSchema(database);
    if (current.kind == SchemaFinding::Kind::Ours && current.marked && current.version == target)
        return true;
    for (;;) {
        // IMMEDIATE: the file is examined under the write lock, so a second program that
        // waited for it sees the step done, and nothing is written to a file that another
        // program changed since it was last looked at.
        if (!database.execute("BEGIN IMMEDIATE"))
            return false;
        const SchemaFinding finding = examineInTransaction(database);
        if (finding.kind == SchemaFinding::Kind::Unreadable)
            return rollBackWith(database, database.lastError());
        if (finding.kind != SchemaFinding::Kind::Ours && finding.kind != SchemaFinding::Kind::Empty)
            return rollBackWith(database, "the file " + finding.reason);
        const std::int64_t version = finding.version;
        const std::string mark =
            finding.marked ? std::string() : "PRAGMA application_id = " + std::to_string(kApplicationId);
        if (version >= target) {
            if (!database.execute(mark) || !database.execute("COMMIT"))
                return rollBackWith(database, database.lastError());
            return true;
        }
        // Ours and Empty are 0 .. kSchemaVersion - 1 here; checked again before the index, so no
        // finding can read past the migrations.
        if (version < 0 || version >= static_cast<std::int64_t>(kMigrations.size()))
            return rollBackWith(database, "no migration from schema version " + std::to_string(version));
        const Migration& step = kMigrations[static_cast<std::size_t>(version)];
        const bool applied = applyMigration(database, step) &&
                             database.execute("PRAGMA user_version = " + std::to_string(version + 1)) &&
                             database.execute(mark) && database.execute("COMMIT");
        if (!applied)
            return rollBackWith(database, database.lastError());
        // A transaction of its own, after the step is committed: when it cannot be done (another
        // program reading the file, a full disk), the file is only larger than it need be.
        if (step.freesPages && !database.execute("VACUUM"))
            database.setError({});
    }
}

} // namespace history
