#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>
#include <string>

#include "alerts/RunAlerts.h"
#include "cli/ProgressDisplay.h"
#include "cli/TerminalText.h"
#include "collector/RunCounts.h"
#include "collector/RunObserver.h"
#include "listtools/TableExport.h"

namespace cli {

/// Counts of a whole run, by cause: the core's, shared with the window.
using RunCounts = collector::RunCounts;

/// What kestrava-collect tells of a run's alerts, gathered as they are read one at a time: the
/// count of each rule's, the first few, and with --alerts the CSV of them all.
struct RunAlertsReport {
    RunAlertsReport(const std::vector<alerts::Rule>& rules, std::optional<listtools::TableEncoding> csvEncoding);
    /// Takes one alert in.
    void add(const alerts::ItemAlert& alert);

    std::vector<alerts::Rule> rules;
    std::vector<std::size_t> perRule; // beside rules
    std::size_t total = 0;
    std::vector<alerts::ItemAlert> first;
    std::optional<listtools::TableEncoding> csvEncoding;
    std::string csv; // with csvEncoding
};

/// Hears a collection run for the terminal: counts pages and items by outcome and feeds the
/// progress display. Thread-safe (the run calls it from its worker).
class RunReport : public collector::RunObserver {
public:
    RunReport(ProgressDisplay& progress, TerminalEncoding encoding);

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override;
    void waiting(collector::WaitReason reason, int secondsLeft, bool begins) override;

    RunCounts counts() const;
    /// Whether the run's pace allows retries, for the summary.
    void setRetriesAllowed(bool allowed);

    /// The closing summary, several lines, each ending in a line feed, in `encoding`: the
    /// pages failed by cause followed by the first reason of each cause. `rowsAfterFilters` is
    /// shown when list filters ran (-1 when none did).
    static std::string summary(const RunCounts& counts, int rowsAfterFilters, bool interrupted,
                               TerminalEncoding encoding = TerminalEncoding::Utf8);

    /// The summary's alerts part, after summary() when rules were given: how many alerts each
    /// rule gave, then the first few alerts (rule, title, before and after), in `encoding`.
    static std::string alertsPart(const RunAlertsReport& alerts, TerminalEncoding encoding = TerminalEncoding::Utf8);

private:
    ProgressDisplay& m_progress;
    TerminalEncoding m_encoding;
    mutable std::mutex m_mutex;
    RunCounts m_counts;
    ProgressState m_state;
};

} // namespace cli
