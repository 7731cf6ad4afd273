#include "history/Schema.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace history {
namespace {

// Migration i takes a file from version i to i + 1. Never change one that has shipped: add
// the next.
constexpr std::array<std::string_view, kSchemaVersion> kMigrations = {
    // 1: runs and their kept rows; every text as the bytes the program holds (BLOB).
    R"sql(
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
)sql",
    // 2: rows looked up by link; what is new is worked out once, when a row is recorded.
    R"sql(
CREATE INDEX run_rows_by_link ON run_rows(link, run);
ALTER TABLE run_rows ADD COLUMN is_new INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN rows_kept INTEGER NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN rows_new INTEGER NOT NULL DEFAULT 0;
UPDATE run_rows SET is_new = NOT EXISTS(
    SELECT 1 FROM run_rows AS earlier WHERE earlier.link = run_rows.link AND earlier.run < run_rows.run);
UPDATE runs SET rows_kept = (SELECT count(*) FROM run_rows WHERE run = runs.id),
                rows_new = (SELECT count(*) FROM run_rows WHERE run = runs.id AND is_new);
)sql",
};

} // namespace

bool migrate(Database& database, int target) {
    for (;;) {
        // IMMEDIATE: the version is read under the write lock, so a second program that
        // waited for it sees the step done.
        if (!database.execute("BEGIN IMMEDIATE"))
            return false;
        std::int64_t version = 0;
        if (!database.queryInteger("PRAGMA user_version", version)) {
            database.execute("ROLLBACK");
            return false;
        }
        if (version >= target) {
            database.execute("COMMIT");
            return true;
        }
        const bool applied = database.execute(kMigrations[static_cast<std::size_t>(version)]) &&
                             database.execute("PRAGMA user_version = " + std::to_string(version + 1)) &&
                             database.execute("COMMIT");
        if (!applied) {
            database.execute("ROLLBACK");
            return false;
        }
    }
}

} // namespace history
