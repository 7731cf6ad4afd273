/*
 * Sorts the results list and its snapshot by one column through listtools::sortRows, handing over
 * the title ranking for the title column and a default-constructed one for the others.
 */
#include "window-win32/ListSorting.h"

#include "listtools/RowSort.h"
#include "window-core/TitleOrder.h"

namespace win32window {

void sortByColumn(results::ResultsList& list, results::ColumnSnapshot& snapshot, int column, bool descending) {
    const listtools::TextRanking ranking =
        column == results::kTitleColumn ? listtools::TextRanking(windowcore::rankTitles) : listtools::TextRanking();
    listtools::sortRows(list, snapshot, column,
                        descending ? listtools::SortOrder::Descending : listtools::SortOrder::Ascending, ranking);
}

} // namespace win32window
