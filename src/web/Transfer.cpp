#include "web/Transfer.h"

#include <array>
#include <climits>
#include <mutex>
#include <string>
#include <string_view>

#include "text/Codepage.h"
#include "web/EasyTransfer.h"

namespace web {
namespace {

thread_local const std::atomic<bool>* t_abortFlag = nullptr;
thread_local TransferOutcome t_lastOutcome;

// How often the transfer loop wakes up at the latest to look at the abort flag and the watchdog.
constexpr int kPollIntervalMs = 50;
// libcurl reads a connect time-out of 0 as its own default, so "none" is a very long budget.
constexpr long kNoConnectTimeoutMs = INT_MAX / 2;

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

std::atomic<std::size_t> g_maxAnswerBytes{TransferLimits::kDefaultMaxAnswerBytes};
std::atomic<long> g_maxRequestMs{TransferLimits::kDefaultMaxRequestMs};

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
    case CURLE_WRITE_ERROR:
        return TransferOutcome::Kind::TooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
        return ScopedAbortFlag::abortRequested() ? TransferOutcome::Kind::Aborted : TransferOutcome::Kind::Failed;
    default:
        return TransferOutcome::Kind::Failed;
    }
}

// Bytes that cannot stand literally in a request target: space, controls, non-ASCII, and the
// ASCII characters outside a URI's path and query ('#' would start a fragment and cut the rest
// off). '%' stays, since an address may already hold escapes.
bool needsEscape(unsigned char byte) {
    static constexpr std::string_view kOutsideUri = "#\"<>\\^`{|}";
    return byte <= 0x20 || byte >= 0x7F || kOutsideUri.find(static_cast<char>(byte)) != std::string_view::npos;
}

// Certificates the tests trust instead of the system's store; empty: the system's store.
std::mutex g_certificateMutex;
std::string g_certificateAuthorityFile;

} // namespace

ScopedAbortFlag::ScopedAbortFlag(const std::atomic<bool>* flag) : m_previous(t_abortFlag) {
    t_abortFlag = flag;
}

ScopedAbortFlag::~ScopedAbortFlag() {
    t_abortFlag = m_previous;
}

bool ScopedAbortFlag::abortRequested() {
    return t_abortFlag != nullptr && t_abortFlag->load(std::memory_order_relaxed);
}

TransferOutcome lastTransferOutcome() {
    return t_lastOutcome;
}

TransferLimits transferLimits() {
    return {g_maxAnswerBytes.load(), g_maxRequestMs.load()};
}

void setTransferLimits(const TransferLimits& limits) {
    g_maxAnswerBytes = limits.maxAnswerBytes;
    g_maxRequestMs = limits.maxRequestMs;
}

void trustCertificatesOnlyFrom(const std::string& pemFile) {
    std::lock_guard lock(g_certificateMutex);
    g_certificateAuthorityFile = pemFile;
}

void initialiseHttp() {
    static std::once_flag once;
    std::call_once(once, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        connectionShare();
    });
}

