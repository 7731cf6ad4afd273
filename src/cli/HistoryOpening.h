#pragma once

#include <filesystem>

#include "history/HistoryStore.h"

namespace cli {

/// Opens the history as HistoryStore::open does, first saying on standard error that a history
/// of an earlier version is being brought up to date: that happens once and may take a minute
/// for a large file, during which nothing else shows.
history::OpenOutcome openHistory(history::HistoryStore& store, const std::filesystem::path& file, bool create);

} // namespace cli
