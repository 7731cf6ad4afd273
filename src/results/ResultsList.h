#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace results {

class PackedRow;

/// Number of columns of the results list: 序号, 商品标题, 月推广量, 月销量, 月支出佣金,
/// 剩余天数, 单价, 佣金, 佣金比率, 链接.
inline constexpr int kColumnCount = 10;

/// Column numbers the program itself works with.
enum Column : int {
    kNumberColumn = 0,
    kTitleColumn = 1,
    kExpenditureColumn = 4,
    kDaysLeftColumn = 5,
    kCommissionColumn = 7,
    kLinkColumn = 9,
};

/// One row of GBK cell texts.
using Row = std::array<std::string, kColumnCount>;

/// A row shared between the list and the column snapshot; never changed once shared.
using SharedRow = std::shared_ptr<const Row>;

/// The operations on the results list. Indices count from 0; an index out of range changes
/// nothing and reads as the empty text. Not thread-safe: callers see to exclusive use.
class ResultsList {
public:
    virtual ~ResultsList() = default;

    /// Adds an empty row at the end and answers its index (the former row count).
    virtual int appendRow() = 0;
    virtual int rowCount() const = 0;
    virtual void setCellText(int row, int column, const std::string& text) = 0;
    virtual std::string cellText(int row, int column) const = 0;
    virtual void deleteAllRows() = 0;

    /// Adds a whole row at the end and answers its index; the same as appendRow followed by
    /// setCellText for every column, in one step.
    virtual int appendFilledRow(Row row) = 0;

    /// The row's texts, shared rather than copied; null for a row out of range.
    virtual SharedRow sharedRow(int row) const = 0;

    /// The row's texts in one shared block (see PackedRow); an empty PackedRow for a row out
    /// of range. Lists that keep their rows packed hand out their own block; the default
    /// packs sharedRow().
    virtual PackedRow packedRow(int row) const;

    /// Puts the rows in a new order, each row whole: row i becomes the row that was at
    /// order[i]. Changes nothing unless `order` holds every row index exactly once. The
    /// default moves the rows through deleteAllRows and appendFilledRow.
    virtual void reorderRows(const std::vector<int>& order);

    /// A stamp that stays the same while the list only grows at its end, and changes to a
    /// value no list has had before whenever a row already in it is changed or deleted. So
    /// two equal non-zero stamps mean the same rows in front, byte for byte. 0 promises
    /// nothing: readers must treat every row as possibly changed.
    virtual std::uint64_t revision() const { return 0; }

protected:
    /// A stamp never handed out before, for revision().
    static std::uint64_t newRevision();

    /// True when `order` holds each of 0 to count - 1 exactly once.
    static bool isRowPermutation(const std::vector<int>& order, int count);
};

} // namespace results
