#pragma once

#include <string>

#include "results/RowStore.h"

namespace testsupport {

/// A results list that keeps no revision stamp (the interface's default), so that every
/// snapshot refresh has to read it whole. Rows live in a RowStore.
class UnstampedList : public results::ResultsList {
public:
    int appendRow() override { return m_rows.appendRow(); }
    int rowCount() const override { return m_rows.rowCount(); }
    void setCellText(int row, int column, const std::string& text) override { m_rows.setCellText(row, column, text); }
    std::string cellText(int row, int column) const override { return m_rows.cellText(row, column); }
    void deleteAllRows() override { m_rows.deleteAllRows(); }
    int appendFilledRow(results::Row row) override { return m_rows.appendFilledRow(std::move(row)); }
    results::SharedRow sharedRow(int row) const override { return m_rows.sharedRow(row); }

private:
    results::RowStore m_rows;
};

} // namespace testsupport
