#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "history/Database.h"
#include "history/RunRecord.h"

// A run's rows as the file keeps them: each item once in `items`, keyed by its link, with its
// title and the runs that recorded it; a run's rows packed in order, about 900 bytes of them to a
// value of `run_pages`, each row naming its item and holding only what a run may change.
namespace history {

/// Writes runs' rows within one transaction the caller holds: an object lives no longer than
/// the transaction, as it caches ids the transaction made.
class RunPageWriter {
public:
    explicit RunPageWriter(Database& database);

    /// Adds `rows` to `run`, numbered from `firstSeq`. With `decideNew` each row's isNew is set
    /// (no earlier run recorded its link); without it the rows keep the isNew they carry (a
    /// migration copying what was decided before). False on failure (see Database::lastError).
    bool write(std::int64_t run, std::vector<RecordedRow>& rows, std::int64_t firstSeq, bool decideNew);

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
    };
    ItemLookup findItem(std::int64_t prefix, std::int64_t tail);
    bool recordItem(std::int64_t run, const std::string& link, const std::string& title, std::int64_t& prefix,
                    std::int64_t& tail, bool& ownTitle, bool& seenBefore);

    Database& m_database;
    Statement m_findPrefix;
    Statement m_insertPrefix;
    Statement m_findKeyword;
    Statement m_insertKeyword;
    Statement m_findItem;
    Statement m_insertItem;
    Statement m_updateItemRuns;
    Statement m_deleteItem;
    Statement m_insertPage;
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

} // namespace history
