#include "history/NewRows.h"

#include "text/GbkText.h"

namespace history {

int keepNewRows(results::ResultsList& list, const std::vector<bool>& known) {
    std::vector<results::Row> kept;
    const int count = list.rowCount();
    for (int row = 0; row < count; ++row) {
        const results::SharedRow shared = list.sharedRow(row);
        if (shared && !(static_cast<std::size_t>(row) < known.size() && known[static_cast<std::size_t>(row)]))
            kept.push_back(*shared);
    }
    list.deleteAllRows();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        kept[i][results::kNumberColumn] = text::decimal(static_cast<long long>(i + 1));
        list.appendFilledRow(std::move(kept[i]));
    }
    return static_cast<int>(kept.size());
}

} // namespace history
