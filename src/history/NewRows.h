#pragma once

#include <string>
#include <unordered_set>

#include "results/ResultsList.h"

namespace history {

/// Keeps only the rows whose link is not in `recordedLinks`, in order, numbered 1, 2, ... again
/// as the list filters number what they keep. Answers how many rows are left.
int keepNewRows(results::ResultsList& list, const std::unordered_set<std::string>& recordedLinks);

} // namespace history
