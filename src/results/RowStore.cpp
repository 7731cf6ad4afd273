/*
 * Keeps the list as a vector of packed rows and a revision stamp. Reads go through the row's
 * block; a changed cell unpacks the row, edits it and packs a new block. Changing, deleting or
 * reordering rows takes a new stamp, while appending keeps the old one because the rows in front
 * stay as they were.
 */
#include "results/RowStore.h"

namespace results {

bool RowStore::contains(int row, int column) const {
    return row >= 0 && row < rowCount() && column >= 0 && column < kColumnCount;
}

int RowStore::appendRow() {
    return appendFilledRow(Row{});
}

int RowStore::appendFilledRow(Row row) {
    m_rows.emplace_back(row);
    return static_cast<int>(m_rows.size()) - 1;
}

int RowStore::rowCount() const {
    return static_cast<int>(m_rows.size());
}

void RowStore::setCellText(int row, int column, const std::string& text) {
    if (!contains(row, column))
        return;
    PackedRow& stored = m_rows[static_cast<std::size_t>(row)];
    // The block may be shared with a snapshot and never changes: the row gets a new one.
    Row texts = stored.unpacked();
    texts[static_cast<std::size_t>(column)] = text;
    // Drops only the list's share of the old block; a snapshot holding it still reads the old
    // text.
    stored = PackedRow(texts);
    m_revision = newRevision();
}

std::string RowStore::cellText(int row, int column) const {
    return std::string(cellView(row, column));
}

std::string_view RowStore::cellView(int row, int column) const {
    if (!contains(row, column))
        return {};
    return m_rows[static_cast<std::size_t>(row)].cell(column);
}

void RowStore::deleteAllRows() {
    // The returned rows are destroyed at once, which frees the blocks that no snapshot shares.
    releaseAllRows();
}

std::vector<PackedRow> RowStore::releaseAllRows() {
    std::vector<PackedRow> rows;
    rows.swap(m_rows);
    m_revision = newRevision();
    return rows;
}

void RowStore::reorderRows(const std::vector<int>& order) {
    // Each row is moved out below, so a repeated index would find a row already without its block.
    if (!isRowPermutation(order, rowCount()))
        return;
    std::vector<PackedRow> reordered;
    // Reserved before the first move, so no allocation can fail with half the rows moved out.
    reordered.reserve(order.size());
    // Order {2, 0, 1} turns rows A, B, C into C, A, B.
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
    return std::make_shared<const Row>(m_rows[static_cast<std::size_t>(row)].unpacked());
}

PackedRow RowStore::packedRow(int row) const {
    if (row < 0 || row >= rowCount())
        return {};
    return m_rows[static_cast<std::size_t>(row)];
}

} // namespace results
