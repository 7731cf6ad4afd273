// The marks of new rows kept as rows and links come, checked after every step against a plain
// recount of the shown rows over the same row store.
#include <cctype>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "history/NewRowMarks.h"
#include "results/RowStore.h"

namespace {

// A table of scripted cases drives one parameterised test, which replays each case's steps on a
// real row store and on the marks built over it. The test keeps its own set of new links and its
// own shown count beside them. In each step both sides get the same change, and the store is
// altered before the marks are told, since the marks' calls carry counts and links but no rows. A
// separate test looks at the memory held while the set of new links is empty, filled and emptied
// again.
enum class Op {
    Append, // rows with these links, not yet shown
    Show,   // every row shown (rowsShown)
    Add,    // these links are new
    Clear,  // no link is new
    DeleteAll,
    SetLink,  // row `row`'s link becomes links[0], then the shown rows are counted anew
    Reverse,  // the rows reordered, then counted anew
    ShowFirst // only the first `row` rows shown (fewer than before)
};

// The defaults let a step without data be written as just its Op. Row is read for SetLink and
// ShowFirst alone, and SetLink needs at least one link.
struct Step {
    Step(Op op, std::vector<std::string> links = {}, int row = 0) : op(op), links(std::move(links)), row(row) {}
    Op op;
    std::vector<std::string> links;
    int row;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    int newRows; // at the end
};

std::vector<std::string> repeated(const std::string& link, int times) {
    return std::vector<std::string>(static_cast<std::size_t>(times), link);
}

// The end is exclusive: numbered("x", 2000, 2600) gives x2000 to x2599, 600 links.
std::vector<std::string> numbered(const std::string& prefix, int first, int end) {
    std::vector<std::string> links;
    for (int i = first; i < end; ++i)
        links.push_back(prefix + std::to_string(i));
    return links;
}

// Expected counts follow from the steps. In the last case x0 to x499 mark 500 of the 3000 rows,
// x2000 to x2599 add 600, and the y links match no row, giving 1100. In the 425 case, 126 + 300
// rows share a link and one of them is then changed to another.
const std::vector<Case> kCases = {
    {"links added after their rows are shown", {{Op::Append, {"a", "b", "c"}}, {Op::Show}, {Op::Add, {"a", "c"}}}, 2},
    {"links added before their rows are appended", {{Op::Add, {"a"}}, {Op::Append, {"a", "b"}}, {Op::Show}}, 1},
    {"rows count only once shown",
     {{Op::Append, {"a"}}, {Op::Show}, {Op::Add, {"a"}}, {Op::Append, {"a", "b"}}, {Op::Add, {"b"}}},
     1},
    {"a link shared by two rows",
     {{Op::Append, {"a", "b", "a"}}, {Op::Show}, {Op::Add, {"a"}}, {Op::Append, {"a"}}, {Op::Show}},
     3},
    {"links added twice", {{Op::Append, {"a", "b"}}, {Op::Show}, {Op::Add, {"a"}}, {Op::Add, {"a", "a"}}}, 1},
    {"an answer without new links", {{Op::Append, {"a"}}, {Op::Show}, {Op::Add, {}}}, 0},
    {"new links stay across a reset",
     {{Op::Append, {"a", "b"}},
      {Op::Show},
      {Op::Add, {"a"}},
      {Op::DeleteAll},
      {Op::Append, {"a", "c", "a"}},
      {Op::Show}},
     2},
    {"a changed link cell",
     {{Op::Append, {"a", "b", "c"}},
      {Op::Show},
      {Op::Add, {"a"}},
      {Op::SetLink, {"a"}, 1},
      {Op::SetLink, {"z"}, 0},
      {Op::SetLink, {"c"}, 2}},
     1},
    {"clear, then links again",
     {{Op::Append, {"a", "b"}},
      {Op::Show},
      {Op::Add, {"a", "b"}},
      {Op::Clear},
      {Op::Append, {"b"}},
      {Op::Show},
      {Op::Add, {"b"}}},
     2},
    {"clear before any row", {{Op::Clear}, {Op::Append, {"a"}}, {Op::Show}}, 0},
    {"a reorder", {{Op::Append, {"a", "b", "c"}}, {Op::Show}, {Op::Add, {"c"}}, {Op::Reverse}}, 1},
    {"fewer rows shown", {{Op::Append, {"a", "b", "a"}}, {Op::Show}, {Op::Add, {"a"}}, {Op::ShowFirst, {}, 1}}, 1},
    {"an empty link", {{Op::Append, {"", "b", ""}}, {Op::Show}, {Op::Add, {""}}}, 2},
    // Past 126 rows a link's count moves out of the table's byte.
    {"a link in many rows",
     {{Op::Append, repeated("a", 126)},
      {Op::Show},
      {Op::Add, {"a"}},
      {Op::Append, repeated("a", 300)},
      {Op::Show},
      {Op::SetLink, {"b"}, 0},
      {Op::Clear},
      {Op::Add, {"a"}}},
     425},
    {"the table grows with links and rows",
     {{Op::Add, numbered("x", 0, 500)},
      {Op::Append, numbered("x", 0, 3000)},
      {Op::Show},
      {Op::Add, numbered("x", 2000, 2600)},
      {Op::Add, numbered("y", 0, 1000)}},
     1100},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class NewRowMarksTest : public testing::TestWithParam<Case> {};

// What the marks must say: shown rows among `rows` whose link is in `newLinks`.
int recount(const results::RowStore& rows, int shown, const std::set<std::string>& newLinks) {
    int count = 0;
    // Needs shown to be no more than the store's row count, which is why DeleteAll sets it back to
    // 0.
    for (int row = 0; row < shown; ++row)
        count += newLinks.contains(std::string(rows.cellView(row, results::kLinkColumn))) ? 1 : 0;
    return count;
}

TEST_P(NewRowMarksTest, CountsAsARecountWould) {
    results::RowStore rows;
    history::NewRowMarks marks(rows);
    std::set<std::string> newLinks;
    int shown = 0;
    int stepIndex = 0;
    for (const Step& step : GetParam().steps) {
        switch (step.op) {
        case Op::Append:
            for (const std::string& link : step.links) {
                results::Row row;
                row[results::kLinkColumn] = link;
                // Taken before the row is appended, so numbering starts at 1.
                row[0] = std::to_string(rows.rowCount() + 1);
                rows.appendFilledRow(row);
            }
            break;
        case Op::Show:
            shown = rows.rowCount();
            marks.rowsShown(shown);
            break;
        case Op::Add:
            // The set swallows repeats, so adding a, then a twice more, must leave the marks'
            // count where it was.
            newLinks.insert(step.links.begin(), step.links.end());
            marks.addNewLinks(step.links);
            break;
        case Op::Clear:
            newLinks.clear();
            marks.clearNewLinks();
            break;
        case Op::DeleteAll:
            rows.deleteAllRows();
            shown = 0;
            // The set of new links is left alone here, so a link marked before the reset marks its
            // rows again when they come back.
            marks.rowsReplaced(0);
            break;
        case Op::SetLink:
            rows.setCellText(step.row, results::kLinkColumn, step.links[0]);
            marks.rowsReplaced(shown);
            break;
        case Op::Reverse: {
            // Last row first: three rows give 2, 1, 0, so a new link in row 2 must afterwards be
            // reported at row 0 with the count unchanged.
            std::vector<int> order;
            for (int row = rows.rowCount() - 1; row >= 0; --row)
                order.push_back(row);
            rows.reorderRows(order);
            marks.rowsReplaced(shown);
            break;
        }
        case Op::ShowFirst:
            shown = step.row;
            marks.rowsShown(shown);
            break;
        }
        SCOPED_TRACE("after step " + std::to_string(stepIndex++));
        // ASSERT ends the case at the first step that disagrees, so later steps don't report the
        // same divergence again.
        ASSERT_EQ(marks.newRowCount(), recount(rows, shown, newLinks));
        ASSERT_EQ(marks.hasNewLinks(), !newLinks.empty());
        // Runs one past each end, where the answer must be false. It also covers rows appended but
        // not shown: isNewRow goes by the link alone, while newRowCount takes in shown rows only.
        for (int row = -1; row <= rows.rowCount(); ++row) {
            const bool expected = row >= 0 && row < rows.rowCount() &&
                                  newLinks.contains(std::string(rows.cellView(row, results::kLinkColumn)));
            ASSERT_EQ(marks.isNewRow(row), expected) << "row " << row;
        }
    }
    // A fixed number catches a mistake that the marks and the recount might share.
    EXPECT_EQ(marks.newRowCount(), GetParam().newRows);
}

// Test names may hold only letters, digits and underscores, so other characters become
// underscores. Two cases whose names differ only in such characters would clash.
INSTANTIATE_TEST_SUITE_P(Cases, NewRowMarksTest, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.name; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
});

// While no link is new the marks hold nothing, however many rows are shown.
TEST(NewRowMarks, HoldNothingUntilALinkIsNew) {
    results::RowStore rows;
    history::NewRowMarks marks(rows);
    for (int i = 0; i < 1000; ++i) {
        results::Row row;
        row[results::kLinkColumn] = "link" + std::to_string(i);
        rows.appendFilledRow(row);
    }
    marks.rowsShown(rows.rowCount());
    EXPECT_EQ(marks.bytesHeld(), 0u);
    // Links match whole: of the 1000 rows only link7 counts, not link70 or link700.
    marks.addNewLinks({"link7"});
    EXPECT_EQ(marks.newRowCount(), 1);
    EXPECT_GT(marks.bytesHeld(), 0u);
    // Clearing has to give the memory back, not merely bring the count to zero.
    marks.clearNewLinks();
    EXPECT_EQ(marks.bytesHeld(), 0u);
}

} // namespace
