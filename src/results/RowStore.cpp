#include "results/RowStore.h"

namespace results {

namespace {
const std::string kEmptyText;
}

bool RowStore::contains(int row, int column) const {
    return row >= 0 && row < rowCount() && column >= 0 && column < kColumnCount;
}

int RowStore::appendRow() {
    return appendFilledRow(Row{});
}

int RowStore::appendFilledRow(Row row) {
    m_rows.push_back(std::make_shared<Row>(std::move(row)));
    return static_cast<int>(m_rows.size()) - 1;
}

int RowStore::rowCount() const {
    return static_cast<int>(m_rows.size());
}

void RowStore::setCellText(int row, int column, const std::string& text) {
    if (!contains(row, column))
        return;
    std::shared_ptr<Row>& stored = m_rows[static_cast<std::size_t>(row)];
    // A snapshot may hold this row: give the list its own copy before changing it.
    if (stored.use_count() > 1)
        stored = std::make_shared<Row>(*stored);
    (*stored)[static_cast<std::size_t>(column)] = text;
    m_revision = newRevision();
}

std::string RowStore::cellText(int row, int column) const {
    return cellRef(row, column);
}

const std::string& RowStore::cellRef(int row, int column) const {
    if (!contains(row, column))
        return kEmptyText;
    return (*m_rows[static_cast<std::size_t>(row)])[static_cast<std::size_t>(column)];
}

void RowStore::deleteAllRows() {
    releaseAllRows();
}

std::vector<std::shared_ptr<Row>> RowStore::releaseAllRows() {
    std::vector<std::shared_ptr<Row>> rows;
    rows.swap(m_rows);
    m_revision = newRevision();
    return rows;
}

void RowStore::reorderRows(const std::vector<int>& order) {
    if (!isRowPermutation(order, rowCount()))
        return;
    std::vector<std::shared_ptr<Row>> reordered;
    reordered.reserve(order.size());
    for (const int row : order)
        reordered.push_back(std::move(m_rows[static_cast<std::size_t>(row)]));
    m_rows.swap(reordered);
    m_revision = newRevision();
}

std::uint64_t RowStore::revision() const {
    return m_revision;
}

SharedRow RowStore::sharedRow(int row) const {
    if (row < 0 || row >= rowCount())
        return nullptr;
    return m_rows[static_cast<std::size_t>(row)];
}

} // namespace results
