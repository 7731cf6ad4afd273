/*
 * Opens the store with older files refused first, so that the notice can appear before the slow
 * upgrade. Only an older schema leads to the second open; every other outcome is returned
 * unchanged.
 */
#include "cli/HistoryOpening.h"

#include <iostream>

namespace cli {

history::OpenOutcome openHistory(history::HistoryStore& store, const std::filesystem::path& file, bool create) {
    history::OpenOutcome opened = store.open(file, create, history::OlderFiles::Refuse);
    if (opened.status != history::OpenStatus::OlderSchema)
        return opened;
    std::cerr << "kestrava-collect: bringing the history up to date for this version (once; a large history "
                 "takes a minute)\n";
    return store.open(file, create, history::OlderFiles::Upgrade);
}

} // namespace cli
