#pragma once

#include <vector>

#include "results/ResultsList.h"

namespace history {

/// Keeps only the rows not marked in `known` (one flag per row, in the list's order), in
/// order, numbered 1, 2, ... again as the list filters number what they keep. Answers how many
/// rows are left.
int keepNewRows(results::ResultsList& list, const std::vector<bool>& known);

} // namespace history
