#include "web/TransferBackend.h"

#include <array>
#include <climits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include <curl/curl.h>

// The libcurl backend of the web layer: every transfer on a multi handle of its thread, so the
// abort flag and the time rules are looked at while it runs.
namespace web {
namespace {

// libcurl reads a connect time-out of 0 as its own default, so "none" is a very long budget.
constexpr long kNoConnectTimeoutMs = INT_MAX / 2;
// libcurl's own connect budget, which a transfer without one of its own keeps.
constexpr long kDefaultConnectTimeoutMs = 300000;

// The connection cache shared by all transfers of the process, so that sequential requests to
// one host reuse their connection. Only open connections are shared: no cookies, no DNS data.
class ConnectionShare {
public:
    ConnectionShare() {
        m_share = curl_share_init();
        if (m_share == nullptr)
            return;
        curl_share_setopt(m_share, CURLSHOPT_LOCKFUNC, &ConnectionShare::lock);
        curl_share_setopt(m_share, CURLSHOPT_UNLOCKFUNC, &ConnectionShare::unlock);
        curl_share_setopt(m_share, CURLSHOPT_USERDATA, this);
        curl_share_setopt(m_share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
    }
    // The share lives as long as the process: transfers on other threads may still hold it.
    ConnectionShare(const ConnectionShare&) = delete;
    ConnectionShare& operator=(const ConnectionShare&) = delete;

    CURLSH* handle() const { return m_share; }

private:
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<ConnectionShare*>(self)->m_locks[index(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<ConnectionShare*>(self)->m_locks[index(data)].unlock();
    }
    static std::size_t index(curl_lock_data data) {
        const auto at = static_cast<std::size_t>(data);
        return at < CURL_LOCK_DATA_LAST ? at : 0;
    }

    CURLSH* m_share = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

// One multi handle for each thread's transfers, one at a time: making one per transfer opens
// and closes a socket pair each time. Connections live in the share, not here.
class ThreadMulti {
public:
    ThreadMulti() = default;
    ThreadMulti(const ThreadMulti&) = delete;
    ThreadMulti& operator=(const ThreadMulti&) = delete;
    ~ThreadMulti() {
        if (m_multi != nullptr)
            curl_multi_cleanup(m_multi);
    }

    CURLM* handle() {
        if (m_multi == nullptr)
            m_multi = curl_multi_init();
        return m_multi;
    }

private:
    CURLM* m_multi = nullptr;
};

CURLM* threadMulti() {
    thread_local ThreadMulti multi;
    return multi.handle();
}

CURLSH* connectionShare() {
    static ConnectionShare* share = new ConnectionShare();
    return share->handle();
}

// The reason phrase of a status line, "HTTP/1.1 404 Not Found" -> "Not Found"; empty when
// the server sent none.
std::string reasonPhrase(std::string_view statusLine) {
    const std::size_t code = statusLine.find(' ');
    if (code == std::string_view::npos)
        return {};
    const std::size_t phrase = statusLine.find(' ', code + 1);
    return phrase == std::string_view::npos ? std::string() : std::string(statusLine.substr(phrase + 1));
}

TransferOutcome::Kind failureKind(CURLcode result) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_SSL_CONNECT_ERROR:
        return TransferOutcome::Kind::NoConnection;
    case CURLE_OPERATION_TIMEDOUT:
        return TransferOutcome::Kind::TimedOut;
    // The body and header callbacks refuse bytes past the answer bound, and only they.
    case CURLE_WRITE_ERROR:
        return TransferOutcome::Kind::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return ScopedAbortFlag::abortRequested() ? TransferOutcome::Kind::Aborted : TransferOutcome::Kind::Failed;
    default:
        return TransferOutcome::Kind::Failed;
    }
}

/// One easy handle for one request: created by the constructor, released by the destructor.
/// It is set up for a direct connection (environment proxies ignored), http and https only,
/// no signals, the process-wide connection share, and it collects the body and the header
/// lines of the final response.
class EasyTransfer {
public:
    EasyTransfer();
    ~EasyTransfer();
    EasyTransfer(const EasyTransfer&) = delete;
    EasyTransfer& operator=(const EasyTransfer&) = delete;

