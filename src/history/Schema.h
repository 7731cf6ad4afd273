#pragma once

#include <cstdint>
#include <string>

#include "history/Database.h"

namespace history {

/// The schema version this program writes (PRAGMA user_version). A file with a higher one
/// was written by a newer program and is left alone.
inline constexpr int kSchemaVersion = 5;

/// The mark of every history file (PRAGMA application_id, "KSTV" in ASCII), set when a file is
/// made. Files of builds before the mark carry 0 and are known by their version and tables;
/// they get the mark with their first write by this build.
inline constexpr std::int32_t kApplicationId = 0x4B535456;

/// What the schema of a file says about whose it is, read before anything is written.
struct SchemaFinding {
    enum class Kind {
        Ours,       // a history file at a version this build knows, with that version's tables
        Empty,      // an SQLite file with no tables and no mark: made by nobody yet
        Newer,      // a history file of a newer build
        Foreign,    // a database of another program, or one no Kestrava wrote
        Unreadable, // the file could not be read (see Database::lastError)
    };
    Kind kind = Kind::Unreadable;
    std::int64_t version = 0;
    /// The file carries kApplicationId (and needs no mark).
    bool marked = false;
    /// Why a file that is not ours is refused, in words for the user (without the file's name).
    std::string reason;
};

/// Reads the file's application id, schema version and tables in one read transaction of its
/// own and says whether this build may use it. Writes nothing; the connection must not be in
/// a transaction.
SchemaFinding examineSchema(Database& database);

/// Brings the file's schema from its version up to `target` (at most kSchemaVersion), one
/// migration at a time, each in a transaction of its own together with the new version
/// number and the file's mark, so a failure leaves the file at the last version reached. Each
/// step first checks, under the write lock, that the file is ours (or empty) at a version
/// whose migration this build has; a file of an earlier build that is up to date gets its mark
/// alone. Two programs migrating at once do each step once. False on failure or refusal (see
/// Database::lastError).
bool migrate(Database& database, int target = kSchemaVersion);

} // namespace history
