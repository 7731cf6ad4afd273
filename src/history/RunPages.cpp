/*
 * Keeps the rows of runs as packed values in run_pages, beside one row per item in `items` with
 * its title, its list of runs and, where the columns exist, its figures. Writing turns link
 * prefixes and keywords into ids, brings each row's item up to date and packs what is left;
 * reading joins the parts again through the same ids. Two bulk functions use the same packing to
 * copy a table of plain rows into pages and to work out the items' figures from the pages. No
 * transaction is begun here, so work that fails halfway is the caller's to roll back.
 */
#include "history/RunPages.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <utility>

#include "history/RowPacking.h"

namespace history {
namespace {

// A value of run_pages is closed once it holds this many bytes: four such values fill a 4 KB
// page of the file (SQLite's usual size). A value of more than about 4 KB would spill into
// pages of its own, and one of half a page would leave the rest of its page empty.
constexpr std::size_t kPageValueBytes = 900;

// A page's key: its run and the seq of its first row, so the pages of a run are one range in
// order.
constexpr int kRunShift = 32;
// Run 5 with first seq 1 gives 5 * 2^32 + 1 = 21474836481. pageKey(run + 1, 0) is the exclusive
// end of a run's range. A seq must stay below 2^32, or it would reach into the run's bits.
std::int64_t pageKey(std::int64_t run, std::int64_t firstSeq) {
    return (run << kRunShift) | firstSeq;
}

// The cells other than the title and the link, in the order a packed row holds them.
constexpr std::array<int, 8> kPackedCells = {0, 2, 3, 4, 5, 6, 7, 8};

// Bits of a packed row's flags.
constexpr std::uint64_t kNewFlag = 1;
// Set when the row's title is not the item's; the title then follows the flags.
constexpr std::uint64_t kOwnTitleFlag = 2;

// One row as a page holds it: its item by link, its keyword by id, and its own texts.
struct StoredRow {
    // The id in link_prefixes; together with `tail` it is the item's key in `items`.
    std::int64_t prefix = 0;
    // The link's trailing number as splitLink() gives it, -1 for none.
    std::int64_t tail = -1;
    // The id in `keywords`.
    std::int64_t keyword = 0;
    int page = 0;
    bool isNew = false;
    // Without a value the row's title is the one `items` holds.
    std::optional<std::string> ownTitle;
    // By place in kPackedCells, not by column number: index 1 is column 2.
    std::array<std::string, kPackedCells.size()> cells;
};

// The order of fields here is the stored form itself: takeStoredRow() must read in the same order,
// and nothing marks where one row ends and the next begins.
void putStoredRow(std::string& out, const StoredRow& row) {
    putVarint(out, static_cast<std::uint64_t>(row.prefix));
    // Moved up by one, so that -1 packs as 0 in a single byte; cast as it is, it would take ten.
    putVarint(out, static_cast<std::uint64_t>(row.tail + 1));
    putVarint(out, static_cast<std::uint64_t>(row.keyword));
    // Goes through 32 bits, as a negative page would otherwise widen to 64 bits and be refused by
    // takeStoredRow().
    putVarint(out, static_cast<std::uint32_t>(row.page));
    putVarint(out, (row.isNew ? kNewFlag : 0) | (row.ownTitle ? kOwnTitleFlag : 0));
    if (row.ownTitle)
        putText(out, *row.ownTitle);
    for (const std::string& cell : row.cells)
        putText(out, cell);
}

// Reads the row at `at` into `row`; false when the bytes are no row.
bool takeStoredRow(std::string_view in, std::size_t& at, StoredRow& row) {
    // `at` moves on with each number, so the five calls must keep the writer's order. One that
    // fails refuses the row below, whatever the others gave.
    const auto prefix = takeVarint(in, at);
    const auto tail = takeVarint(in, at);
    const auto keyword = takeVarint(in, at);
    const auto page = takeVarint(in, at);
    const auto flags = takeVarint(in, at);
    // The limits keep the casts below exact, so a damaged number is refused instead of turning
    // into another one.
    if (!prefix || !tail || !keyword || !page || !flags || *prefix > INT64_MAX || *tail > INT64_MAX ||
        *keyword > INT64_MAX || *page > UINT32_MAX)
        return false;
    row.prefix = static_cast<std::int64_t>(*prefix);
    // Undoes the writer's shift: a stored 0 is -1 again, a stored 124 is 123.
    row.tail = static_cast<std::int64_t>(*tail) - 1;
    row.keyword = static_cast<std::int64_t>(*keyword);
    // Undoes the writer's cast: 4294967295 is -1 again.
    row.page = static_cast<int>(static_cast<std::uint32_t>(*page));
    row.isNew = (*flags & kNewFlag) != 0;
    // Callers use one StoredRow for row after row, so the title of the row before must go first.
    row.ownTitle.reset();
    if (*flags & kOwnTitleFlag) {
        row.ownTitle = takeText(in, at);
        if (!row.ownTitle)
            return false;
    }
    for (std::string& cell : row.cells) {
        std::optional<std::string> text = takeText(in, at);
        if (!text)
            return false;
        cell = std::move(*text);
    }
    return true;
}

// An item's runs and figures after a run recorded it; without the figures' columns the runs
// alone (?4 .. ?15 unused).
constexpr const char* kUpdateFigures =
    "UPDATE items SET runs = ?3, last_run = ?4, last_ms = ?5, last_rate = ?6, last_commission = ?7, "
    "last_price = ?8, lowest_price = ?9, previous_run = ?10, previous_ms = ?11, previous_rate = ?12, "
    "previous_commission = ?13, previous_price = ?14, previous_lowest = ?15 WHERE prefix = ?1 AND tail = ?2";
constexpr const char* kUpdateRunsOnly = "UPDATE items SET runs = ?3 WHERE prefix = ?1 AND tail = ?2";

// Binds an item's figures as kUpdateFigures numbers them.
void bindFigures(Statement& update, const ItemFigures& figures) {
    // The numbers follow kUpdateFigures; 1 to 3 (the item's key and its runs) are left for the
    // caller to bind.
    update.bind(4, figures.lastRun);
    update.bind(5, figures.lastMs);
    update.bindBytes(6, figures.last.rate);
    update.bindBytes(7, figures.last.commission);
    update.bindBytes(8, figures.last.price);
    update.bindBytes(9, figures.lowestPrice);
    update.bind(10, figures.previousRun);
    update.bind(11, figures.previousMs);
    update.bindBytes(12, figures.previous.rate);
    update.bindBytes(13, figures.previous.commission);
    update.bindBytes(14, figures.previous.price);
    update.bindBytes(15, figures.previousLowestPrice);
}

// The figures a packed row holds (its cells in kPackedCells' order: 单价 5, 佣金 6, 佣金比率 7).
alerts::Figures packedFigures(const std::array<std::string, kPackedCells.size()>& cells) {
    // Places 5, 6 and 7 hold columns 6, 7 and 8. The figures are given in the order rate,
    // commission, price, as in rowFigures().
    return {cells[7], cells[6], cells[5]};
}

// The same three figures taken from a whole row, where cells go by column number.
alerts::Figures rowFigures(const results::Row& cells) {
    return {cells[8], cells[results::kCommissionColumn], cells[6]};
}

// Answers false so that callers can return it directly, with the reason left in the database's
// error.
bool corrupt(Database& database, std::int64_t run) {
    database.setError("the stored rows of run " + std::to_string(run) + " are damaged");
    return false;
}

} // namespace

// Prepares the statements once for all rows to come; the methods ask valid() before they use them.
// `figures` chooses the SQL, as a statement that names columns the table lacks could not be
// prepared.
RunPageWriter::RunPageWriter(Database& database, FigureColumns figures)
    : m_database(database), m_figures(figures),
      m_findPrefix(database, "SELECT id FROM link_prefixes WHERE prefix = ?1"),
      m_insertPrefix(database, "INSERT INTO link_prefixes(prefix) VALUES (?1)"),
      m_findKeyword(database, "SELECT id FROM keywords WHERE keyword = ?1"),
      m_insertKeyword(database, "INSERT INTO keywords(keyword) VALUES (?1)"),
      m_findItem(database, figures == FigureColumns::Present
                               ? "SELECT title, runs, last_run, last_ms, last_rate, last_commission, last_price, "
                                 "lowest_price FROM items WHERE prefix = ?1 AND tail = ?2"
                               : "SELECT title, runs FROM items WHERE prefix = ?1 AND tail = ?2"),
      m_insertItem(database, figures == FigureColumns::Present
                                 ? "INSERT INTO items(prefix, tail, title, runs, last_run, last_ms, last_rate, "
                                   "last_commission, last_price, lowest_price) "
                                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)"
                                 : "INSERT INTO items(prefix, tail, title, runs) VALUES (?1, ?2, ?3, ?4)"),
      m_updateItemRuns(database, "UPDATE items SET runs = ?3 WHERE prefix = ?1 AND tail = ?2"),
      m_updateItemFigures(database, figures == FigureColumns::Present ? kUpdateFigures : kUpdateRunsOnly),
      m_deleteItem(database, "DELETE FROM items WHERE prefix = ?1 AND tail = ?2"),
      m_insertPage(database, "INSERT INTO run_pages(key, rows) VALUES (?1, ?2)"),
      m_runStart(database, "SELECT started_ms FROM runs WHERE id = ?1") {}