namespace detail {

std::string wireText(std::string_view gbkText) {
    return text::gbkToUtf8(gbkText); // ASCII passes through unchanged
}

std::string wireUrl(std::string_view gbkUrl) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // Like every text of the system, an address ends at its first NUL.
    const std::string bytes = wireText(gbkUrl.substr(0, gbkUrl.find('\0')));
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (needsEscape(byte)) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

EasyTransfer::EasyTransfer() {
    // A transfer that never runs (no handle) must not leave an earlier outcome behind.
    t_lastOutcome = {};
    initialiseHttp();
    m_easy = curl_easy_init();
    if (m_easy == nullptr)
        return;
    curl_easy_setopt(m_easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(m_easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(m_easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // An empty proxy turns off the proxy variables of the environment; the caller may name one.
    curl_easy_setopt(m_easy, CURLOPT_PROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_NOPROXY, "");
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(m_easy, CURLOPT_MAXREDIRS, 10L);
    // HTTP/1.1 on every scheme: over HTTP/2 header names arrive in lower case, and the header
    // scans of the callers look for them as HTTP/1.1 writes them.
    curl_easy_setopt(m_easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    {
        std::lock_guard lock(g_certificateMutex);
        if (!g_certificateAuthorityFile.empty())
            curl_easy_setopt(m_easy, CURLOPT_CAINFO, g_certificateAuthorityFile.c_str());
    }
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
}

EasyTransfer::~EasyTransfer() {
    if (m_easy != nullptr)
        curl_easy_cleanup(m_easy);
}

void EasyTransfer::setUrl(std::string_view gbkUrl) {
    curl_easy_setopt(m_easy, CURLOPT_URL, wireUrl(gbkUrl).c_str());
}

void EasyTransfer::setTimeouts(const TransferTimeouts& timeouts) {
    if (timeouts.connectMs > 0)
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, timeouts.connectMs);
    else if (timeouts.connectMs == 0)
        curl_easy_setopt(m_easy, CURLOPT_CONNECTTIMEOUT_MS, kNoConnectTimeoutMs);
    m_idleMs = timeouts.idleMs > 0 ? timeouts.idleMs : 0;
    m_bounded = timeouts.connectMs != 0 || timeouts.idleMs != 0;
}

void EasyTransfer::setFollowRedirects(bool follow) {
    curl_easy_setopt(m_easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
}

void EasyTransfer::setProxy(const std::string& address, const std::string& user, const std::string& password) {
    if (address.empty())
        return;
    curl_easy_setopt(m_easy, CURLOPT_PROXY, wireText(address).c_str());
    if (user.empty())
        return;
    curl_easy_setopt(m_easy, CURLOPT_PROXYUSERNAME, wireText(user).c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROXYPASSWORD, wireText(password).c_str());
    curl_easy_setopt(m_easy, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_ANY));
}

long EasyTransfer::status() const {
    long code = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

void EasyTransfer::noteProgress() {
    m_lastProgress = std::chrono::steady_clock::now();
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
    if (line.starts_with("HTTP/"))
        transfer->m_headerLines.clear();
    else if (!line.empty())
        transfer->m_headerLines.emplace_back(line);
    transfer->noteProgress();
    return size * count;
}

int EasyTransfer::onConnected(void* self, char*, char*, int, int) {
    auto* transfer = static_cast<EasyTransfer*>(self);
    transfer->m_connected = true;
    transfer->noteProgress();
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
    m_connected = false;
    const TransferLimits limits = transferLimits();
    m_maxAnswerBytes = limits.maxAnswerBytes;
    m_bodyBytes = 0;
    m_headerBytes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limits.maxRequestMs);
    noteProgress();
    m_result = CURLE_FAILED_INIT;
    if (ScopedAbortFlag::abortRequested()) {
        m_result = CURLE_ABORTED_BY_CALLBACK;
        t_lastOutcome = {TransferOutcome::Kind::Aborted, 0};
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
        // Send and receive time-outs count time without progress, not the whole transfer.
        if (m_idleMs > 0 && m_connected &&
            std::chrono::steady_clock::now() - m_lastProgress > std::chrono::milliseconds(m_idleMs)) {
            m_result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // A server that trickles bytes never trips the idle budget; this bound counts from the start.
        if (m_bounded && std::chrono::steady_clock::now() >= deadline) {
            m_result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        int waitMs = kPollIntervalMs;
        if (m_idleMs > 0 && m_idleMs < waitMs)
            waitMs = static_cast<int>(m_idleMs);
        curl_multi_poll(multi, nullptr, 0, waitMs, nullptr);
    }
    curl_multi_remove_handle(multi, m_easy);
    if (m_result != CURLE_OK) {
        m_body.clear();
        m_headerLines.clear();
        t_lastOutcome = {failureKind(m_result), 0};
    } else {
        t_lastOutcome = {TransferOutcome::Kind::Completed, status()};
    }
    return m_result == CURLE_OK;
}

} // namespace detail
} // namespace web
