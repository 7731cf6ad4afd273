#include "results/ColumnSnapshot.h"

namespace results {

namespace {
const std::string kEmptyText;
}

void ColumnSnapshot::refresh(const ResultsList& list) {
    m_rows.clear();
    const int count = list.rowCount();
    m_rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row)
        m_rows.push_back(list.sharedRow(row));
}

int ColumnSnapshot::size() const {
    return static_cast<int>(m_rows.size());
}

const std::string& ColumnSnapshot::entry(int column, int index) const {
    if (column < 1 || column >= kColumnCount || index < 1 || index > size())
        return kEmptyText;
    const SharedRow& row = m_rows[static_cast<std::size_t>(index - 1)];
    return row ? (*row)[static_cast<std::size_t>(column)] : kEmptyText;
}

void ColumnSnapshot::clear() {
    m_rows.clear();
}

} // namespace results
