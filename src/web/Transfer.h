#pragma once

#include <atomic>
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
        Failed,       // any other failure (a malformed address, no transfer handle)
    };
    Kind kind = Kind::Failed;
    /// HTTP status of the final response; 0 when no answer came.
    long status = 0;
};

/// The outcome of the last transfer made on the calling thread; Failed before the first.
TransferOutcome lastTransferOutcome();

/// Makes later transfers verify servers against the certificates in `pemFile` instead of the
/// system's store; an empty name returns to the system's store. Verification itself always
/// stays on. For tests that run their own https server.
void trustCertificatesOnlyFrom(const std::string& pemFile);

/// Initialises the HTTP library for the process. Call once in main before any thread starts;
/// later calls do nothing.
void initialiseHttp();

} // namespace web
