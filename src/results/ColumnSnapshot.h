#pragma once

#include <string_view>
#include <vector>

#include "results/PackedRow.h"
#include "results/ResultsList.h"

namespace results {

/// A copy of the texts of results-list columns 1 to 9, one entry per row in list order, as of
/// the last refresh. Rows are shared with the list, so a refresh costs one pointer per row,
/// and only per row added since the last refresh when the list's revision says the rows
/// before are unchanged. Not thread-safe: used only inside exclusive access to the list.
class ColumnSnapshot {
public:
    /// Empties the snapshot and refills it from every row of the list, from the top.
    void refresh(const ResultsList& list);

    /// Number of entries (rows at the last refresh).
    int size() const;

    /// Entry `index` (1-based) of the array for `column` (1 to 9); the empty text outside.
    /// Valid while the snapshot holds the row (until the next refresh that drops it).
    std::string_view entry(int column, int index) const;

    void clear();

private:
    std::vector<PackedRow> m_rows;
    std::uint64_t m_revision = 0; // the list's revision at the last refresh
};

} // namespace results
