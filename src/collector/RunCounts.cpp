/*
 * Tallies how each page fetch of a run ended and turns the tallies into the texts that report
 * failures. RunCounter takes each outcome from pageFinished() and hands it to RunCounts::add()
 * under its mutex. A reader takes a copy through counts(), so the text functions work on a
 * snapshot without holding the lock. pageFailureLines() joins the other two texts and gives no
 * lines when nothing failed.
 */
#include "collector/RunCounts.h"

namespace collector {

namespace {

std::string decimal(long long value) {
    return std::to_string(value);
}

} // namespace

void RunCounts::add(const PageOutcome& outcome) {
    ++pagesAsked;
    switch (outcome.failure) {
    case PageFailure::None:
        break;
    case PageFailure::NoConnection:
        ++noConnection;
        break;
    case PageFailure::TimedOut:
        ++timedOut;
        break;
    case PageFailure::HttpStatus:
        ++httpStatus;
        // A status not seen before starts at 0 in the map, so two 503 answers and one 404 leave
        // 404 at 1 and 503 at 2.
        ++statuses[outcome.httpStatus];
        break;
    case PageFailure::NotAResultPage:
        ++notAResultPage;
        break;
    case PageFailure::OtherError:
        ++otherError;
        break;
    case PageFailure::Aborted:
        // Kept apart from the failures: failed() leaves this counter out, so stopping a run does
        // not add to the failed pages.
        ++interrupted;
        break;
    }
    retries += outcome.retries;
    // Counts pages, where retries counts tries: a page that came after 2 retries adds 2 there and
    // 1 here, while one that still failed adds only to retries.
    if (outcome.retries > 0 && outcome.failure == PageFailure::None)
        ++recoveredByRetry;
    items.kept += outcome.items.kept;
    items.duplicates += outcome.items.duplicates;
    items.filterKeyword += outcome.items.filterKeyword;
    items.daysLeft += outcome.items.daysLeft;
}

std::string failedPagesText(const RunCounts& c) {
    std::string out = decimal(c.failed()) + " (no connection " + decimal(c.noConnection) + ", time-out " +
                      decimal(c.timedOut) + ", HTTP status " + decimal(c.httpStatus);
    if (!c.statuses.empty()) {
        out += " [";
        bool first = true;
        // The map runs in ascending order of status, which gives for example " [404 x1, 503 x2]".
        for (const auto& [status, times] : c.statuses) {
            out += (first ? "" : ", ") + decimal(status) + " x" + decimal(times);
            first = false;
        }
        out += "]";
    }
    out += ", not a result page " + decimal(c.notAResultPage);
    if (c.otherError > 0)
        out += ", other " + decimal(c.otherError);
    return out + ")";
}

std::string notAResultPageWarning(const RunCounts& counts) {
    if (counts.notAResultPage <= 0)
        return {};
    return decimal(counts.notAResultPage) +
           " answer(s) were not result pages; the platform may be asking for a login or a captcha";
}

std::vector<std::string> pageFailureLines(const RunCounts& counts) {
    if (counts.failed() <= 0)
        return {};
    std::vector<std::string> lines{"pages failed: " + failedPagesText(counts)};
    if (std::string warning = notAResultPageWarning(counts); !warning.empty())
        lines.push_back("warning: " + warning);
    return lines;
}

void RunCounter::reset() {
    std::lock_guard lock(m_mutex);
    // Replaces the whole value, so retriesAllowed falls back to false along with the counters.
    m_counts = {};
}

RunCounts RunCounter::counts() const {
    std::lock_guard lock(m_mutex);
    return m_counts;
}

// The base class declares this pure virtual, so it needs a body even though the counts do not
// depend on keywords.
void RunCounter::keywordStarted(std::size_t, std::size_t, const std::string&) {}

void RunCounter::pageFinished(int, int, const PageOutcome& outcome) {
    std::lock_guard lock(m_mutex);
    m_counts.add(outcome);
}

} // namespace collector
