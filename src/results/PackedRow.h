#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "results/ResultsList.h"

namespace results {

/// A row's ten texts in one block of memory: the end of each text, then their bytes. A list
/// of many rows keeps each in one allocation of little more than its bytes, where a Row costs
/// ten string objects and an allocation per long text. Copies share the block (the count is
/// atomic, the bytes never change), so a snapshot of a row costs a pointer.
class PackedRow {
public:
    PackedRow() = default;
    explicit PackedRow(const Row& row);
    PackedRow(const PackedRow& other) noexcept;
    PackedRow(PackedRow&& other) noexcept;
    PackedRow& operator=(PackedRow other) noexcept;
    ~PackedRow();

    /// False for a row that holds no block (default-constructed or moved from).
    explicit operator bool() const { return m_block != nullptr; }

    /// The text of `column`; empty for a column out of range or a row without a block.
    std::string_view cell(int column) const;

    /// The ten texts as a Row.
    Row unpacked() const;

    /// How many PackedRow objects share this block (0 without one).
    long useCount() const;

private:
    struct Block {
        std::atomic<std::uint32_t> references;
        std::uint32_t ends[kColumnCount]; // end of each text, counted from the first byte
    };
    const char* bytes() const { return reinterpret_cast<const char*>(m_block + 1); }
    void release() noexcept;

    Block* m_block = nullptr;
};

} // namespace results
