/*
 * Stores distinct byte strings in shared blocks and finds them through an open-addressing hash
 * table with linear probing. insert() makes room with grow(), looks up the title with slotOf(),
 * and only for a new one copies the bytes with store() and appends an entry. Slots refer to
 * entries by number and entries refer to bytes by block and offset, so the table can be rebuilt
 * without touching either.
 */
#include "collector/TitleSet.h"

#include <algorithm>
#include <cstring>
#include <functional>

namespace collector {

namespace {

constexpr std::size_t kBlockBytes = 256 * 1024;
// Must be a power of two: the table only doubles from here, and the probes use size - 1 as a bit
// mask in place of a modulo.
constexpr std::size_t kFirstSlots = 64;

} // namespace

std::uint32_t TitleSet::hashOf(std::string_view title) {
    const std::size_t hash = std::hash<std::string_view>{}(title);
    // Folds the upper half into the lower so that both affect the slot. Widening to 64 bits first
    // keeps the shift defined where size_t has 32 bits.
    return static_cast<std::uint32_t>(hash ^ (static_cast<std::uint64_t>(hash) >> 32));
}

std::string_view TitleSet::text(const Entry& entry) const {
    return std::string_view(m_blocks[entry.block].get() + entry.offset, entry.length);
}

std::size_t TitleSet::slotOf(std::string_view title, std::uint32_t hash) const {
    const std::size_t mask = m_slots.size() - 1;
    // Wraps round at the end of the table and stops only at a match or an empty slot, so the table
    // must be non-empty and never full.
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
        const std::uint32_t held = m_slots[slot];
        if (held == 0)
            return slot;
        const Entry& entry = m_entries[held - 1];
        // The stored hash is compared first, which spares most probes a look at the bytes; equal
        // hashes still need the full comparison.
        if (entry.hash == hash && text(entry) == title)
            return slot;
    }
}

bool TitleSet::contains(std::string_view title) const {
    // The check for an empty table comes first because slotOf() would compute its mask from a size
    // of 0.
    return !m_slots.empty() && m_slots[slotOf(title, hashOf(title))] != 0;
}

std::string_view TitleSet::store(std::string_view title, Entry& entry) {
    if (m_blocks.empty() || m_blockSize - m_blockUsed < title.size()) {
        // A title longer than a block gets a block of its own size.
        m_blockSize = std::max(kBlockBytes, title.size());
        m_blocks.push_back(std::make_unique<char[]>(m_blockSize));
        m_blockUsed = 0;
    }
    // Blocks are never resized, and a growing m_blocks moves only the pointers, so stored bytes
    // keep their address until clear().
    char* at = m_blocks.back().get() + m_blockUsed;
    if (!title.empty())
        std::memcpy(at, title.data(), title.size());
    entry.block = static_cast<std::uint32_t>(m_blocks.size() - 1);
    entry.offset = static_cast<std::uint32_t>(m_blockUsed);
    entry.length = static_cast<std::uint32_t>(title.size());
    m_blockUsed += title.size();
    return std::string_view(at, title.size());
}

void TitleSet::grow() {
    std::vector<std::uint32_t> old = std::move(m_slots);
    m_slots.assign(old.empty() ? kFirstSlots : old.size() * 2, 0);
    const std::size_t mask = m_slots.size() - 1;
    for (const std::uint32_t held : old) {
        if (held == 0)
            continue;
        // The entries are known to be distinct, so the stored hash is enough to place each number,
        // with no comparison of titles.
        std::size_t slot = m_entries[held - 1].hash & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = held;
    }
}

bool TitleSet::insert(std::string_view title) {
    // At most half the slots are taken, so a probe ends soon.
    if ((m_entries.size() + 1) * 2 > m_slots.size())
        grow();
    const std::uint32_t hash = hashOf(title);
    // Looked up after any growth, since a slot number holds only for the current table size. The
    // 33rd title is such a case: 33 * 2 exceeds 64, so the table has just doubled to 128.
    const std::size_t slot = slotOf(title, hash);
    if (m_slots[slot] != 0)
        return false;
    Entry entry{};
    entry.hash = hash;
    store(title, entry);
    m_entries.push_back(entry);
    // The size after the append is the index plus 1, so the first entry is stored as 1 and 0 stays
    // free to mean empty.
    m_slots[slot] = static_cast<std::uint32_t>(m_entries.size());
    return true;
}

void TitleSet::clear() {
    m_blocks.clear();
    // With no blocks left, both sizes return to 0; the next insert() starts again with a new block
    // and 64 slots.
    m_blockUsed = 0;
    m_blockSize = 0;
    m_entries.clear();
    m_slots.clear();
}

} // namespace collector
