#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

namespace collector {

/// A set of titles (byte strings) that remembers each one in little more than its bytes: the
/// bytes go into large shared blocks, and the table holds 4-byte numbers, where a set of
/// std::string costs a node, a string object and often an allocation of its own per title.
/// A run meets every title once, so a long run's set is as long as its list.
class TitleSet {
public:
    /// Adds `title`; true when it was not in the set yet.
    bool insert(std::string_view title);
    bool contains(std::string_view title) const;
    std::size_t size() const { return m_entries.size(); }
    void clear();

private:
    struct Entry {
        std::uint32_t block;
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t hash;
    };
    static std::uint32_t hashOf(std::string_view title);
    std::string_view text(const Entry& entry) const;
    /// The slot that holds `title`, or the empty slot where it would go.
    std::size_t slotOf(std::string_view title, std::uint32_t hash) const;
    std::string_view store(std::string_view title, Entry& entry);
    void grow();

    std::vector<std::unique_ptr<char[]>> m_blocks;
    std::size_t m_blockUsed = 0;        // bytes used in the last block
    std::size_t m_blockSize = 0;        // size of the last block
    std::deque<Entry> m_entries;        // in the order of insertion; a deque never moves them
    std::vector<std::uint32_t> m_slots; // 0 empty, else entry number + 1
};

} // namespace collector
