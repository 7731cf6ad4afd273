#include "cli/RunReport.h"

namespace cli {

RunReport::RunReport(ProgressDisplay& progress, TerminalEncoding encoding)
    : m_progress(progress), m_encoding(encoding) {}

void RunReport::keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) {
    ProgressState state;
    {
        std::lock_guard lock(m_mutex);
        m_state.position.keywordNumber = number;
        m_state.position.keywordCount = count;
        m_state.keyword = toTerminal(keyword, m_encoding);
        m_state.position.page = 0;
        m_state.position.lastPage = 0;
        m_state.waitSeconds = 0;
        state = m_state;
    }
    m_progress.update(state);
}

void RunReport::pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) {
    ProgressState state;
    {
        std::lock_guard lock(m_mutex);
        m_counts.add(outcome);
        m_state.position.page = page;
        m_state.position.lastPage = lastPage;
        m_state.rows = m_counts.items.kept;
        m_state.waitSeconds = 0;
        state = m_state;
    }
    m_progress.update(state);
}

void RunReport::waiting(collector::WaitReason reason, int secondsLeft, bool begins) {
    ProgressState state;
    {
        std::lock_guard lock(m_mutex);
        m_state.waitSeconds = secondsLeft;
        m_state.waitForRetry = reason == collector::WaitReason::Retry;
        state = m_state;
    }
    m_progress.waiting(state, begins);
}

void RunReport::setRetriesAllowed(bool allowed) {
    std::lock_guard lock(m_mutex);
    m_counts.retriesAllowed = allowed;
}

RunCounts RunReport::counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

std::string RunReport::summary(const RunCounts& c, int rowsAfterFilters, bool interrupted, TerminalEncoding encoding) {
    const auto n = [](long long value) { return std::to_string(value); };
    std::string out = "Summary\n";
    out += "  pages asked for:  " + n(c.pagesAsked);
    if (c.interrupted > 0)
        out += " (" + n(c.interrupted) + " interrupted)";
    out += "\n";
    out += "  pages failed:     " + collector::failedPagesText(c) + "\n";
    for (const std::string& reason : collector::firstReasonLines(c))
        out += "    " + toTerminal(reason, encoding) + "\n";
    if (c.retriesAllowed || c.retries > 0)
        out += "  retries made:     " + n(c.retries) + " (pages recovered by a retry " + n(c.recoveredByRetry) + ")\n";
    out += "  rows kept:        " + n(c.items.kept) + "\n";
    const int leftOut = c.items.duplicates + c.items.filterKeyword + c.items.daysLeft;
    out += "  left out:         " + n(leftOut) + " (duplicate " + n(c.items.duplicates) + ", filter keyword " +
           n(c.items.filterKeyword) + ", days left " + n(c.items.daysLeft) + ")\n";
    if (rowsAfterFilters >= 0)
        out += "  rows after the commission/expenditure filters: " + n(rowsAfterFilters) + "\n";
    if (const std::string warning = collector::notAResultPageWarning(c); !warning.empty())
        out += "warning: " + warning + "\n";
    if (interrupted)
        out += "interrupted: the run was stopped; the outputs hold the rows collected so far\n";
    return out;
}

namespace {

// The summary says a few; --alerts FILE holds them all.
constexpr std::size_t kAlertsShown = 10;

} // namespace

RunAlertsReport::RunAlertsReport(const std::vector<alerts::Rule>& given,
                                 std::optional<listtools::TableEncoding> encoding)
    : rules(given), perRule(given.size(), 0), csvEncoding(encoding) {
    if (csvEncoding)
        csv = alerts::alertsCsvHeader(*csvEncoding);
}

void RunAlertsReport::add(const alerts::ItemAlert& alert) {
    ++total;
    for (std::size_t i = 0; i < rules.size(); ++i)
        if (rules[i].text == alert.alert.rule) {
            ++perRule[i];
            break;
        }
    if (first.size() < kAlertsShown)
        first.push_back(alert);
    if (csvEncoding)
        alerts::appendAlertCsv(csv, alert, *csvEncoding);
}

std::string RunReport::alertsPart(const RunAlertsReport& alerts, TerminalEncoding encoding) {
    std::string out = "  alerts:           " + std::to_string(alerts.total) + " (";
    for (std::size_t i = 0; i < alerts.rules.size(); ++i)
        out += (i > 0 ? ", " : "") + alerts.rules[i].text + " " + std::to_string(alerts.perRule[i]);
    out += ")\n";
    for (const alerts::ItemAlert& alert : alerts.first) {
        out += "    " + alert.alert.rule + "  " + toTerminal(alert.title, encoding);
        if (!alert.alert.before.empty() || !alert.alert.after.empty())
            out += "  " + toTerminal(alert.alert.before, encoding) + " -> " + toTerminal(alert.alert.after, encoding);
        out += "\n";
    }
    if (alerts.total > alerts.first.size())
        out +=
            "    ... " + std::to_string(alerts.total - alerts.first.size()) + " more (--alerts FILE writes them all)\n";
    return out;
}

} // namespace cli
