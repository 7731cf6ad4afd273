#include "results/ColumnSnapshot.h"

namespace results {

void ColumnSnapshot::refresh(const ResultsList& list) {
    const int count = list.rowCount();
    const std::uint64_t revision = list.revision();
    // A run refreshes after every page of a growing list: when nothing before the end has
    // changed since the last refresh, the entries held are still right and only the new rows
    // are taken, so a refresh costs the rows of one page rather than the whole list.
    const bool grownOnly = revision != 0 && revision == m_revision && count >= size();
    if (!grownOnly) {
        m_rows.clear();
        m_rows.reserve(static_cast<std::size_t>(count));
    }
    for (int row = size(); row < count; ++row)
        m_rows.push_back(list.packedRow(row));
    m_revision = revision;
}

int ColumnSnapshot::size() const {
    return static_cast<int>(m_rows.size());
}

std::string_view ColumnSnapshot::entry(int column, int index) const {
    if (column < 1 || column >= kColumnCount || index < 1 || index > size())
        return {};
    return m_rows[static_cast<std::size_t>(index - 1)].cell(column);
}

void ColumnSnapshot::clear() {
    m_rows.clear();
    m_revision = 0;
}

} // namespace results
