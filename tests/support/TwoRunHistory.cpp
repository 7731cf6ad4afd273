/*
 * Records two runs of one keyword into a new history file and hands back the very rows it stored,
 * so a test can compare them with what it reads. Rows of the two runs belong together by the id in
 * their link, not by their number.
 */
#include "support/TwoRunHistory.h"

#include <string>

#include "text/Codepage.h"

namespace testsupport {

namespace {

history::RecordedRow recorded(int number, const char* titleUtf8, const char* price, const char* id) {
    history::RecordedRow row;
    row.cells = {std::to_string(number),
                 text::gbk(titleUtf8),
                 "1",
                 "2",
                 "3",
                 "20",
                 price,
                 "4",
                 "50%",
                 std::string("http://item.example/?id=") + id};
    row.keyword = text::gbk("夹克");
    row.page = 1;
    return row;
}

} // namespace

std::optional<TwoRuns> writeTwoRunHistory(const std::filesystem::path& file) {
    history::HistoryStore store;
    if (!store.open(file, true).opened())
        return std::nullopt;
    history::RunCriteria criteria;
    criteria.keywords = text::gbk("夹克");
    TwoRuns runs;
    runs.first = {recorded(1, "夹克A", "99", "1"), recorded(2, "夹克B", "50", "2")};
    // A returns at 89 instead of 99, B is left out, and C and D come in under new ids.
    runs.second = {recorded(1, "夹克A", "89", "1"), recorded(2, "夹克C", "10", "3"), recorded(3, "夹克D", "11", "4")};
    const auto first = store.beginRun(criteria, 1000);
    // Each step needs the one before: rows go in under the number beginRun() gave, and the run is
    // ended last. A failure returns nothing but leaves what was already written.
    if (!first || !store.appendRows(*first, runs.first, 1) || !store.endRun(*first, history::RunEnd::Normal, 5000))
        return std::nullopt;
    const auto second = store.beginRun(criteria, 9000);
    if (!second || !store.appendRows(*second, runs.second, 1) || !store.endRun(*second, history::RunEnd::Stopped, 9500))
        return std::nullopt;
    return runs;
}

} // namespace testsupport
