#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <unordered_map>
#include <vector>

#include "alerts/RunAlerts.h"
#include "history/Database.h"
#include "history/RunAlertRules.h"
#include "history/RunRecord.h"

namespace history {

/// Decides a run's alerts as its rows are written and stores them, within the writer's
/// transaction: what the history knew of each item comes from the writer's own look-up of
/// the item (RunPageWriter's PastHeard), and what alerted within the cap is read once at the
/// start; only `new` asks the file more, whether the item was posted lately.
class AlertRecorder {
public:
    /// For `run`, whose record the file holds. Check valid() before use.
    AlertRecorder(Database& database, std::int64_t run, const RunAlertRules& rules);

    /// False when the file could not be asked (see Database::lastError).
    bool valid() const { return m_valid; }

    /// Decides every rule for the item's first row of the run and stores what fired. False on
    /// failure (see Database::lastError).
    bool heard(const RecordedRow& row, const alerts::ItemPast& past);

private:
    bool postedLately(const std::string& link);
    bool readCapped();
    static std::string cappedKey(const std::string& link, const std::string& rule);

    Database& m_database;
    const RunAlertRules& m_rules;
    std::int64_t m_run = 0;
    std::int64_t m_startedMs = 0;
    std::int64_t m_nextSeq = 1;
    bool m_valid = false;
    bool m_failed = false;
    bool m_hasNew = false;
    std::vector<alerts::Rule> m_rulesButNew;
    /// When each rule-and-link pair last alerted, for those that did within the cap's days.
    std::unordered_map<std::string, std::time_t> m_capped;
    Statement m_posted;
    Statement m_insert;
    std::vector<alerts::ItemAlert> m_fired;
};

} // namespace history