    /// False when libcurl could not create the handle or hold it to http and https; nothing
    /// else may be called then.
    bool valid() const { return m_easy != nullptr; }
    CURL* handle() { return m_easy; }

    /// Sets the address, in its wire form already.
    void setUrl(const std::string& url);
    void setTimeouts(const detail::TransferTimeouts& timeouts);
    void setFollowRedirects(bool follow);

    /// Runs the transfer to its end on the calling thread. Ends early with a failure when the
    /// thread's abort flag is set (checked at least every 50 ms), the idle budget runs out, or
    /// a bound of TransferLimits is passed. True when the transfer completed.
    bool perform();

    long status() const;
    /// The final response's reason phrase, as its status line gave it.
    const std::string& statusText() const { return m_statusText; }
    std::string& body() { return m_body; }
    /// The header lines of the final response without the status line and line ends.
    std::vector<std::string>& headerLines() { return m_headerLines; }

private:
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onConnected(void* self, char*, char*, int, int);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    void noteProgress();
    std::string failureReason(TransferOutcome::Kind kind) const;
    // Counts bytes into `received`; false once that passes the answer limit.
    bool admit(std::size_t& received, std::size_t bytes) const;

    CURL* m_easy = nullptr;
    detail::TransferTimeouts m_timeouts;
    std::optional<detail::TransferWatch> m_watch;
    std::size_t m_maxAnswerBytes = 0;
    std::size_t m_bodyBytes = 0;
    std::size_t m_headerBytes = 0;
    curl_off_t m_uploaded = 0;
    CURLcode m_result = CURLE_FAILED_INIT;
    // Why a transfer failed in libcurl's own words, more precise than curl_easy_strerror();
    // the watch's reason when this backend ended the transfer itself.
    std::array<char, CURL_ERROR_SIZE> m_errorText{};
    std::string m_ownReason;
    std::string m_statusText;
    std::string m_body;
    std::vector<std::string> m_headerLines;
};

} // namespace

void initialiseHttp() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        connectionShare();
    });
}

namespace {

EasyTransfer::EasyTransfer() {
    // A transfer that never runs (no handle) must not leave an earlier outcome behind.
    detail::setLastTransferOutcome({});
    initialiseHttp();
    m_easy = curl_easy_init();
    if (m_easy == nullptr)
        return;
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    // A libcurl that cannot hold a transfer to http and https (one older than 7.85 knows
    // neither option) would follow a redirect to any protocol it has: no transfer at all then.
    if (curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https") != CURLE_OK ||
        curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") != CURLE_OK) {
        curl_easy_cleanup(m_easy);
        m_easy = nullptr;
        return;
    }
    // An empty proxy turns off the proxy variables of the environment; the caller may name one.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, 10L);
    // HTTP/1.1 on every scheme: over HTTP/2 header names arrive in lower case, and the header
    // scans of the callers look for them as HTTP/1.1 writes them.
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    const std::string certificates = detail::trustedCertificatesFile();
    if (!certificates.empty())
        curl_easy_setopt(m_easy, CURLOPT_CAINFO, certificates.c_str());
    curl_easy_setopt(m_easy, CURLOPT_SHARE, connectionShare());
    curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &EasyTransfer::onBody);
    curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &EasyTransfer::onHeader);
    curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_PREREQFUNCTION, &EasyTransfer::onConnected);
    curl_easy_setopt(m_easy, CURLOPT_PREREQDATA, this);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &EasyTransfer::onProgress);
    curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(m_easy, CURLOPT_ERRORBUFFER, m_errorText.data());
}