// The id of `text`: from the cache, else from its table, else from a row added for it. Nullopt
// means that the database failed, not that the text is unknown.
std::optional<std::int64_t> RunPageWriter::idOf(std::unordered_map<std::string, std::int64_t>& known, Statement& find,
                                                Statement& insert, std::string_view text) {
    // The cache lives as long as this writer, within one transaction: an id it holds is never
    // one that a rollback took back.
    if (const auto cached = known.find(std::string(text)); cached != known.end())
        return cached->second;
    // Checked only after the cache missed, so a text already known needs neither statement.
    if (!find.valid() || !insert.valid())
        return std::nullopt;
    find.bindBytes(1, text);
    std::int64_t id = 0;
    if (find.step()) {
        id = find.integer(0);
        find.reset();
    } else {
        // step() answers false both at no row and at an error, so failed() has to tell the two
        // apart before a row is added.
        const bool failed = find.failed();
        find.reset();
        if (failed)
            return std::nullopt;
        insert.bindBytes(1, text);
        if (!insert.run())
            return std::nullopt;
        id = m_database.lastInsertId();
    }
    known.emplace(text, id);
    return id;
}

// Looks an item up by its key; the caller has checked that m_findItem is valid. With both `found`
// and `failed` false the item is simply not there yet.
RunPageWriter::ItemLookup RunPageWriter::findItem(std::int64_t prefix, std::int64_t tail) {
    ItemLookup item;
    m_findItem.bind(1, prefix);
    m_findItem.bind(2, tail);
    item.found = m_findItem.step();
    item.failed = m_findItem.failed();
    if (item.found) {
        item.title = m_findItem.bytes(0);
        item.runs = m_findItem.bytes(1);
        // The SELECT has these columns only when the writer was made with FigureColumns::Present.
        if (m_figures == FigureColumns::Present) {
            item.figures.lastRun = m_findItem.integer(2);
            item.figures.lastMs = m_findItem.integer(3);
            item.figures.last = {m_findItem.bytes(4), m_findItem.bytes(5), m_findItem.bytes(6)};
            item.figures.lowestPrice = m_findItem.bytes(7);
        }
    }
    // Reset here for every outcome, so the next lookup can bind the statement again.
    m_findItem.reset();
    return item;
}

