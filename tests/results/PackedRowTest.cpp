// Rows kept packed: every text comes back byte for byte whatever it holds, copies share one
// block, and a row of the list costs about its bytes rather than ten string objects (counted
// by this test's own operator new).
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/ColumnSnapshot.h"
#include "results/PackedRow.h"
#include "results/RowStore.h"

namespace {

// The bytes of this program's allocations that are not freed yet. Each allocation carries its
// size in front of it, so an unsized delete can take it back off.
std::atomic<long long> gLiveBytes{0};
constexpr std::size_t kSizeRoom = alignof(std::max_align_t);

} // namespace

void* operator new(std::size_t size) {
    auto* memory = static_cast<unsigned char*>(std::malloc(size + kSizeRoom));
    if (memory == nullptr)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(memory) = size;
    gLiveBytes += static_cast<long long>(size);
    return memory + kSizeRoom;
}
void operator delete(void* memory) noexcept {
    if (memory == nullptr)
        return;
    auto* start = static_cast<unsigned char*>(memory) - kSizeRoom;
    gLiveBytes -= static_cast<long long>(*reinterpret_cast<std::size_t*>(start));
    std::free(start);
}
void operator delete(void* memory, std::size_t) noexcept {
    operator delete(memory);
}

namespace {

using results::PackedRow;
using results::Row;

struct RowCase {
    const char* name;
    Row row;
};

const RowCase kRows[] = {
    {"all empty", Row{}},
    {"an item", Row{"12", "\xc4\xd0\xd7\xb0 T\xd0\xf4", "1696", "2419", "628842.88", "15", "540.49", "370.78", "68.6",
                    "http://item.example/item.htm?id=546564790004"}},
    {"empty between full", Row{"", "a", "", "bb", "", "ccc", "", "dddd", "", ""}},
    {"NUL and high bytes", Row{std::string("\0x\0", 3), "\xff\xfe", "", "", "", "", "", "", "", std::string(1, '\0')}},
    {"a text past 64 KiB", Row{"1", std::string(70000, 'x'), "", "", "", "", "", "", "", "tail"}},
};

TEST(PackedRowTest, EveryCellComesBackByteForByte) {
    for (const RowCase& c : kRows) {
        const PackedRow packed(c.row);
        ASSERT_TRUE(packed) << c.name;
        for (int column = 0; column < results::kColumnCount; ++column)
            EXPECT_EQ(packed.cell(column), c.row[static_cast<std::size_t>(column)]) << c.name << ", column " << column;
        EXPECT_EQ(packed.unpacked(), c.row) << c.name;
        EXPECT_EQ(packed.cell(-1), "") << c.name;
        EXPECT_EQ(packed.cell(results::kColumnCount), "") << c.name;
    }
}

TEST(PackedRowTest, CopiesShareOneBlockUntilTheLastGoes) {
    PackedRow first(kRows[1].row);
    {
        const PackedRow second = first;
        PackedRow third;
        third = second;
        EXPECT_EQ(first.useCount(), 3);
        EXPECT_EQ(third.cell(results::kLinkColumn).data(), first.cell(results::kLinkColumn).data());
    }
    EXPECT_EQ(first.useCount(), 1);
    const PackedRow moved = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_EQ(first.cell(1), "");
    EXPECT_EQ(moved.useCount(), 1);
    EXPECT_EQ(moved.cell(3), "2419");
}

TEST(PackedRowTest, AChangedCellLeavesTheSnapshotsRowAsItWas) {
    results::RowStore store;
    store.appendFilledRow(kRows[1].row);
    results::ColumnSnapshot snapshot;
    snapshot.refresh(store);
    store.setCellText(0, results::kCommissionColumn, "1.5");
    EXPECT_EQ(store.cellText(0, results::kCommissionColumn), "1.5");
    EXPECT_EQ(store.cellText(0, results::kLinkColumn), kRows[1].row[results::kLinkColumn]);
    EXPECT_EQ(snapshot.entry(results::kCommissionColumn, 1), "370.78");
    EXPECT_EQ(store.packedRow(0).useCount(), 2) << "the list's new block, and this copy of it";
}

// A list of ten thousand typical rows, with the snapshot of a run beside it: the memory they
// hold stays within the rows' bytes plus 96 bytes a row (ten string objects alone are 320).
TEST(PackedRowTest, AListRowCostsLittleMoreThanItsBytes) {
    constexpr int kRowCount = 10000;
    long long textBytes = 0;
    std::vector<Row> rows;
    rows.reserve(kRowCount);
    for (int n = 0; n < kRowCount; ++n) {
        Row row = kRows[1].row;
        row[0] = std::to_string(n + 1);
        row[results::kLinkColumn] += std::to_string(n);
        for (const std::string& cell : row)
            textBytes += static_cast<long long>(cell.size());
        rows.push_back(std::move(row));
    }
    const long long before = gLiveBytes;
    results::RowStore store;
    results::ColumnSnapshot snapshot;
    for (Row& row : rows) {
        store.appendFilledRow(std::move(row));
        snapshot.refresh(store);
    }
    const long long used = gLiveBytes - before;
    ASSERT_EQ(snapshot.size(), kRowCount);
    EXPECT_LE(used, textBytes + 96LL * kRowCount) << "text bytes " << textBytes;
}

} // namespace
