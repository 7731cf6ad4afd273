#pragma once

#include "history/Database.h"

namespace history {

/// The schema version this program writes (PRAGMA user_version). A file with a higher one
/// was written by a newer program and is left alone.
inline constexpr int kSchemaVersion = 2;

/// Brings the file's schema from its version up to `target`, one migration at a time, each in
/// a transaction of its own together with the new version number, so a failure leaves the
/// file at the last version reached. Two programs migrating at once do each step once. False
/// on failure (see Database::lastError).
bool migrate(Database& database, int target = kSchemaVersion);

} // namespace history
