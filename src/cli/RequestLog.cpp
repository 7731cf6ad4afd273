#include "cli/RequestLog.h"

#include <utility>

namespace cli {

RequestLog::RequestLog(ProgressDisplay& progress, TerminalEncoding encoding, std::string proxy)
    : m_progress(progress), m_encoding(encoding), m_shownProxy(withoutCredentials(proxy)) {}

void RequestLog::keywordStarted(std::size_t, std::size_t, const std::string&) {}

void RequestLog::pageFinished(int, int, const collector::PageOutcome& outcome) {
    // Only the page reading knows an answer was no result page; the request's line came before.
    if (outcome.failure == collector::PageFailure::NotAResultPage)
        m_progress.line(toTerminal("answer: not a result page: " + outcome.reason, m_encoding));
}

void RequestLog::requestMade(int, const collector::PageOutcome& outcome) {
    m_progress.line(toTerminal(lineOf(outcome, m_shownProxy), m_encoding));
}

std::string RequestLog::lineOf(const collector::PageOutcome& outcome, std::string_view shownProxy) {
    std::string line = "request: " + outcome.address;
    if (!shownProxy.empty())
        line += " via " + std::string(shownProxy);
    line += outcome.httpStatus > 0 ? " -> " + std::to_string(outcome.httpStatus) : std::string(" -> no answer");
    line += ", " + std::to_string(outcome.elapsedMs) + " ms";
    if (!outcome.reason.empty())
        line += ": " + outcome.reason;
    return line;
}

std::string withoutCredentials(std::string_view url) {
    const std::size_t scheme = url.find("://");
    const std::size_t authority = scheme == std::string_view::npos ? 0 : scheme + 3;
    const std::size_t end = url.find_first_of("/?#", authority);
    const std::size_t at = url.substr(authority, end == std::string_view::npos ? end : end - authority).rfind('@');
    if (at == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, authority)) + std::string(url.substr(authority + at + 1));
}

} // namespace cli
