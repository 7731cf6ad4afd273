#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "alerts/AlertRule.h"
#include "history/Database.h"
#include "history/ItemFigures.h"
#include "history/RunRecord.h"

// A run's rows as the file keeps them: each item once in `items`, keyed by its link, with its
// title and the runs that recorded it; a run's rows packed in order, about 900 bytes of them to a
// value of `run_pages`, each row naming its item and holding only what a run may change.
namespace history {

/// Whether the items table has the figures' columns (schema 5 on): a migration of an earlier
/// step writes rows without them.
enum class FigureColumns { Present, Absent };

/// Called by the writer for an item's first row of a run, with what the history knew of the
/// item before that run (the item's own row, read by the look-up the writer makes anyway).
/// Answers false to fail the write (its reason in Database::lastError).
using PastHeard = std::function<bool(const RecordedRow& row, const alerts::ItemPast& past)>;

/// Writes runs' rows within one transaction the caller holds: an object lives no longer than
/// the transaction, as it caches ids the transaction made.
class RunPageWriter {
public:
    explicit RunPageWriter(Database& database, FigureColumns figures = FigureColumns::Present);

    /// Adds `rows` to `run`, numbered from `firstSeq`. With `decideNew` each row's isNew is set
    /// (no earlier run recorded its link); without it the rows keep the isNew they carry (a
    /// migration copying what was decided before). Each item's figures are kept for the rules
    /// (see ItemFigures), and `pastHeard`, when given, hears each item's first row of the run.
    /// False on failure (see Database::lastError).
    bool write(std::int64_t run, std::vector<RecordedRow>& rows, std::int64_t firstSeq, bool decideNew,
               const PastHeard& pastHeard = {});

    /// Takes `runs` out of the file: their rows, and from every item they recorded the runs
    /// (the item itself when no other run recorded it). The runs table is the caller's.
    bool remove(const std::vector<std::int64_t>& runs);

private:
    std::optional<std::int64_t> idOf(std::unordered_map<std::string, std::int64_t>& known, Statement& find,
                                     Statement& insert, std::string_view text);
    struct ItemLookup {
        bool failed = false;
        bool found = false;
        std::string title;
        std::string runs; // packed, as packRuns() makes them
        ItemFigures figures;
    };
    ItemLookup findItem(std::int64_t prefix, std::int64_t tail);
    // What recordItem() learnt of the row's item.
    struct ItemRecording {
        std::int64_t prefix = 0;
        std::int64_t tail = -1;
        bool ownTitle = false;
        bool seenBefore = false; // an earlier run recorded it
        bool firstOfRun = false; // the run's first row of the item
        alerts::ItemPast past;   // with firstOfRun, what the history knew before the run
    };
    bool recordItem(std::int64_t run, const RecordedRow& row, ItemRecording& recording);
    std::optional<std::int64_t> startOf(std::int64_t run);

    Database& m_database;
    FigureColumns m_figures;
    Statement m_findPrefix;
    Statement m_insertPrefix;
    Statement m_findKeyword;
    Statement m_insertKeyword;
    Statement m_findItem;
    Statement m_insertItem;
    Statement m_updateItemRuns;
    Statement m_updateItemFigures;
    Statement m_deleteItem;
    Statement m_insertPage;
    Statement m_runStart;
    std::int64_t m_startRun = 0; // the run whose start m_startMs holds
    std::int64_t m_startMs = 0;
    std::unordered_map<std::string, std::int64_t> m_prefixIds;
    std::unordered_map<std::string, std::int64_t> m_keywordIds;
};

/// Reads runs' rows back, byte for byte as they were written. May be kept for the life of its
/// connection, across transactions.
class RunPageReader {
public:
    explicit RunPageReader(Database& database);

    /// Each row of `run` in order; `take` sees each (the row is reused). False on failure or
    /// when the file holds bytes that are no row.
    bool forEachRow(std::int64_t run, const std::function<void(const RecordedRow&)>& take);

    /// The runs that recorded `link`, ascending (empty when no run did); nullopt on failure.
    std::optional<std::vector<std::int64_t>> runsOf(std::string_view link);

    /// The title the history keeps for `link` (its first run's; empty when no run recorded
    /// it); nullopt on failure.
    std::optional<std::string> titleOf(std::string_view link);

private:
    std::optional<std::string> textOf(std::unordered_map<std::int64_t, std::string>& known, Statement& find,
                                      std::int64_t id);
    std::optional<std::int64_t> prefixIdOf(std::string_view prefix);

    Database& m_database;
    Statement m_pages;
    Statement m_prefixText;
    Statement m_prefixId;
    Statement m_keywordText;
    Statement m_item;
    // Texts by id, kept across calls: ids are never deleted nor given again.
    std::unordered_map<std::int64_t, std::string> m_prefixes;
    std::unordered_map<std::int64_t, std::string> m_keywords;
    std::string m_lastPrefix;
    std::int64_t m_lastPrefixId = 0;
};

/// Copies the rows of a version-2 file (run_rows) into the tables of version 3, keeping what
/// was decided new then. False on failure (see Database::lastError).
bool copyRunRowsIntoPages(Database& database);

/// Fills the items' figures (schema 5) from every run's rows, in the order of the runs, as the
/// writer keeps them. False on failure (see Database::lastError).
bool fillItemFigures(Database& database);

} // namespace history