// When the run began, in milliseconds. The last answer is kept, as write() needs the same run's
// start for row after row.
std::optional<std::int64_t> RunPageWriter::startOf(std::int64_t run) {
    if (run == m_startRun)
        return m_startMs;
    if (!m_runStart.valid())
        return std::nullopt;
    m_runStart.bind(1, run);
    // A run without a record (rows written before their run's, by a test or a copy) started at 0.
    const std::int64_t startedMs = m_runStart.step() ? m_runStart.integer(0) : 0;
    const bool failed = m_runStart.failed();
    m_runStart.reset();
    if (failed)
        return std::nullopt;
    // Kept only after a read that worked, so a failed one is tried again at the next call.
    m_startRun = run;
    m_startMs = startedMs;
    return startedMs;
}

// Brings the item of one row up to date for `run` and reports in `recording` how the two relate:
// the item's key, whether the row must carry its own title, whether an earlier run had the item,
// whether this is the item's first row in this run, and its figures from before. False when the
// database fails or the item's stored runs do not unpack.
bool RunPageWriter::recordItem(std::int64_t run, const RecordedRow& row, ItemRecording& recording) {
    const std::string& link = row.cells[results::kLinkColumn];
    const std::string& title = row.cells[results::kTitleColumn];
    const SplitLink split = splitLink(link);
    const std::optional<std::int64_t> prefixId = idOf(m_prefixIds, m_findPrefix, m_insertPrefix, split.prefix);
    if (!prefixId || !m_findItem.valid() || !m_insertItem.valid() || !m_updateItemFigures.valid())
        return false;
    recording.prefix = *prefixId;
    recording.tail = split.tail;
    ItemLookup item = findItem(recording.prefix, recording.tail);
    if (item.failed)
        return false;
    const bool keepFigures = m_figures == FigureColumns::Present;
    std::int64_t startedMs = 0;
    if (keepFigures) {
        const std::optional<std::int64_t> start = startOf(run);
        if (!start)
            return false;
        startedMs = *start;
    }
    // A first meeting: the item takes over this row's title, so the row needs none of its own, and
    // its list of runs starts with this run alone.
    if (!item.found) {
        recording.ownTitle = false;
        recording.seenBefore = false;
        recording.firstOfRun = true;
        recording.past = {};
        m_insertItem.bind(1, recording.prefix);
        m_insertItem.bind(2, recording.tail);
        m_insertItem.bindBytes(3, title);
        m_insertItem.bindBytes(4, packRuns({run}));
        if (keepFigures) {
            ItemFigures figures;
            // Starts from empty figures. The INSERT names no previous_ columns, as an item met
            // once has nothing earlier to put there.
            figures.advance(run, startedMs, rowFigures(row.cells));
            m_insertItem.bind(5, figures.lastRun);
            m_insertItem.bind(6, figures.lastMs);
            m_insertItem.bindBytes(7, figures.last.rate);
            m_insertItem.bindBytes(8, figures.last.commission);
            m_insertItem.bindBytes(9, figures.last.price);
            m_insertItem.bindBytes(10, figures.lowestPrice);
        }
        return m_insertItem.run();
    }
    // The item keeps the title it was first given, since no UPDATE here sets it. A row with
    // another title carries it itself, so that each row reads back with the title it came with.
    recording.ownTitle = item.title != title;
    std::optional<std::vector<std::int64_t>> runs = unpackRuns(item.runs);
    if (!runs)
        return corrupt(m_database, run);
    // The runs ascend, so the first one tells whether any is earlier: with {3, 7}, run 5 was seen
    // before and run 3 was not.
    recording.seenBefore = !runs->empty() && runs->front() < run;
    // Finds the run or the place it belongs: with {3, 7} and run 5 that is the place of 7, and the
    // insert below makes {3, 5, 7}. The list stays ascending even when runs are not recorded in
    // order.
    const auto place = std::lower_bound(runs->begin(), runs->end(), run);
    recording.firstOfRun = place == runs->end() || *place != run;
    // A further row of the item in the same run changes nothing: its runs have no repeats, and the
    // figures stay those of the run's first row. `recording.past` is not filled then.
    if (!recording.firstOfRun)
        return true;
    runs->insert(place, run);
    if (keepFigures) {
        // Taken before advance() moves the figures on to this run; afterwards the state before it
        // would be lost.
        recording.past = item.figures.pastBefore(run);
        item.figures.advance(run, startedMs, rowFigures(row.cells));
        bindFigures(m_updateItemFigures, item.figures);
    }
    // Both texts of this UPDATE number the key and the runs 1 to 3, so these binds serve with and
    // without figures.
    m_updateItemFigures.bind(1, recording.prefix);
    m_updateItemFigures.bind(2, recording.tail);
    m_updateItemFigures.bindBytes(3, packRuns(*runs));
    return m_updateItemFigures.run();
}

