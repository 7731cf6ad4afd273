#pragma once

#include <filesystem>

#include "history/Database.h"
#include "history/OpenOutcome.h"

namespace history {

/// Looks at an existing file without writing a byte to it or creating one beside it, and says
/// whether it may be opened as a history: Opened for a history file of this build or an
/// earlier one; otherwise the refusal with its reason (an empty file, no SQLite database, a
/// database of another program, a newer history, a file that cannot be read). The look goes
/// through `probe`, opened read-only for it and closed again before the answer, so the
/// caller's connection and whatever it was told about waiting serve the look too.
/// A history of an earlier build whose layout this build changed answers OlderSchema when
/// `olderFiles` refuses them.
OpenOutcome checkHistoryFile(const std::filesystem::path& file, Database& probe, OlderFiles olderFiles);

} // namespace history
