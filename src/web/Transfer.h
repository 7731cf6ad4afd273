#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace web {

/// Lets the owner of a thread abort that thread's HTTP transfers: while a guard is alive,
/// every transfer started on its thread ends promptly (as a failed request) once `flag`
/// is true. Used to stop a collection run when the window closes.
class ScopedAbortFlag {
public:
    explicit ScopedAbortFlag(const std::atomic<bool>* flag);
    ~ScopedAbortFlag();
    ScopedAbortFlag(const ScopedAbortFlag&) = delete;
    ScopedAbortFlag& operator=(const ScopedAbortFlag&) = delete;

    /// True when the calling thread has an abort flag and it is set.
    static bool abortRequested();

private:
    const std::atomic<bool>* m_previous;
};

/// How a transfer ended, for callers that tell the causes of a failed request apart.
struct TransferOutcome {
    enum class Kind {
        Completed,    // an answer came; `status` holds its HTTP status
        NoConnection, // the host could not be resolved or reached, or the connection broke
        TimedOut,     // no progress within the time-out
        Aborted,      // the thread's abort flag ended it
        TooLarge,     // the answer passed the bounds of TransferLimits
        Failed,       // any other failure (a malformed address, no transfer handle)
    };
    Kind kind = Kind::Failed;
    /// HTTP status of the final response; 0 when no answer came.
    long status = 0;
    /// The final response's reason phrase ("Not Found"), as the server sent it; may be empty.
    std::string statusText;
    /// Why a transfer failed, in the HTTP library's words (libcurl's error text, WinHTTP's
    /// message for its error code) or the web layer's own for the bounds it keeps; GBK, as
    /// the library gave it: callers make it safe before they show it. Empty on success.
    std::string reason;
};

/// The outcome of the last transfer made on the calling thread; Failed before the first.
TransferOutcome lastTransferOutcome();

/// The wait of a request that chose fifteen seconds (every search request, the filter keyword
/// fetch): the longest to connect, and then between two steps of progress.
inline constexpr long kFifteenSecondWaitMs = 15000;

/// The bounds a transfer is held to, whatever the server does. A body, or the header lines of
/// the answers on the way, growing past `maxAnswerBytes` end the transfer as soon as the limit
/// is passed, so memory stays bounded. A transfer still unfinished `maxRequestMs` after it
/// began ends too, even while bytes keep trickling in; only a caller that asked for no
/// time-out at all is spared this one. Either way the request has failed: no body, no header
/// lines.
struct TransferLimits {
    /// A result page is about 30 KB, so 4 MiB is over a hundred pages' worth. The bound is
    /// also what keeps the page reading's memory in check: dense JSON (a long array of small
    /// numbers) grows about tenfold when read into a document, so 4 MiB of it costs some 45 MB
    /// at the peak, where 32 MiB would cost about 400 MB.
    static constexpr std::size_t kDefaultMaxAnswerBytes = 4u * 1024 * 1024;
    /// Four times the silence budget of a search request.
    static constexpr long kDefaultMaxRequestMs = 4 * kFifteenSecondWaitMs;

    std::size_t maxAnswerBytes = kDefaultMaxAnswerBytes;
    long maxRequestMs = kDefaultMaxRequestMs;
};

/// The limits in force for the process; transfers read them when they start.
TransferLimits transferLimits();

/// Replaces the limits for every later transfer of the process, on any thread. For tests,
/// which cannot wait a minute; the program keeps the defaults.
void setTransferLimits(const TransferLimits& limits);

/// Makes later transfers verify servers against the certificates in `pemFile` instead of the
/// system's store; an empty name returns to the system's store. Verification itself always
/// stays on. For tests that run their own https server.
void trustCertificatesOnlyFrom(const std::string& pemFile);

/// Initialises the HTTP library for the process. Call once in main before any thread starts;
/// later calls do nothing.
void initialiseHttp();

} // namespace web