// Packs `rows` into pages, numbering them without gaps from `firstSeq` on. With `decideNew` each
// row's isNew is set here for the caller to see as well; without it the flag is stored as it came.
// When false comes back, the items and pages written before the failure are still in the database.
bool RunPageWriter::write(std::int64_t run, std::vector<RecordedRow>& rows, std::int64_t firstSeq, bool decideNew,
                          const PastHeard& pastHeard) {
    if (!m_insertPage.valid())
        return false;
    std::string packed;
    // `first` is the page's first row and `i` the next one to pack. The inner loop takes at least
    // one row, as `packed` has just been emptied, so the outer loop moves on even when a single
    // row exceeds the limit.
    for (std::size_t first = 0, i = 0; first < rows.size(); first = i) {
        packed.clear();
        // The size is tested before a row is added, so the last row may pass the limit: at 890
        // bytes one more row of 60 makes a page of 950.
        for (; i < rows.size() && packed.size() < kPageValueBytes; ++i) {
            RecordedRow& row = rows[i];
            StoredRow stored;
            ItemRecording recording;
            // Comes first, as the row's ids, its new flag and its own title all follow from what
            // the item held until now.
            if (!recordItem(run, row, recording))
                return false;
            stored.prefix = recording.prefix;
            stored.tail = recording.tail;
            // seenBefore looks at earlier runs only, so an item that comes twice in its first run
            // is new in both rows.
            if (decideNew)
                row.isNew = !recording.seenBefore;
            // Called at most once per item and run, after isNew is settled and before the row is
            // packed. A false from it ends the write.
            if (pastHeard && recording.firstOfRun && !pastHeard(row, recording.past))
                return false;
            const std::optional<std::int64_t> keyword = idOf(m_keywordIds, m_findKeyword, m_insertKeyword, row.keyword);
            if (!keyword)
                return false;
            stored.keyword = *keyword;
            stored.page = row.page;
            // Read from the row after pastHeard, and so holds the decided flag or the one the
            // caller gave.
            stored.isNew = row.isNew;
            if (recording.ownTitle)
                stored.ownTitle = row.cells[results::kTitleColumn];
            for (std::size_t cell = 0; cell < kPackedCells.size(); ++cell)
                stored.cells[cell] = row.cells[static_cast<std::size_t>(kPackedCells[cell])];
            putStoredRow(packed, stored);
        }
        // The key takes the seq of the page's first row: with firstSeq 1 and a page that begins at
        // index 14, that is 15.
        m_insertPage.bind(1, pageKey(run, firstSeq + static_cast<std::int64_t>(first)));
        m_insertPage.bindBytes(2, packed);
        if (!m_insertPage.run())
            return false;
    }
    return true;
}

