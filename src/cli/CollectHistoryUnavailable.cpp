// kestrava-collect's run history in a build without it (no SQLite for its target): nothing is
// recorded, and --new-since is refused.
#include "cli/CollectHistory.h"

#include "cli/HistoryCommand.h"

namespace cli {

struct CollectHistory::Parts {};

CollectHistory::CollectHistory() = default;

CollectHistory::~CollectHistory() = default;

std::string CollectHistory::refusal(const CollectOptions& options) {
    // --no-history asks for what such a build does anyway; --new-since needs the history.
    return options.newSinceDays >= 0 ? withoutHistory("--new-since") : std::string();
}

std::optional<std::string> CollectHistory::open(const CollectOptions&, const settings::History&,
                                                const std::filesystem::path&) {
    return std::nullopt;
}

void CollectHistory::noteRunStart() {}

void CollectHistory::recordRun(results::HeadlessWindow&, collector::CollectionRun&) {}

void CollectHistory::endRun(bool) {}

bool CollectHistory::writeFailed() const {
    return false;
}

std::optional<int> CollectHistory::keepNewRows(results::HeadlessWindow&, results::ColumnSnapshot&, int) {
    return std::nullopt; // refused before the run
}

} // namespace cli
