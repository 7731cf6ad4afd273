/*
 * Packs a row's texts behind a small header in one allocation and shares that block through a
 * reference count. The constructor writes the texts and their end offsets once; copies raise the
 * count, moves hand the pointer over, and the last owner to let go frees the block. A cell is read
 * as the bytes between two neighbouring ends.
 */
#include "results/PackedRow.h"

#include <cstring>
#include <new>
#include <utility>

namespace results {

PackedRow::PackedRow(const Row& row) {
    std::size_t total = 0;
    for (const std::string& text : row)
        total += text.size();
    void* memory = ::operator new(sizeof(Block) + total);
    m_block = new (memory) Block{};
    m_block->references.store(1, std::memory_order_relaxed);
    char* out = reinterpret_cast<char*>(m_block + 1);
    std::uint32_t end = 0;
    for (std::size_t column = 0; column < row.size(); ++column) {
        std::memcpy(out + end, row[column].data(), row[column].size());
        end += static_cast<std::uint32_t>(row[column].size());
        // Texts "1", "ab" and "" give ends 1, 3 and 3: cell(1) starts at byte 1 with length 2,
        // cell(2) is empty.
        m_block->ends[column] = end;
    }
}

PackedRow::PackedRow(const PackedRow& other) noexcept : m_block(other.m_block) {
    if (m_block != nullptr)
        m_block->references.fetch_add(1, std::memory_order_relaxed);
}

PackedRow::PackedRow(PackedRow&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}

PackedRow& PackedRow::operator=(PackedRow other) noexcept {
    // The by-value parameter already holds its own share, so self-assignment works; the old block
    // is released when `other` is destroyed.
    std::swap(m_block, other.m_block);
    return *this;
}

PackedRow::~PackedRow() {
    release();
}

void PackedRow::release() noexcept {
    // fetch_sub answers the count before the subtraction, so 1 means this was the last owner.
    if (m_block != nullptr && m_block->references.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_block->~Block();
        ::operator delete(static_cast<void*>(m_block));
    }
    m_block = nullptr;
}

std::string_view PackedRow::cell(int column) const {
    if (m_block == nullptr || column < 0 || column >= kColumnCount)
        return {};
    const std::uint32_t begin = column == 0 ? 0 : m_block->ends[column - 1];
    return std::string_view(bytes() + begin, m_block->ends[column] - begin);
}

Row PackedRow::unpacked() const {
    Row row;
    for (int column = 0; column < kColumnCount; ++column)
        row[static_cast<std::size_t>(column)] = std::string(cell(column));
    return row;
}

long PackedRow::useCount() const {
    return m_block == nullptr ? 0 : static_cast<long>(m_block->references.load(std::memory_order_relaxed));
}

} // namespace results