// Takes `runs` out of their items and only then deletes their pages, since the pages tell which
// items to look at. An item that other runs recorded too keeps its title and figures as they are;
// only its list of runs is rewritten.
bool RunPageWriter::remove(const std::vector<std::int64_t>& runs) {
    if (runs.empty())
        return true;
    // Every item a removed run recorded, then each item once.
    std::set<std::pair<std::int64_t, std::int64_t>> items;
    {
        for (const std::int64_t run : runs) {
            Statement pages(m_database, "SELECT rows FROM run_pages WHERE key >= ?1 AND key < ?2");
            if (!pages.valid())
                return false;
            pages.bind(1, pageKey(run, 0));
            pages.bind(2, pageKey(run + 1, 0));
            while (pages.step()) {
                const std::string packed = pages.bytes(0);
                StoredRow row;
                for (std::size_t at = 0; at < packed.size();) {
                    // Rows have no length of their own, so after a damaged one the start of the
                    // next cannot be found, and the whole removal stops.
                    if (!takeStoredRow(packed, at, row))
                        return corrupt(m_database, run);
                    // The set holds an item once, however many rows and runs name it, so each is
                    // updated a single time below.
                    items.emplace(row.prefix, row.tail);
                }
            }
            if (pages.failed())
                return false;
        }
    }
    if (!m_findItem.valid() || !m_updateItemRuns.valid() || !m_deleteItem.valid())
        return false;
    for (const auto& [prefix, tail] : items) {
        const ItemLookup item = findItem(prefix, tail);
        if (item.failed)
            return false;
        // No item under this key, so there is no list of runs to shorten.
        if (!item.found)
            continue;
        std::optional<std::vector<std::int64_t>> left = unpackRuns(item.runs);
        if (!left)
            return corrupt(m_database, runs.front());
        // With {3, 5, 7} stored and runs 5 and 7 removed, {3} is left. When nothing is left, no
        // run needs the item and its row goes.
        std::erase_if(*left,
                      [&runs](std::int64_t run) { return std::find(runs.begin(), runs.end(), run) != runs.end(); });
        // Both statements number the key 1 and 2 and so bind alike; only the UPDATE has a third
        // value.
        Statement& change = left->empty() ? m_deleteItem : m_updateItemRuns;
        change.bind(1, prefix);
        change.bind(2, tail);
        if (!left->empty())
            change.bindBytes(3, packRuns(*left));
        if (!change.run())
            return false;
    }
    Statement pages(m_database, "DELETE FROM run_pages WHERE key >= ?1 AND key < ?2");
    if (!pages.valid())
        return false;
    for (const std::int64_t run : runs) {
        pages.bind(1, pageKey(run, 0));
        pages.bind(2, pageKey(run + 1, 0));
        if (!pages.run())
            return false;
    }
    return true;
}

