#pragma once

#include <string>

namespace history {

/// Why a history file could not be opened.
enum class OpenStatus {
    Opened,
    Missing,      // no file there (only when not asked to create one)
    NotADatabase, // not an SQLite file, empty, damaged, or a database of some other program
    NewerSchema,  // written by a newer program: refused and left as it is
    Failed,       // anything else (no folder, no permission, locked for too long)
};

/// What opening a history file came to; `message` says it in words for the user.
struct OpenOutcome {
    OpenStatus status = OpenStatus::Failed;
    std::string message;
    bool opened() const { return status == OpenStatus::Opened; }
};

} // namespace history
