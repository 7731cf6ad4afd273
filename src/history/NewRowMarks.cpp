#include "history/NewRowMarks.h"

#include <algorithm>

#include "history/LinkHash.h"

namespace history {

namespace {

constexpr std::uint8_t kNewLink = 0x80;
constexpr std::uint8_t kRowsMask = 0x7f;
// A link in this many shown rows or more has its count in m_manyRows (rare: duplicates).
constexpr std::uint8_t kManyRows = 0x7f;
constexpr std::size_t kFewestSlots = 64;

} // namespace

void NewRowMarks::clearNewLinks() {
    m_rowsCounted = false;
    m_newRows = 0;
    m_newLinks = 0;
    m_manyRows.clear();
    rebuild(0);
}

void NewRowMarks::addNewLinks(const std::vector<std::string>& links) {
    if (links.empty())
        return;
    if (!m_rowsCounted) {
        // Until now nothing was new and the rows went uncounted; count them once.
        m_rowsCounted = true;
        countRows(0, std::min(m_shownRows, m_rows.rowCount()));
    }
    for (const std::string& link : links) {
        const std::size_t slot = insert(linkHash(link));
        if ((m_marks[slot] & kNewLink) != 0)
            continue;
        m_marks[slot] |= kNewLink;
        ++m_newLinks;
        m_newRows += rowsWith(slot);
    }
}

bool NewRowMarks::isNewRow(int row) const {
    if (m_newLinks == 0 || row < 0 || row >= m_rows.rowCount())
        return false;
    const std::size_t slot = slotOf(linkHash(m_rows.cellView(row, results::kLinkColumn)));
    return (m_marks[slot] & kNewLink) != 0;
}

void NewRowMarks::rowsShown(int count) {
    if (count < m_shownRows) {
        rowsReplaced(count);
        return;
    }
    if (m_rowsCounted)
        countRows(m_shownRows, std::min(count, m_rows.rowCount()));
    m_shownRows = count;
}

void NewRowMarks::rowsReplaced(int count) {
    m_shownRows = count;
    m_newRows = 0;
    if (!m_rowsCounted)
        return;
    // Only the new links stay; the rows are counted again.
    m_manyRows.clear();
    for (std::uint8_t& mark : m_marks)
        mark &= kNewLink;
    rebuild(m_newLinks);
    countRows(0, std::min(count, m_rows.rowCount()));
}

std::size_t NewRowMarks::bytesHeld() const {
    // An unordered_map entry: a node of key, value and next pointer, and a bucket pointer.
    constexpr std::size_t kMapEntry = sizeof(std::uint64_t) + sizeof(int) + 2 * sizeof(void*);
    return m_hashes.capacity() * sizeof(std::uint64_t) + m_marks.capacity() + m_manyRows.size() * kMapEntry;
}

std::size_t NewRowMarks::slotOf(std::uint64_t hash) const {
    // Fibonacci hashing takes the slot from the high bits of a product that mixes all of them.
    const std::size_t mask = m_hashes.size() - 1;
    std::size_t slot = static_cast<std::size_t>((hash * 0x9e3779b97f4a7c15u) >> m_shift);
    while (m_marks[slot] != 0 && m_hashes[slot] != hash)
        slot = (slot + 1) & mask;
    return slot;
}

std::size_t NewRowMarks::insert(std::uint64_t hash) {
    if ((m_used + 1) * 4 > m_hashes.size() * 3)
        rebuild(m_used + 1);
    const std::size_t slot = slotOf(hash);
    if (m_marks[slot] == 0) {
        m_hashes[slot] = hash;
        ++m_used;
    }
    return slot;
}

// Lays the table out anew for `entries` entries, leaving out the slots whose marks are 0.
void NewRowMarks::rebuild(std::size_t entries) {
    std::vector<std::uint64_t> hashes;
    std::vector<std::uint8_t> marks;
    hashes.swap(m_hashes);
    marks.swap(m_marks);
    m_used = 0;
    m_shift = 64;
    if (entries == 0)
        return;
    std::size_t slots = kFewestSlots;
    while (entries * 4 > slots * 3)
        slots *= 2;
    for (std::size_t size = slots; size > 1; size /= 2)
        --m_shift;
    m_hashes.assign(slots, 0);
    m_marks.assign(slots, 0);
    for (std::size_t old = 0; old < marks.size(); ++old) {
        if (marks[old] == 0)
            continue;
        const std::size_t slot = slotOf(hashes[old]);
        m_hashes[slot] = hashes[old];
        m_marks[slot] = marks[old];
        ++m_used;
    }
}

void NewRowMarks::countRows(int first, int end) {
    for (int row = first; row < end; ++row) {
        const std::uint64_t hash = linkHash(m_rows.cellView(row, results::kLinkColumn));
        const std::size_t slot = insert(hash);
        std::uint8_t& mark = m_marks[slot];
        const std::uint8_t rows = mark & kRowsMask;
        if (rows < kManyRows - 1)
            ++mark;
        else if (rows == kManyRows - 1) {
            ++mark;
            m_manyRows[hash] = kManyRows;
        } else
            ++m_manyRows[hash];
        if ((mark & kNewLink) != 0)
            ++m_newRows;
    }
}

int NewRowMarks::rowsWith(std::size_t slot) const {
    const int rows = m_marks[slot] & kRowsMask;
    return rows < kManyRows ? rows : m_manyRows.at(m_hashes[slot]);
}

} // namespace history