// Prepares the statements that reading needs, and none that write. m_item serves forEachRow(),
// runsOf() and titleOf(), so each of them resets it before it is done.
RunPageReader::RunPageReader(Database& database)
    : m_database(database), m_pages(database, "SELECT rows FROM run_pages WHERE key >= ?1 AND key < ?2 ORDER BY key"),
      m_prefixText(database, "SELECT prefix FROM link_prefixes WHERE id = ?1"),
      m_prefixId(database, "SELECT id FROM link_prefixes WHERE prefix = ?1"),
      m_keywordText(database, "SELECT keyword FROM keywords WHERE id = ?1"),
      m_item(database, "SELECT title, runs FROM items WHERE prefix = ?1 AND tail = ?2") {}

// The text behind an id, remembered after the first lookup. An id without a row gives nullopt just
// as an error does, since a stored row that names it cannot be put together.
std::optional<std::string> RunPageReader::textOf(std::unordered_map<std::int64_t, std::string>& known, Statement& find,
                                                 std::int64_t id) {
    if (const auto cached = known.find(id); cached != known.end())
        return cached->second;
    if (!find.valid())
        return std::nullopt;
    find.bind(1, id);
    if (!find.step()) {
        find.reset();
        return std::nullopt;
    }
    std::string text = find.bytes(0);
    find.reset();
    return known.emplace(id, std::move(text)).first->second;
}

// Hands the run's rows to `take` in seq order. One RecordedRow is filled again for each, so `take`
// must copy what it wants to keep. A run without pages gives true and no rows; at damage the rows
// before it have already been handed over. `take` must not use this reader's runsOf() or
// forEachRow() in a way that rebinds m_pages meanwhile.
bool RunPageReader::forEachRow(std::int64_t run, const std::function<void(const RecordedRow&)>& take) {
    if (!m_pages.valid() || !m_item.valid())
        return false;
    m_pages.bind(1, pageKey(run, 0));
    m_pages.bind(2, pageKey(run + 1, 0));
    RecordedRow row;
    StoredRow stored;
    bool whole = true;
    while (whole && m_pages.step()) {
        const std::string packed = m_pages.bytes(0);
        for (std::size_t at = 0; whole && at < packed.size();) {
            // From here each lookup runs only if the one before it worked, and `whole` ends both
            // loops at the first that did not.
            whole = takeStoredRow(packed, at, stored);
            const std::optional<std::string> prefix =
                whole ? textOf(m_prefixes, m_prefixText, stored.prefix) : std::nullopt;
            const std::optional<std::string> keyword =
                prefix ? textOf(m_keywords, m_keywordText, stored.keyword) : std::nullopt;
            whole = keyword.has_value();
            if (!whole)
                break;
            // The link is not stored as text: prefix and number are joined again, -1 standing for
            // no number.
            row.cells[results::kLinkColumn] = joinLink(*prefix, stored.tail);
            row.keyword = *keyword;
            row.page = stored.page;
            row.isNew = stored.isNew;
            if (stored.ownTitle) {
                row.cells[results::kTitleColumn] = std::move(*stored.ownTitle);
            } else {
                // A row without its own title takes the item's; without the item the row cannot be
                // completed and is not handed over.
                m_item.bind(1, stored.prefix);
                m_item.bind(2, stored.tail);
                whole = m_item.step();
                if (whole)
                    row.cells[results::kTitleColumn] = m_item.bytes(0);
                m_item.reset();
            }
            // The cells are moved out, which does no harm, as takeStoredRow() fills each of them
            // again for the next row.
            for (std::size_t cell = 0; cell < kPackedCells.size(); ++cell)
                row.cells[static_cast<std::size_t>(kPackedCells[cell])] = std::move(stored.cells[cell]);
            if (whole)
                take(row);
        }
    }
    // A read error is answered first, so that the database's own reason is not replaced by the
    // text corrupt() sets.
    const bool failed = m_pages.failed();
    m_pages.reset();
    if (failed)
        return false;
    return whole || corrupt(m_database, run);
}

