#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "results/RowStore.h"

namespace history {

/// Which rows of a window's list are new (their link no earlier run recorded, as the history's
/// answers tell) and how many of the shown rows are, for both windows' tint and the count in
/// the 历史 menu's caption.
///
/// The shown rows are the first rows of `rows`, as the window tells them (rowsShown,
/// rowsReplaced). The count follows appended rows and added links at a cost proportional to
/// them, not to the whole list: besides the new links it keeps how many shown rows have each
/// link, so a link that becomes new adds its rows at once. Both live in one flat table of link
/// hashes (linkHash), a byte of marks beside each. While no link is new the table stays empty.
/// Used on the window's thread only.
class NewRowMarks {
public:
    /// `rows` must outlive the marks.
    explicit NewRowMarks(const results::RowStore& rows) : m_rows(rows) {}
    NewRowMarks(const NewRowMarks&) = delete;
    NewRowMarks& operator=(const NewRowMarks&) = delete;

    /// No link is new any more; the table is let go of.
    void clearNewLinks();
    /// These links are new: the shown rows with them are counted, each once however often its
    /// link comes.
    void addNewLinks(const std::vector<std::string>& links);
    bool hasNewLinks() const { return m_newLinks > 0; }
    /// True when the row of `rows` (shown or not) has a new link; false out of range.
    bool isNewRow(int row) const;

    /// The first `count` rows are shown: rows appended since the last call are counted. A
    /// smaller count than before counts anew, as rowsReplaced.
    void rowsShown(int count);
    /// The shown rows changed otherwise (deleted, reordered, a cell changed); `count` are shown
    /// now, all counted anew.
    void rowsReplaced(int count);
    /// How many of the shown rows are new.
    int newRowCount() const { return m_newRows; }

    /// The bytes the marks hold, for the benchmarks.
    std::size_t bytesHeld() const;

private:
    std::size_t slotOf(std::uint64_t hash) const;
    std::size_t insert(std::uint64_t hash);
    void rebuild(std::size_t entries);
    void countRows(int first, int end);
    int rowsWith(std::size_t slot) const;

    const results::RowStore& m_rows;
    int m_shownRows = 0;
    // True when the table counts the shown rows' links: only once a link is new.
    bool m_rowsCounted = false;
    int m_newRows = 0;
    std::size_t m_newLinks = 0;
    // Open addressing with linear probing, a power of two slots, at most three quarters used.
    std::vector<std::uint64_t> m_hashes;
    // Per slot: 0 for an empty slot, else kNewLink for a new link plus the shown rows with the
    // link, up to kManyRows; from there on m_manyRows holds how many.
    std::vector<std::uint8_t> m_marks;
    std::unordered_map<std::uint64_t, int> m_manyRows;
    std::size_t m_used = 0;
    int m_shift = 64; // 64 - log2(slots)
};

} // namespace history
