/*
 * Loads two sets of links from the history file once, in read(), and afterwards answers from
 * memory, so later changes in the history show only after another read(). marksOf() looks a link
 * up in both sets, and shownCell() uses that to put signs before the number cell without touching
 * the row store. A history that is absent or cannot be opened gives an object with no marks.
 */
#include "window-core/RowMarks.h"

#include <system_error>

#include "history/HistoryStore.h"
#include "results/ResultsList.h"
#include "text/Codepage.h"

namespace windowcore {

RowMarks RowMarks::read(const std::filesystem::path& programDirectory, int postedDays, std::int64_t nowMs,
                        std::optional<std::int64_t> run) {
    RowMarks marks;
    const std::filesystem::path file = history::historyFile(programDirectory);
    std::error_code error;
    // The error_code overload reports a path that cannot be examined as false instead of throwing.
    if (!std::filesystem::is_regular_file(file, error))
        return marks;
    history::HistoryStore store;
    // Read only: an older history is left for the recorder to bring up to date.
    if (!store.open(file, false, history::OlderFiles::Refuse).opened())
        return marks;
    // Each query stands alone: when one fails its set stays empty and the other can still be
    // filled.
    if (auto posted = store.postedWithin(postedDays, nowMs))
        marks.m_posted = std::move(*posted);
    if (!run) {
        const auto runs = store.runs();
        if (runs && !runs->empty())
            run = runs->back().number;
    }
    if (run)
        if (auto alerted = store.alertedLinks(*run))
            marks.m_alerted = std::move(*alerted);
    return marks;
}

unsigned RowMarks::marksOf(const std::string& link) const {
    unsigned marks = None;
    if (m_posted.count(link) != 0)
        marks |= Posted;
    if (m_alerted.count(link) != 0)
        marks |= Alerted;
    return marks;
}

std::string_view RowMarks::shownCell(const results::RowStore& rows, int row, int column, std::string& scratch) const {
    const std::string_view cell = rows.cellView(row, column);
    // Returning early for other columns and for empty sets spares building a link string for each
    // cell.
    if (column != results::kNumberColumn || empty())
        return cell;
    const unsigned marks = marksOf(std::string(rows.cellView(row, results::kLinkColumn)));
    if (marks == None)
        return cell;
    // A reused scratch may still hold another row's text. With both marks, number 12 becomes
    // "★√12", viewed in scratch and valid only until scratch changes.
    scratch.clear();
    if ((marks & Alerted) != 0)
        scratch += alertedSign();
    if ((marks & Posted) != 0)
        scratch += postedSign();
    scratch += cell;
    return scratch;
}

const std::string& RowMarks::alertedSign() {
    static const std::string sign = text::gbk("★");
    return sign;
}

const std::string& RowMarks::postedSign() {
    static const std::string sign = text::gbk("√");
    return sign;
}

} // namespace windowcore
