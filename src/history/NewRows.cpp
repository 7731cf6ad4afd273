#include "history/NewRows.h"

#include "results/PackedRow.h"
#include "text/GbkText.h"

namespace history {

int keepNewRows(results::ResultsList& list, const std::vector<bool>& known) {
    // The kept rows' blocks are held, not copied, while the list is emptied; each goes as its
    // renumbered copy comes, so a list of new rows never lies in memory twice.
    std::vector<results::PackedRow> kept;
    const int count = list.rowCount();
    for (int row = 0; row < count; ++row) {
        if (static_cast<std::size_t>(row) < known.size() && known[static_cast<std::size_t>(row)])
            continue;
        if (results::PackedRow packed = list.packedRow(row))
            kept.push_back(std::move(packed));
    }
    list.deleteAllRows();
    for (std::size_t i = 0; i < kept.size(); ++i) {
        results::Row row = kept[i].unpacked();
        kept[i] = results::PackedRow();
        row[results::kNumberColumn] = text::decimal(static_cast<long long>(i + 1));
        list.appendFilledRow(std::move(row));
    }
    return static_cast<int>(kept.size());
}

} // namespace history
