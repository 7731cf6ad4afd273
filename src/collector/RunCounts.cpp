/*
 * Tallies page outcomes by cause of failure and turns the tally into English text for the terminal
 * and Chinese GBK lines for a window. Each finished page enters through RunCounts::add, and the
 * text functions derive their output from a const tally. RunCounter guards one tally with a mutex:
 * the worker thread adds to it through pageFinished(), while another thread takes a copy with
 * counts() and can build texts from that copy without the lock.
 */
#include "collector/RunCounts.h"

#include "text/Codepage.h"

namespace collector {

namespace {

std::string decimal(long long value) {
    return std::to_string(value);
}

// Keeps the first reason of a cause.
void keepFirst(std::string& kept, const std::string& reason) {
    // An empty reason is stored as "?" to mark the slot as taken. Otherwise a later page's reason
    // would be shown as the first one.
    if (kept.empty())
        kept = reason.empty() ? std::string("?") : reason;
}

// The causes of failure in the order the texts name them: the count, the first reason, and the
// cause's name in English (the terminal) and in Chinese (the window).
struct Cause {
    int count;
    // Refers into the RunCounts given to causesOf(), so a Cause must not outlive it.
    const std::string& reason;
    const char* english;
    const char* chinese;
};

// pageFailureLines() relies on this order: it puts the status list after index 2 and treats the
// last entry as optional. Moving an entry means changing those checks too.
std::vector<Cause> causesOf(const RunCounts& c) {
    return {{c.noConnection, c.reasons.noConnection, "no connection", "无法连接"},
            {c.timedOut, c.reasons.timedOut, "time-out", "超时"},
            {c.httpStatus, c.reasons.httpStatus, "HTTP status", "HTTP 状态"},
            {c.notAResultPage, c.reasons.notAResultPage, "not a result page", "不是结果页"},
            {c.otherError, c.reasons.otherError, "other", "其他"}};
}

std::string statusesText(const RunCounts& c) {
    if (c.statuses.empty())
        return {};
    std::string out = " [";
    bool first = true;
    // The map iterates by ascending status, so {503: 1, 404: 2} gives " [404 x2, 503 x1]".
    for (const auto& [status, times] : c.statuses) {
        out += (first ? "" : ", ") + decimal(status) + " x" + decimal(times);
        first = false;
    }
    return out + "]";
}

} // namespace

void RunCounts::add(const PageOutcome& outcome) {
    // Stopped pages are counted here too; everyRequestFailed() subtracts `interrupted` again.
    ++pagesAsked;
    switch (outcome.failure) {
    case PageFailure::None:
        break;
    case PageFailure::NoConnection:
        ++noConnection;
        keepFirst(reasons.noConnection, outcome.reason);
        break;
    case PageFailure::TimedOut:
        ++timedOut;
        keepFirst(reasons.timedOut, outcome.reason);
        break;
    case PageFailure::HttpStatus:
        ++httpStatus;
        // Keeps the times in `statuses` adding up to httpStatus.
        ++statuses[outcome.httpStatus];
        keepFirst(reasons.httpStatus, outcome.reason);
        break;
    case PageFailure::NotAResultPage:
        ++notAResultPage;
        keepFirst(reasons.notAResultPage, outcome.reason);
        break;
    case PageFailure::OtherError:
        ++otherError;
        keepFirst(reasons.otherError, outcome.reason);
        break;
    case PageFailure::Aborted:
        // failed() leaves this count out, so a page cut off by a stop is not reported as a failure
        // and keeps no reason.
        ++interrupted;
        break;
    }
    retries += outcome.retries;
    // Retries count even if the page failed in the end. Two retries and then success add 2 to
    // retries and 1 here; two retries and then a time-out add 2 and 0.
    if (outcome.retries > 0 && outcome.failure == PageFailure::None)
        ++recoveredByRetry;
    items.kept += outcome.items.kept;
    items.duplicates += outcome.items.duplicates;
    items.filterKeyword += outcome.items.filterKeyword;
    items.daysLeft += outcome.items.daysLeft;
}

std::string failedPagesText(const RunCounts& c) {
    std::string out = decimal(c.failed()) + " (no connection " + decimal(c.noConnection) + ", time-out " +
                      decimal(c.timedOut) + ", HTTP status " + decimal(c.httpStatus) + statusesText(c);
    out += ", not a result page " + decimal(c.notAResultPage);
    if (c.otherError > 0)
        out += ", other " + decimal(c.otherError);
    return out + ")";
}

std::vector<std::string> firstReasonLines(const RunCounts& counts) {
    std::vector<std::string> lines;
    for (const Cause& cause : causesOf(counts))
        if (cause.count > 0 && !cause.reason.empty())
            lines.push_back(std::string(cause.english) + ": " + cause.reason);
    return lines;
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
    std::string summary = text::gbk("失败的页面：") + decimal(counts.failed()) + text::gbk("（");
    const std::vector<Cause> causes = causesOf(counts);
    bool first = true;
    // Iterates by reference because the address comparisons below identify the entries; a copy
    // would match neither.
    for (const Cause& cause : causes) {
        // "other" is named only when such failures came, as on the terminal.
        if (cause.count == 0 && &cause == &causes.back())
            continue;
        summary += (first ? std::string() : text::gbk("，")) + text::gbk(cause.chinese) + " " + decimal(cause.count);
        if (&cause == &causes[2])
            summary += statusesText(counts);
        first = false;
    }
    std::vector<std::string> lines{summary + text::gbk("）")};
    // The reasons are already GBK, so only the literals go through text::gbk.
    for (const Cause& cause : causes)
        if (cause.count > 0 && !cause.reason.empty())
            lines.push_back(text::gbk(cause.chinese) + text::gbk("：") + cause.reason);
    if (counts.notAResultPage > 0)
        lines.push_back(text::gbk("警告：") + decimal(counts.notAResultPage) +
                        text::gbk(" 个回答不是结果页，平台可能要求登录或验证码。"));
    return lines;
}

void RunCounter::reset() {
    std::lock_guard lock(m_mutex);
    m_counts = {};
}

RunCounts RunCounter::counts() const {
    // The copy is made while the lock is held, so it cannot show a half-added page.
    std::lock_guard lock(m_mutex);
    return m_counts;
}

void RunCounter::keywordStarted(std::size_t, std::size_t, const std::string&) {}

void RunCounter::pageFinished(int, int, const PageOutcome& outcome) {
    std::lock_guard lock(m_mutex);
    m_counts.add(outcome);
}

} // namespace collector