EasyTransfer::~EasyTransfer() {
    if (m_easy != nullptr)
        curl_easy_cleanup(m_easy);
}

void EasyTransfer::setUrl(const std::string& url) {
    curl_easy_setopt(m_easy, CURLOPT_URL, url.c_str());
}

void EasyTransfer::setTimeouts(const detail::TransferTimeouts& timeouts) {
    if (timeouts.connectMs > 0)
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    else if (timeouts.connectMs == 0)
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, kNoConnectTimeoutMs);
    m_timeouts = timeouts;
}

void EasyTransfer::setFollowRedirects(bool follow) {
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
}

long EasyTransfer::status() const {
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

std::string EasyTransfer::failureReason(TransferOutcome::Kind kind) const {
    if (kind == TransferOutcome::Kind::TooLarge)
        return detail::tooLargeReason();
    if (kind == TransferOutcome::Kind::Aborted)
        return detail::abortedReason();
    if (!m_ownReason.empty())
        return m_ownReason;
    std::string reason = m_errorText[0] != '\0' ? std::string(m_errorText.data()) : curl_easy_strerror(m_result);
    // libcurl says "Couldn't connect to server" for a refused connection and an unreachable
    // network alike; the system's word tells them apart.
    long systemError = 0;
    if (m_result == CURLE_COULDNT_CONNECT && curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &systemError) == CURLE_OK &&
        systemError != 0)
        reason += " (" + std::system_category().message(static_cast<int>(systemError)) + ")";
    return reason;
}

void EasyTransfer::noteProgress() {
    if (m_watch)
        m_watch->noteProgress();
}

bool EasyTransfer::admit(std::size_t& received, std::size_t bytes) const {
    if (bytes > m_maxAnswerBytes - received)
        return false;
    received += bytes;
    return true;
}

size_t EasyTransfer::onBody(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<EasyTransfer*>(self);
    // Returning less than was handed over makes libcurl end the transfer with a write error.
    if (!transfer->admit(transfer->m_bodyBytes, size * count))
        return 0;
    transfer->m_body.append(data, size * count);
    transfer->noteProgress();
    return size * count;
}

size_t EasyTransfer::onHeader(char* data, size_t size, size_t count, void* self) {
    auto* transfer = static_cast<EasyTransfer*>(self);
    // The header lines of every response on the way (redirects too) share one budget of the
    // same size as the body's.
    if (!transfer->admit(transfer->m_headerBytes, size * count))
        return 0;
    std::string_view line(data, size * count);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    // Every response (a redirect, a proxy's CONNECT answer, an interim 100) starts with its
    // status line; only the lines of the last one are kept.
    if (line.starts_with("HTTP/")) {
        transfer->m_headerLines.clear();
        transfer->m_statusText = reasonPhrase(line);
    } else if (!line.empty())
        transfer->m_headerLines.emplace_back(line);
    transfer->noteProgress();
    return size * count;
}

int EasyTransfer::onConnected(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<EasyTransfer*>(self);
    if (transfer->m_watch)
        transfer->m_watch->noteConnected();
    return CURL_PREREQFUNC_OK;
}

int EasyTransfer::onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<EasyTransfer*>(self);
    if (uploaded != transfer->m_uploaded) {
        transfer->m_uploaded = uploaded;
        transfer->noteProgress();
    }
    return ScopedAbortFlag::abortRequested() ? 1 : 0;
}

