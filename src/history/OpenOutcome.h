#pragma once

#include <string>

namespace history {

/// Why a history file could not be opened.
enum class OpenStatus {
    Opened,
    Missing,      // no file there (only when not asked to create one)
    NotADatabase, // not an SQLite file, empty, damaged, or a database of some other program
    NewerSchema,  // written by a newer program: refused and left as it is
    OlderSchema,  // of an earlier program, left for a caller that may take the time to bring it up to date
    Failed,       // anything else (no folder, no permission, locked for too long)
};

/// What opening a file of an earlier program's layout does: bring it up to date (which may take
/// a while for a large file, once), or leave it as it is and answer OlderSchema (for a caller
/// on a window's thread, which must not wait that long).
enum class OlderFiles { Upgrade, Refuse };

/// What opening a history file came to; `message` says it in words for the user of the command
/// line, `windowMessage` in Chinese for the windows (both UTF-8, as they name the file).
struct OpenOutcome {
    OpenStatus status = OpenStatus::Failed;
    std::string message;
    std::string windowMessage;
    bool opened() const { return status == OpenStatus::Opened; }
};

} // namespace history
