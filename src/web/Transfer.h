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

/// Makes later transfers verify servers against the certificates in `pemFile` instead of the
/// system's store; an empty name returns to the system's store. Verification itself always
/// stays on. For tests that run their own https server.
void trustCertificatesOnlyFrom(const std::string& pemFile);

/// Initialises the HTTP library for the process. Call once in main before any thread starts;
/// later calls do nothing.
void initialiseHttp();

} // namespace web
