#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "address/Address.h"
#include "web/Transfer.h"

// One HTTP transfer, as the request object and the plain GET ask for it, and the backend that
// carries it out: libcurl (CurlTransfer.cpp) or, when built for Windows, WinHTTP
// (WinHttpTransfer.cpp). Private to the web module.
namespace web::detail {

/// Time-outs of one transfer in milliseconds. A negative value leaves the backend's own default
/// connect budget (300 s), 0 means none. The connect budget covers resolving and connecting; the
/// idle budget is the longest time without progress (a chunk sent or received) once the
/// connection stands. Unless both are 0, the whole transfer is also bounded by
/// TransferLimits::maxRequestMs.
struct TransferTimeouts {
    long connectMs = -1;
    long idleMs = 0;
};

/// Who proxy credentials are for: the proxy (1) or the server (0); any other value sends none.
enum class CredentialsTarget { Server = 0, Proxy = 1 };

/// What to send. Texts are in their wire form already (wireUrl, wireText).
struct TransferRequest {
    /// The address in its wire form.
    std::string url;
    /// POST body; a GET when null.
    const std::string* postBody = nullptr;
    /// Header lines after the Host line, in order: name and value. An empty value sends the
    /// header without one.
    std::vector<std::pair<std::string, std::string>> headers;
    bool followRedirects = true;
    TransferTimeouts timeouts;
    /// The proxy's address, "<scheme>://host:port"; empty: a direct connection, whatever the
    /// environment says.
    std::string proxy;
    /// Credentials, answering the method the proxy or server asks for in its challenge (nothing
    /// is sent before it asks). Ignored when the user is empty.
    std::string user;
    std::string password;
    int credentialsTarget = 1;
};

/// What came back. On failure the body and the header lines are empty.
struct TransferResult {
    bool completed = false;
    /// HTTP status of the final response; 0 when none came.
    long status = 0;
    std::string body;
    /// The header lines of the final response without the status line and line ends.
    std::vector<std::string> headerLines;
};

/// Where a request goes: its target, and the proxy it goes through when it names one.
struct RequestAddresses {
    address::Address target;
    std::optional<address::Address> proxy;
};

/// The request's address (as a platform's) and proxy (as a proxy's) read by the one rule of
/// addresses, address::parse(), that the settings and the command line follow too. Nullopt
/// when either is refused (a user part, another scheme, no host, a bad port): a backend then
/// sends nothing, and the transfer fails.
std::optional<RequestAddresses> requestAddresses(const TransferRequest& request);

/// Runs the transfer to its end on the calling thread. Ends early with a failure when the
/// thread's abort flag is set (checked at least every 50 ms), the idle budget runs out, or a
/// bound of TransferLimits is passed. Records the outcome for lastTransferOutcome().
TransferResult runTransfer(const TransferRequest& request);

/// Records the outcome of the calling thread's transfer.
void setLastTransferOutcome(const TransferOutcome& outcome);

/// The reasons the web layer words itself, the same for every backend: an answer past the
/// bound of TransferLimits, a transfer the thread's abort flag ended, an address refused by
/// the address rule before anything was sent.
std::string tooLargeReason();
std::string abortedReason();
std::string refusedAddressReason();

/// The certificates tests trust instead of the system's store; empty: the system's store.
std::string trustedCertificatesFile();

/// How often a transfer wakes up at the latest to look at the abort flag and its watchdog.
constexpr int kPollIntervalMs = 50;

/// The form of a GBK address that can travel in a request line (and in a header line): the
/// address up to its first NUL, non-ASCII bytes as UTF-8, and every byte that cannot stand
/// literally in a URI's path or query (space, controls, non-ASCII, '#', '"', '<', '>', '\\',
/// '^', '`', '{', '|', '}') percent-encoded. Everything else, '%' included, is kept as it is.
std::string wireUrl(std::string_view gbkUrl);

/// GBK text as UTF-8 for the wire (ASCII unchanged).
std::string wireText(std::string_view gbkText);

/// The time rules of one transfer, the same for every backend: the connect budget until the
/// connection stands, then the idle budget between two steps of progress, and the bound on
/// the whole transfer counted from its start.
class TransferWatch {
public:
    explicit TransferWatch(const TransferTimeouts& timeouts, long connectDefaultMs);

    /// A chunk was sent or received, or the connection was made.
    void noteProgress() { m_lastProgress = std::chrono::steady_clock::now(); }
    /// The connection stands and the request is about to go out.
    void noteConnected() {
        m_connected = true;
        noteProgress();
    }
    bool connected() const { return m_connected; }
    /// True once a budget has run out.
    bool expired() const;
    /// How long to wait at most before looking again, in milliseconds.
    int waitMs() const;
    /// Which budget ran out, in words for the user ("no connection within 15000 ms", "no data
    /// for 15000 ms", "not finished within 60000 ms"); call once expired() answered true.
    std::string expiryReason() const;

private:
    using Clock = std::chrono::steady_clock;
    long m_connectMs;
    long m_idleMs;
    bool m_bounded;
    Clock::time_point m_start;
    Clock::time_point m_deadline;
    Clock::time_point m_lastProgress;
    bool m_connected = false;
};

} // namespace web::detail
