/*
 * Builds a history file at schema 2 and puts one finished run with one row into it by plain SQL,
 * without going through the store.
 */
#include "support/OlderHistory.h"

#include "history/Database.h"
#include "history/Schema.h"

namespace testsupport {

bool writeOlderHistory(const std::filesystem::path& file) {
    history::Database older;
    // The chain stops at the first failure, so the inserts need the migrated tables. The cast
    // makes the link a blob like the cells beside it.
    return older.open(file, true) && history::migrate(older, 2) &&
           older.execute("PRAGMA journal_mode = WAL;"
                         "INSERT INTO runs(id, started_ms, ended_ms, outcome, pid, rate_low, rate_high, monthly_sales, "
                         "pages, days_left, price_low, price_high, shop, keywords, rows_kept, rows_new) VALUES "
                         "(1, 1000, 2000, 1, 0, x'', x'', x'', x'', x'', x'', x'', 0, x'61', 1, 1);"
                         "INSERT INTO run_rows VALUES (1, 1, x'61', 1, x'31', x'74', x'31', x'32', x'33', x'34', "
                         "x'35', x'36', x'37', CAST('http://old/1' AS BLOB), 1);");
}

} // namespace testsupport
