/*
 * Gives list implementations their shared parts: unique revision stamps, a check of row orders,
 * and default ways to pack and reorder rows built on the virtual row operations.
 */
#include "results/ResultsList.h"

#include <atomic>

#include "results/PackedRow.h"

namespace results {

std::uint64_t ResultsList::newRevision() {
    // Starts at 1: 0 is the stamp of lists that keep none.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

bool ResultsList::isRowPermutation(const std::vector<int>& order, int count) {
    if (order.size() != static_cast<std::size_t>(count))
        return false;
    // With the size equal to `count`, no repeat and no value out of range means every index
    // occurs: {0, 0, 2} fails at the second 0.
    std::vector<bool> seen(order.size(), false);
    for (const int row : order) {
        if (row < 0 || row >= count || seen[static_cast<std::size_t>(row)])
            return false;
        seen[static_cast<std::size_t>(row)] = true;
    }
    return true;
}

PackedRow ResultsList::packedRow(int row) const {
    const SharedRow shared = sharedRow(row);
    return shared ? PackedRow(*shared) : PackedRow();
}

void ResultsList::reorderRows(const std::vector<int>& order) {
    if (!isRowPermutation(order, rowCount()))
        return;
    // All rows are held here before the list is emptied, since their indices mean nothing
    // afterwards.
    std::vector<SharedRow> rows;
    rows.reserve(order.size());
    for (const int row : order)
        rows.push_back(sharedRow(row));
    deleteAllRows();
    for (const SharedRow& row : rows)
        appendFilledRow(row ? *row : Row{});
}

} // namespace results