bool EasyTransfer::perform() {
    m_body.clear();
    m_headerLines.clear();
    m_statusText.clear();
    m_errorText[0] = '\0';
    m_ownReason.clear();
    const TransferLimits limits = transferLimits();
    m_maxAnswerBytes = limits.maxAnswerBytes;
    m_bodyBytes = 0;
    m_headerBytes = 0;
    m_watch.emplace(m_timeouts, kDefaultConnectTimeoutMs);
    m_result = CURLE_FAILED_INIT;
    if (ScopedAbortFlag::abortRequested()) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        detail::setLastTransferOutcome({TransferOutcome::Kind::Aborted, 0, {}, detail::abortedReason()});
        return false;
    }
    CURLM* multi = threadMulti();
    if (multi == nullptr || curl_multi_add_handle(multi, m_easy) != CURLM_OK)
        return false;
    bool finished = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
            break;
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == m_easy) {
                m_result = message->data.result;
                finished = true;
            }
        }
        if (finished || running == 0)
            break;
        if (ScopedAbortFlag::abortRequested()) {
            m_result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        if (m_watch->expired()) {
            m_result = CURLE_OPERATION_TIMEDOUT;
            m_ownReason = m_watch->expiryReason();
            break;
        }
        curl_multi_poll(multi, nullptr, 0, m_watch->waitMs(), nullptr);
    }
    curl_multi_remove_handle(multi, m_easy);
    m_watch.reset();
    if (m_result != CURLE_OK) {
        m_body.clear();
        m_headerLines.clear();
        const TransferOutcome::Kind kind = failureKind(m_result);
        detail::setLastTransferOutcome({kind, 0, {}, failureReason(kind)});
    } else {
        detail::setLastTransferOutcome({TransferOutcome::Kind::Completed, status(), m_statusText, {}});
    }
    return m_result == CURLE_OK;
}

// The header lines as libcurl takes them: "Name;" is its way to send a header with an empty value.
curl_slist* headerList(const detail::TransferRequest& request) {
    curl_slist* list = nullptr;
    for (const auto& [name, value] : request.headers) {
        const std::string line = value.empty() ? name + ";" : name + ": " + value;
        list = curl_slist_append(list, line.c_str());
    }
    // A POST goes out whole at once, without waiting for a "100 Continue".
    if (request.postBody != nullptr)
        list = curl_slist_append(list, "Expect:");
    return list;
}

void applyProxy(CURL* easy, const detail::TransferRequest& request) {
    if (request.proxy.empty())
        return;
    curl_easy_setopt(easy, CURLOPT_PROXY, request.proxy.c_str());
    if (request.user.empty())
        return;
    // The credentials answer the method the proxy or server asks for in its challenge; nothing
    // is sent before it asks.
    if (request.credentialsTarget == static_cast<int>(detail::CredentialsTarget::Proxy)) {
        curl_easy_setopt(easy, CURLOPT_PROXYUSERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYPASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
    } else if (request.credentialsTarget == static_cast<int>(detail::CredentialsTarget::Server)) {
        curl_easy_setopt(easy, CURLOPT_USERNAME, request.user.c_str());
        curl_easy_setopt(easy, CURLOPT_PASSWORD, request.password.c_str());
        curl_easy_setopt(easy, CURLOPT_HTTPAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
    }
}

} // namespace

namespace detail {

TransferResult runTransfer(const TransferRequest& request) {
    TransferResult result;
    // libcurl would send a user part as credentials and read some malformed addresses its own
    // way: only what the one rule accepts goes out.
    if (!requestAddresses(request)) {
        setLastTransferOutcome({TransferOutcome::Kind::Failed, 0, {}, refusedAddressReason()});
        return result;
    }
    EasyTransfer transfer;
    if (!transfer.valid())
        return result;
    CURL* easy = transfer.handle();
    transfer.setTimeouts(request.timeouts);
    applyProxy(easy, request);
    transfer.setUrl(request.url);
    if (request.postBody != nullptr) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.postBody->size()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, request.postBody->c_str());
    }
    transfer.setFollowRedirects(request.followRedirects);
    curl_slist* headers = headerList(request);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    result.completed = transfer.perform();
    curl_slist_free_all(headers);
    if (result.completed) {
        result.status = transfer.status();
        result.body = std::move(transfer.body());
        result.headerLines = std::move(transfer.headerLines());
    }
    return result;
}

} // namespace detail
} // namespace web
