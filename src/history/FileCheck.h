#pragma once

#include <filesystem>

#include "history/OpenOutcome.h"

namespace history {

/// Looks at an existing file without writing a byte to it or creating one beside it, and says
/// whether it may be opened as a history: Opened for a history file of this build or an
/// earlier one; otherwise the refusal with its reason (an empty file, no SQLite database, a
/// database of another program, a newer history, a file that cannot be read).
OpenOutcome checkHistoryFile(const std::filesystem::path& file);

} // namespace history
