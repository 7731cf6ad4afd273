#pragma once

#include <filesystem>
#include <string>

namespace history {

/// Makes a new history file at `file`, whole: built under a fresh name beside it (in WAL mode,
/// with the current schema and the mark of history files), closed, then given its name only
/// if nothing has that name yet. So no program ever sees a history file half made, and two
/// programs making one at once end with one file, the first one's. True when there is a
/// history file there now (also one that another program made meanwhile); false with the
/// reason in `error` otherwise, leaving nothing behind.
bool createHistoryFile(const std::filesystem::path& file, std::string& error);

} // namespace history
