#pragma once

#include <string_view>
#include <vector>

#include "results/PackedRow.h"
#include "results/ResultsList.h"

namespace results {

/// The results list's rows in memory, each packed in one block (PackedRow). Rows are shared
/// with snapshots, so a snapshot of the whole list costs one pointer per row; a changed cell
/// gives its row a new block.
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
    std::vector<PackedRow> releaseAllRows();
    int appendFilledRow(Row row) override;
    /// A Row made from the packed texts: the list keeps no Row objects.
    SharedRow sharedRow(int row) const override;
    PackedRow packedRow(int row) const override;
    /// Moves the rows' pointers; no text is copied.
    void reorderRows(const std::vector<int>& order) override;
    std::uint64_t revision() const override;

    /// Direct read access for views: the cell's text, or an empty text out of range. Valid
    /// until the row is changed or deleted.
    std::string_view cellView(int row, int column) const;

private:
    bool contains(int row, int column) const;
    std::vector<PackedRow> m_rows;
    std::uint64_t m_revision = newRevision();
};

} // namespace results
