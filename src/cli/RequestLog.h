#pragma once

#include <string>
#include <string_view>

#include "cli/ProgressDisplay.h"
#include "cli/TerminalText.h"
#include "collector/RunObserver.h"

namespace cli {

/// kestrava-collect --verbose: one line on standard error (through the progress display) for
/// every request of a run, retries included: the address, the proxy it went through, the
/// status, the time it took and why it failed. Never a cookie or a password: the search
/// address holds neither, and a proxy address is shown without its user part. Thread-safe.
class RequestLog : public collector::RunObserver {
public:
    /// `proxy` is the proxy the run's requests go through ("" for none).
    RequestLog(ProgressDisplay& progress, TerminalEncoding encoding, std::string proxy);

    void keywordStarted(std::size_t number, std::size_t count, const std::string& keyword) override;
    void pageFinished(int page, int lastPage, const collector::PageOutcome& outcome) override;
    void requestMade(int page, const collector::PageOutcome& outcome) override;

    /// The line for one request (GBK), for example
    /// "request: http://host/items/...&toPage=2 -> 404, 12 ms: 404 Not Found".
    static std::string lineOf(const collector::PageOutcome& outcome, std::string_view shownProxy);

private:
    ProgressDisplay& m_progress;
    TerminalEncoding m_encoding;
    std::string m_shownProxy;
};

/// `url` without the user part of its authority ("http://user:secret@proxy:3128" reads
/// "http://proxy:3128").
std::string withoutCredentials(std::string_view url);

} // namespace cli
