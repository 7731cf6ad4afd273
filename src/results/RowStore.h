#pragma once

#include <vector>

#include "results/ResultsList.h"

namespace results {

/// The results list's rows in memory. Rows are shared with snapshots and copied on write,
/// so a snapshot of the whole list costs one pointer per row.
class RowStore : public ResultsList {
public:
    RowStore() = default;
    // A copy would share the revision stamp while its rows go their own way.
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;

    int appendRow() override;
    int rowCount() const override;
    void setCellText(int row, int column, const std::string& text) override;
    std::string cellText(int row, int column) const override;
    void deleteAllRows() override;
    /// Deletes all rows as deleteAllRows does, handing them to the caller to let go of.
    std::vector<std::shared_ptr<Row>> releaseAllRows();
    int appendFilledRow(Row row) override;
    SharedRow sharedRow(int row) const override;
    /// Moves the rows' pointers; no text is copied.
    void reorderRows(const std::vector<int>& order) override;
    std::uint64_t revision() const override;

    /// Direct read access for views: the cell's text, or an empty text out of range.
    const std::string& cellRef(int row, int column) const;

private:
    bool contains(int row, int column) const;
    std::vector<std::shared_ptr<Row>> m_rows;
    std::uint64_t m_revision = newRevision();
};

} // namespace results