// The id of a link's prefix: 0 when the table does not have it, nullopt when the database failed.
// Callers must tell the two apart.
std::optional<std::int64_t> RunPageReader::prefixIdOf(std::string_view prefix) {
    // Links mostly share one prefix or a few (one a platform). A prefix once found keeps its
    // id: none is ever deleted. One not found is asked again, as a writer may add it.
    if (m_lastPrefixId > 0 && prefix == m_lastPrefix)
        return m_lastPrefixId;
    if (!m_prefixId.valid())
        return std::nullopt;
    m_prefixId.bindBytes(1, prefix);
    const std::int64_t id = m_prefixId.step() ? m_prefixId.integer(0) : 0;
    const bool failed = m_prefixId.failed();
    m_prefixId.reset();
    if (failed)
        return std::nullopt;
    if (id > 0) {
        m_lastPrefix.assign(prefix);
        m_lastPrefixId = id;
    }
    return id;
}

// The runs that recorded a link, ascending; empty for a link not recorded, nullopt when the read
// failed or the stored list does not unpack.
std::optional<std::vector<std::int64_t>> RunPageReader::runsOf(std::string_view link) {
    const SplitLink split = splitLink(link);
    const std::optional<std::int64_t> prefix = prefixIdOf(split.prefix);
    if (!prefix || !m_item.valid())
        return std::nullopt;
    // An item refers to its prefix by id, so without the prefix there can be no item to ask for.
    if (*prefix == 0)
        return std::vector<std::int64_t>{};
    m_item.bind(1, *prefix);
    m_item.bind(2, split.tail);
    // Starts as the answer for an item that is not there; the branches below replace it only when
    // a row comes or the read fails.
    std::optional<std::vector<std::int64_t>> runs = std::vector<std::int64_t>{};
    if (m_item.step())
        runs = unpackRuns(m_item.bytes(1));
    else if (m_item.failed())
        runs = std::nullopt;
    m_item.reset();
    return runs;
}

// The title `items` holds for a link, empty when the link is not recorded. A run whose row carried
// its own title may show another.
std::optional<std::string> RunPageReader::titleOf(std::string_view link) {
    const SplitLink split = splitLink(link);
    const std::optional<std::int64_t> prefix = prefixIdOf(split.prefix);
    if (!prefix || !m_item.valid())
        return std::nullopt;
    if (*prefix == 0)
        return std::string();
    m_item.bind(1, *prefix);
    m_item.bind(2, split.tail);
    std::optional<std::string> title = std::string();
    if (m_item.step())
        title = m_item.bytes(0);
    else if (m_item.failed())
        title = std::nullopt;
    m_item.reset();
    return title;
}

