#include "history/AlertRecorder.h"

#include <ctime>

namespace history {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;

} // namespace

AlertRecorder::AlertRecorder(Database& database, std::int64_t run, const RunAlertRules& rules)
    : m_database(database), m_rules(rules), m_run(run),
      m_posted(database, "SELECT 1 FROM posted WHERE link = ?1 AND posted_ms >= ?2 LIMIT 1"),
      m_insert(database, "INSERT INTO alerts(run, seq, link, title, rule, before, after, alerted_ms) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)") {
    Statement start(
        database,
        "SELECT started_ms, (SELECT coalesce(max(seq), 0) FROM alerts WHERE run = ?1) FROM runs WHERE id = ?1");
    if (!start.valid() || !m_posted.valid() || !m_insert.valid())
        return;
    start.bind(1, run);
    if (!start.step()) {
        if (!start.failed())
            database.setError("no run " + std::to_string(run) + " to give alerts for");
        return;
    }
    for (const alerts::Rule& rule : rules.rules) {
        if (rule.kind == alerts::RuleKind::New)
            m_hasNew = true;
        else
            m_rulesButNew.push_back(rule);
    }
    m_startedMs = start.integer(0);
    m_nextSeq = start.integer(1) + 1;
    m_valid = readCapped();
}

bool AlertRecorder::readCapped() {
    // The cap's memory is read once for each batch of rows: the alerts of the last capDays days
    // are few beside one look-up for every alert a run fires. Whole seconds, as the rules
    // compare times. The run's own alerts are left out: each item is decided once in a run (at
    // its first row), so they can hold nothing back, and reading them again at every batch
    // would grow with the run.
    Statement capped(m_database, "SELECT link, rule, max(alerted_ms) / 1000 FROM alerts WHERE alerted_ms >= ?1 "
                                 "AND run <> ?2 GROUP BY link, rule");
    if (!capped.valid())
        return false;
    // The first millisecond of the first whole second the cap still holds back.
    capped.bind(1, (m_startedMs / 1000 - std::int64_t{m_rules.capDays} * 86'400 + 1) * 1000);
    capped.bind(2, m_run);
    while (capped.step())
        m_capped.emplace(cappedKey(capped.bytes(0), capped.bytes(1)), static_cast<std::time_t>(capped.integer(2)));
    return !capped.failed();
}

std::string AlertRecorder::cappedKey(const std::string& link, const std::string& rule) {
    // A rule's text holds no NUL, so the pair reads back unambiguously.
    std::string key = rule;
    key += '\0';
    key += link;
    return key;
}

bool AlertRecorder::postedLately(const std::string& link) {
    m_posted.bindBytes(1, link);
    m_posted.bind(2, m_startedMs - std::int64_t{m_rules.postedDays} * kDayMs);
    const bool posted = m_posted.step();
    m_failed = m_posted.failed();
    m_posted.reset();
    return posted;
}

bool AlertRecorder::heard(const RecordedRow& row, const alerts::ItemPast& past) {
    if (!m_valid)
        return false;
    m_failed = false;
    const std::time_t runStart = static_cast<std::time_t>(m_startedMs / 1000);
    // An alert older than the cap cannot hold a rule back, so only the cap's days were read.
    const alerts::LastAlerted lastAlerted = [this](const std::string& link,
                                                   const std::string& rule) -> std::optional<std::time_t> {
        const auto found = m_capped.find(cappedKey(link, rule));
        if (found == m_capped.end())
            return std::nullopt;
        return found->second;
    };
    // What was posted lately is no news: `new` stays quiet for it. Asked only of an item
    // `new` would fire for.
    const bool quietNew =
        m_hasNew && !past.recorded && !m_rules.includePosted && postedLately(row.cells[results::kLinkColumn]);
    if (m_failed)
        return false;
    m_fired.clear();
    alerts::itemAlerts(row.cells, past, quietNew ? m_rulesButNew : m_rules.rules, lastAlerted, m_rules.capDays,
                       runStart, m_fired);
    for (const alerts::ItemAlert& fired : m_fired) {
        if (m_failed)
            return false;
        m_insert.bind(1, m_run);
        m_insert.bind(2, m_nextSeq);
        m_insert.bindBytes(3, fired.link);
        m_insert.bindBytes(4, fired.title);
        m_insert.bindBytes(5, fired.alert.rule);
        m_insert.bindBytes(6, fired.alert.before);
        m_insert.bindBytes(7, fired.alert.after);
        m_insert.bind(8, m_startedMs);
        if (!m_insert.run())
            return false;
        ++m_nextSeq;
    }
    return !m_failed;
}

} // namespace history
