// The column snapshot after every refresh holds exactly the list's rows, whatever happened to
// the list in between: rows appended, cells changed, everything deleted and filled again, or
// a refresh from another list.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "results/ColumnSnapshot.h"
#include "results/RowStore.h"
#include "support/UnstampedList.h"

namespace {

using results::ColumnSnapshot;
using results::ResultsList;
using results::Row;
using results::RowStore;

// Builds the number and the column into the cells, so that a value from the wrong row or column
// shows: itemRow(7, "a") starts "7", "title a7", "17", "27", "3.7".
Row itemRow(int number, const std::string& tag) {
    const std::string n = std::to_string(number);
    return Row{n,        "title " + tag + n,
               "1" + n,  "2" + n,
               "3." + n, "4" + n,
               "5" + n,  "6." + n,
               "7" + n,  "http://item.example/" + tag + n};
}

// Numbers go on from the list's current length and start at 1 again after a deletion. Refilled
// rows then differ from the old ones by tag alone, in title and link.
void appendItems(ResultsList& list, int count, const std::string& tag) {
    for (int i = 0; i < count; ++i)
        list.appendFilledRow(itemRow(list.rowCount() + 1, tag));
}

void expectMirrors(const ColumnSnapshot& snapshot, const ResultsList& list, const std::string& when) {
    ASSERT_EQ(snapshot.size(), list.rowCount()) << when;
    // The snapshot counts rows from 1 and the list from 0, hence row + 1 below. Column 0 is not
    // compared.
    for (int row = 0; row < list.rowCount(); ++row)
        for (int column = 1; column < results::kColumnCount; ++column)
            ASSERT_EQ(snapshot.entry(column, row + 1), list.cellText(row, column))
                << when << ", row " << row << ", column " << column;
}

struct Change {
    const char* name;
    // Changes `list` after it has grown to 120 rows and been refreshed; `other` is a second
    // list the snapshot may be refreshed from.
    std::function<void(ResultsList& list)> apply;
};

const Change kChanges[] = {
    {"pages appended", [](ResultsList& list) { appendItems(list, 40, "p"); }},
    {"nothing", [](ResultsList&) {}},
    {"a cell of an early row changed", [](ResultsList& list) { list.setCellText(3, 7, "99.5"); }},
    {"a cell of the last row changed, then rows appended",
     [](ResultsList& list) {
         // The last row is already in the snapshot, so a refresh that read just the 5 new rows
         // would keep its old link.
         list.setCellText(list.rowCount() - 1, 9, "http://changed.example/");
         appendItems(list, 5, "q");
     }},
    {"a row appended empty and filled cell by cell",
     [](ResultsList& list) {
         const int row = list.appendRow();
         for (int column = 0; column < results::kColumnCount; ++column)
             list.setCellText(row, column, "cell " + std::to_string(column));
     }},
    {"all deleted", [](ResultsList& list) { list.deleteAllRows(); }},
    {"all deleted and as many other rows appended",
     [](ResultsList& list) {
         // Taken before the deletion, so that the list is back at 120 rows and its length gives no
         // hint of the change.
         const int count = list.rowCount();
         list.deleteAllRows();
         appendItems(list, count, "r");
     }},
    {"all deleted and more rows appended",
     [](ResultsList& list) {
         // 200 rows exceed the old 120, which would pass for plain growth if lengths alone were
         // compared.
         list.deleteAllRows();
         appendItems(list, 200, "s");
     }},
};

TEST(ColumnSnapshotTest, HoldsTheListAfterEveryRefresh) {
    for (const Change& change : kChanges) {
        RowStore list;
        ColumnSnapshot snapshot;
        // Refreshing after each page makes the second and third refresh start from a snapshot of
        // 40 and 80 rows.
        for (int page = 0; page < 3; ++page) {
            appendItems(list, 40, "a");
            snapshot.refresh(list);
            expectMirrors(snapshot, list, std::string(change.name) + ", before");
        }
        change.apply(list);
        snapshot.refresh(list);
        expectMirrors(snapshot, list, change.name);
        // And the list keeps growing afterwards.
        appendItems(list, 40, "b");
        snapshot.refresh(list);
        expectMirrors(snapshot, list, std::string(change.name) + ", grown again");
    }
}

TEST(ColumnSnapshotTest, RefreshFromAnotherListTakesThatList) {
    RowStore first;
    RowStore second;
    appendItems(first, 50, "first");
    appendItems(second, 80, "second");
    ColumnSnapshot snapshot;
    snapshot.refresh(first);
    // Going from 50 to 80 rows looks like growth, but the first 50 came from another list and must
    // be replaced. Going back must also drop 30 rows.
    snapshot.refresh(second);
    expectMirrors(snapshot, second, "the longer list");
    snapshot.refresh(first);
    expectMirrors(snapshot, first, "the shorter list");
}

TEST(ColumnSnapshotTest, ListWithoutStampIsReadWhole) {
    testsupport::UnstampedList list;
    ColumnSnapshot snapshot;
    appendItems(list, 40, "a");
    snapshot.refresh(list);
    // Edits a row already in the snapshot while the list also grows, so the first 40 rows must be
    // read again and not just the new ones.
    list.setCellText(0, 1, "changed title");
    appendItems(list, 40, "b");
    snapshot.refresh(list);
    expectMirrors(snapshot, list, "after an edit the list could not announce");
}

TEST(ColumnSnapshotTest, ClearedSnapshotIsEmptyAndRefillsWhole) {
    RowStore list;
    appendItems(list, 40, "a");
    ColumnSnapshot snapshot;
    snapshot.refresh(list);
    snapshot.clear();
    EXPECT_EQ(snapshot.size(), 0);
    EXPECT_EQ(snapshot.entry(1, 1), "");
    // Appending leaves the revision as it was at the last refresh, so a matching revision must not
    // make the cleared snapshot skip the first 40 rows.
    appendItems(list, 10, "b");
    snapshot.refresh(list);
    expectMirrors(snapshot, list, "refreshed after clear");
}

// An unchanged revision means that rows already read still hold and at most new ones were added.
// Two lists differ even while both are empty, so the number also tells lists apart.
TEST(ColumnSnapshotTest, RevisionStaysWhileTheListGrowsAndChangesOtherwise) {
    RowStore list;
    RowStore other;
    EXPECT_NE(list.revision(), 0u);
    EXPECT_NE(list.revision(), other.revision());
    const auto initial = list.revision();
    appendItems(list, 3, "a");
    list.appendRow();
    EXPECT_EQ(list.revision(), initial);
    list.setCellText(1, 2, "x");
    const auto edited = list.revision();
    EXPECT_NE(edited, initial);
    // The list has 4 rows here, so index 99 is ignored and must not cause a new revision.
    list.setCellText(99, 2, "outside the list changes nothing");
    EXPECT_EQ(list.revision(), edited);
    list.deleteAllRows();
    EXPECT_NE(list.revision(), edited);
    // Returning to the initial number would make the emptied list pass for the one read at the
    // start.
    EXPECT_NE(list.revision(), initial);
}

} // namespace