// Copies the rows of run_rows into run_pages, the runs by ascending id, so that an item takes its
// title from the earliest run that has it. run_rows itself is left as it is.
bool copyRunRowsIntoPages(Database& database) {
    // Rows handed to the writer at once: memory for a batch, not the size of the history.
    constexpr std::size_t kCopyBatchRows = 4096;
    Statement runs(database, "SELECT id FROM runs ORDER BY id");
    Statement rows(database, "SELECT seq, keyword, page, is_new, number, title, promotions, monthly_sales, "
                             "expenditure, days_left, price, commission, rate, link "
                             "FROM run_rows WHERE run = ?1 ORDER BY seq");
    if (!runs.valid() || !rows.valid())
        return false;
    // Writes no figures; fillItemFigures() can work them out afterwards from the pages written
    // here.
    RunPageWriter writer(database, FigureColumns::Absent);
    // The ids are read to the end first, so the list of runs is no longer being stepped through
    // while rows are written.
    std::vector<std::int64_t> ids;
    while (runs.step())
        ids.push_back(runs.integer(0));
    if (runs.failed())
        return false;
    // A run's rows go in as they were kept, in seq order; a gap in the numbers (none in a file
    // this program wrote) starts a new page, as a page's rows are numbered without gaps.
    for (const std::int64_t run : ids) {
        rows.bind(1, run);
        std::vector<RecordedRow> batch;
        std::int64_t firstSeq = 1;
        std::int64_t nextSeq = 1;
        while (rows.step()) {
            const std::int64_t seq = rows.integer(0);
            // With seqs 1, 2, 5 the row 5 meets a nextSeq of 3: rows 1 and 2 are written from
            // firstSeq 1, and a new batch starts at 5. A full batch is written the same way.
            if (!batch.empty() && (seq != nextSeq || batch.size() == kCopyBatchRows)) {
                // decideNew is false, so each row keeps the is_new it was recorded with.
                if (!writer.write(run, batch, firstSeq, false))
                    return false;
                batch.clear();
            }
            if (batch.empty())
                firstSeq = seq;
            nextSeq = seq + 1;
            RecordedRow row;
            row.keyword = rows.bytes(1);
            row.page = static_cast<int>(rows.integer(2));
            row.isNew = rows.integer(3) != 0;
            // The SELECT lists the cells in column order after four other values, so column 0 is
            // result 4 and the link, column 9, is result 13.
            for (int column = 0; column < results::kColumnCount; ++column)
                row.cells[static_cast<std::size_t>(column)] = rows.bytes(4 + column);
            batch.push_back(std::move(row));
        }
        // The last batch has no later row to push it out, so it is written here, unless the
        // reading failed.
        if (rows.failed() || (!batch.empty() && !writer.write(run, batch, firstSeq, false)))
            return false;
        rows.reset();
    }
    return true;
}

// Fills the items' figure columns by taking each item through its rows in run order with
// advance(), so that the last step leaves the latest figures. Only runs with a row in `runs` are
// read.
bool fillItemFigures(Database& database) {
    // Every item's figures in memory while the runs are read in order (a few dozen bytes an
    // item), then each item's row updated once.
    std::map<std::pair<std::int64_t, std::int64_t>, ItemFigures> items;
    {
        // Both statements live in this block only, so the reading is over before the updates below
        // begin.
        Statement runs(database, "SELECT id, started_ms FROM runs ORDER BY id");
        Statement pages(database, "SELECT rows FROM run_pages WHERE key >= ?1 AND key < ?2 ORDER BY key");
        if (!runs.valid() || !pages.valid())
            return false;
        std::vector<std::pair<std::int64_t, std::int64_t>> starts;
        while (runs.step())
            starts.emplace_back(runs.integer(0), runs.integer(1));
        if (runs.failed())
            return false;
        StoredRow row;
        for (const auto& [run, startedMs] : starts) {
            pages.bind(1, pageKey(run, 0));
            pages.bind(2, pageKey(run + 1, 0));
            while (pages.step()) {
                const std::string packed = pages.bytes(0);
                for (std::size_t at = 0; at < packed.size();) {
                    if (!takeStoredRow(packed, at, row))
                        return corrupt(database, run);
                    // An item met for the first time starts here with empty figures.
                    items[{row.prefix, row.tail}].advance(run, startedMs, packedFigures(row.cells));
                }
            }
            if (pages.failed())
                return false;
            pages.reset();
        }
    }
    // The figures alone: ?3 (the runs) stays as the items hold it.
    Statement update(database,
                     "UPDATE items SET last_run = ?4, last_ms = ?5, last_rate = ?6, last_commission = ?7, "
                     "last_price = ?8, lowest_price = ?9, previous_run = ?10, previous_ms = ?11, previous_rate = ?12, "
                     "previous_commission = ?13, previous_price = ?14, previous_lowest = ?15 "
                     "WHERE prefix = ?1 AND tail = ?2");
    if (!update.valid())
        return false;
    for (const auto& [key, figures] : items) {
        update.bind(1, key.first);
        update.bind(2, key.second);
        // Serves this UPDATE too, because its text keeps the numbers 4 to 15 of kUpdateFigures.
        bindFigures(update, figures);
        if (!update.run())
            return false;
    }
    return true;
}

} // namespace history
