#include "web/TransferBackend.h"

#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "web/WinHttpErrorText.h"

// The WinHTTP backend of the web layer, for the Windows build. WinHTTP runs asynchronously; the
// calling thread waits for each step while it looks at the abort flag and the time rules, as
// the libcurl backend does, and closes the request to end it early. Certificates are checked
// against Windows' own store, always.
namespace web {
namespace {

// What a connect budget of "the default" means, as for libcurl.
constexpr long kDefaultConnectTimeoutMs = 300000;
constexpr DWORD kReadChunk = 64 * 1024;
constexpr DWORD kMaxRedirects = 10;
// A request asks for credentials once per target; a second challenge is the answer.
constexpr int kMaxCredentialRounds = 2;

// One WinHTTP session per proxy ("" for direct connections): a proxy named for a session is
// what WinHTTP honours everywhere (Wine ignores a proxy set on a single request). Sessions live
// as long as the process.
std::mutex g_sessionMutex;
std::vector<std::pair<std::string, HINTERNET>> g_sessions;

std::wstring widen(std::string_view bytes);

HINTERNET sessionFor(const std::string& proxy) {
    std::lock_guard lock(g_sessionMutex);
    for (const auto& [name, session] : g_sessions) {
        if (name == proxy)
            return session;
    }
    // No user agent of WinHTTP's own (the callers send theirs) and no proxy of the system's.
    HINTERNET session = nullptr;
    if (proxy.empty()) {
        session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS,
                              WINHTTP_FLAG_ASYNC);
    } else {
        const std::wstring name = widen(proxy);
        session = WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_NAMED_PROXY, name.c_str(), WINHTTP_NO_PROXY_BYPASS,
                              WINHTTP_FLAG_ASYNC);
    }
    if (session != nullptr)
        g_sessions.emplace_back(proxy, session);
    return session;
}

// Bytes of a header line or an address as WinHTTP's wide strings. WinHTTP turns its wide
// header texts into bytes through the system's code page (and bytes it receives back the same
// way), so bytes go through that code page in both directions; ASCII is the same in every one.
std::wstring widen(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const int length = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), length);
    return wide;
}

std::string narrow(std::wstring_view wide) {
    if (wide.empty())
        return {};
    const int length =
        WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), static_cast<int>(wide.size()), bytes.data(), length, nullptr, nullptr);
    return bytes;
}

// An address as a request needs it. Only http and https, as for libcurl.
struct Address {
    bool secure = false;
    std::string host;       // without brackets
    INTERNET_PORT port = 0; // the scheme's port when none is given
    std::string hostHeader; // host, and ":port" when the port is not the scheme's own
    std::string target;     // path and query; "/" when the address has none
};

Address requestTarget(const address::Address& parsed) {
    Address target;
    target.secure = parsed.scheme == "https";
    target.host = parsed.host;
    target.port = static_cast<INTERNET_PORT>(parsed.port);
    target.hostHeader = parsed.port == address::defaultPort(parsed.scheme)
                            ? parsed.hostAsWritten()
                            : parsed.hostAsWritten() + ":" + std::to_string(parsed.port);
    if (!parsed.target.starts_with('/'))
        target.target.push_back('/');
    target.target.append(parsed.target);
    return target;
}

// What the callback tells the waiting thread. Guarded by `mutex`.
struct Exchange {
    std::mutex mutex;
    std::condition_variable changed;
    bool sendDone = false;
    bool headersDone = false;
    bool dataAvailable = false;
    DWORD bytesAvailable = 0;
    bool readDone = false;
    DWORD bytesRead = 0;
    bool failed = false;
    DWORD error = 0;
    bool connected = false;
    unsigned progress = 0; // counts callbacks that move the transfer on
    // What WinHTTP reads from and writes into while a send or a read is under way: it may go
    // on doing so after an early close, until the handle is closing, so it lives here.
    std::string sentBody;
    std::vector<char> readBuffer;
    // The transfer holds one reference, the request handle another until WinHTTP says it is
    // closing it; the last one to let go frees the exchange.
    std::atomic<int> references{1};

    void release() {
        if (references.fetch_sub(1) == 1)
            delete this;
    }
};

void CALLBACK onStatus(HINTERNET, DWORD_PTR context, DWORD status, LPVOID info, DWORD infoLength) {
    auto* exchange = reinterpret_cast<Exchange*>(context);
    if (exchange == nullptr)
        return;
    {
        std::lock_guard lock(exchange->mutex);
        switch (status) {
        case WINHTTP_CALLBACK_STATUS_SENDING_REQUEST:
            exchange->connected = true;
            ++exchange->progress;
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_SENT:
        case WINHTTP_CALLBACK_STATUS_RESPONSE_RECEIVED:
        case WINHTTP_CALLBACK_STATUS_REDIRECT:
            ++exchange->progress;
            break;
        case WINHTTP_CALLBACK_STATUS_SENDREQUEST_COMPLETE:
            exchange->sendDone = true;
            ++exchange->progress;
            break;
        case WINHTTP_CALLBACK_STATUS_HEADERS_AVAILABLE:
            exchange->headersDone = true;
            ++exchange->progress;
            break;
        case WINHTTP_CALLBACK_STATUS_DATA_AVAILABLE:
            exchange->dataAvailable = true;
            exchange->bytesAvailable = info != nullptr ? *static_cast<const DWORD*>(info) : 0;
            ++exchange->progress;
            break;
        case WINHTTP_CALLBACK_STATUS_READ_COMPLETE:
            exchange->readDone = true;
            exchange->bytesRead = infoLength;
            ++exchange->progress;
            break;
        case WINHTTP_CALLBACK_STATUS_REQUEST_ERROR:
            exchange->failed = true;
            exchange->error =
                info != nullptr ? static_cast<WINHTTP_ASYNC_RESULT*>(info)->dwError : ERROR_WINHTTP_INTERNAL_ERROR;
            break;
        case WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING:
            break;
        default:
            return;
        }
    }
    exchange->changed.notify_all();
    if (status == WINHTTP_CALLBACK_STATUS_HANDLE_CLOSING)
        exchange->release();
}

TransferOutcome::Kind failureKind(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case ERROR_WINHTTP_CONNECTION_ERROR:
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
    // A connection reset or aborted under way: Windows' WinHTTP reports it as a connection
    // error, Wine's hands the socket's own error through when the reset comes before the read.
    case WSAECONNRESET:
    case WSAECONNABORTED:
    case WSAENETRESET:
    case ERROR_NETNAME_DELETED:
    case ERROR_CONNECTION_ABORTED:
        return TransferOutcome::Kind::NoConnection;
    case ERROR_WINHTTP_TIMEOUT:
        return TransferOutcome::Kind::TimedOut;
    // Header lines past WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE, which holds the answer bound.
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
        return TransferOutcome::Kind::TooLarge;
    default:
        return TransferOutcome::Kind::Failed;
    }
}

// The proxy as WinHTTP names it: "host:port", without a scheme; "" for none.
std::string proxyName(const std::optional<address::Address>& proxy) {
    return proxy ? proxy->hostAsWritten() + ":" + std::to_string(proxy->port) : std::string();
}

// One request handle and the wait for its steps.
class WinHttpExchange {
public:
    explicit WinHttpExchange(const detail::TransferTimeouts& timeouts)
        : m_exchange(new Exchange), m_watch(timeouts, kDefaultConnectTimeoutMs) {}
    ~WinHttpExchange() { close(); }
    WinHttpExchange(const WinHttpExchange&) = delete;
    WinHttpExchange& operator=(const WinHttpExchange&) = delete;

    bool open(const Address& address, const std::string& proxy, const detail::TransferRequest& request);
    /// Sends the request and waits for the answer's headers; false on failure (see outcome()).
    bool sendAndReceive(const detail::TransferRequest& request);
    /// Reads the body into `body`, no more than `maxBytes`.
    bool readBody(std::string& body, std::size_t maxBytes);
    long status() const;
    /// The Content-Length the answer announced, if any.
    std::optional<unsigned long long> contentLength() const;
    std::wstring rawHeaders() const;
    /// The schemes and target of a 401/407 challenge; false when there is none to answer.
    bool answerChallenge(const detail::TransferRequest& request, long status);
    TransferOutcome::Kind failure() const { return m_failure; }
    /// Why it failed, in WinHTTP's words or the web layer's own.
    std::string reason() const;
    /// The final response's reason phrase.
    std::string statusText() const;
    /// Ends the exchange as failed by `kind`, for what the caller finds wrong itself.
    void failAs(TransferOutcome::Kind kind) { m_failure = kind; }

private:
    // Waits until `done` holds; false when the request failed, was aborted or ran out of time.
    template <typename Done> bool waitFor(Done done);
    bool fail(TransferOutcome::Kind kind) {
        m_failure = kind;
        return false;
    }
    // A failure WinHTTP reported with an error code: its message is the reason.
    bool failWithError(DWORD error) {
        m_error = error;
        return fail(failureKind(error));
    }
    void close();

    Exchange* m_exchange;
    detail::TransferWatch m_watch;
    HINTERNET m_connection = nullptr;
    HINTERNET m_request = nullptr;
    unsigned m_seenProgress = 0;
    TransferOutcome::Kind m_failure = TransferOutcome::Kind::Failed;
    DWORD m_error = 0;
    std::string m_expiry; // which time budget ran out
};

template <typename Done> bool WinHttpExchange::waitFor(Done done) {
    std::unique_lock lock(m_exchange->mutex);
    for (;;) {
        if (m_exchange->connected && !m_watch.connected())
            m_watch.noteConnected();
        if (m_exchange->progress != m_seenProgress) {
            m_seenProgress = m_exchange->progress;
            m_watch.noteProgress();
        }
        if (m_exchange->failed)
            return ScopedAbortFlag::abortRequested() ? fail(TransferOutcome::Kind::Aborted)
                                                     : failWithError(m_exchange->error);
        if (done(*m_exchange))
            return true;
        if (ScopedAbortFlag::abortRequested())
            return fail(TransferOutcome::Kind::Aborted);
        if (m_watch.expired()) {
            m_expiry = m_watch.expiryReason();
            return fail(TransferOutcome::Kind::TimedOut);
        }
        m_exchange->changed.wait_for(lock, std::chrono::milliseconds(m_watch.waitMs()));
    }
}

void setNumber(HINTERNET handle, DWORD option, DWORD value) {
    WinHttpSetOption(handle, option, &value, sizeof value);
}

bool WinHttpExchange::open(const Address& address, const std::string& proxy, const detail::TransferRequest& request) {
    // The scheme's own port as WinHTTP's "default port", so that a request through a proxy names
    // the address without it, as libcurl does.
    const INTERNET_PORT port =
        address.port == (address.secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT)
            ? INTERNET_DEFAULT_PORT
            : address.port;
    m_connection = WinHttpConnect(sessionFor(proxy), widen(address.host).c_str(), port, 0);
    if (m_connection == nullptr)
        return fail(TransferOutcome::Kind::Failed);
    // The address is in its wire form already: WinHTTP must not escape it again.
    DWORD flags = WINHTTP_FLAG_ESCAPE_DISABLE | WINHTTP_FLAG_ESCAPE_DISABLE_QUERY;
    if (address.secure)
        flags |= WINHTTP_FLAG_SECURE;
    m_request =
        WinHttpOpenRequest(m_connection, request.postBody != nullptr ? L"POST" : L"GET", widen(address.target).c_str(),
                           L"HTTP/1.1", WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES, flags);
    if (m_request == nullptr)
        return fail(TransferOutcome::Kind::Failed);
    if (WinHttpSetStatusCallback(m_request, &onStatus, WINHTTP_CALLBACK_FLAG_ALL_NOTIFICATIONS, 0) ==
        WINHTTP_INVALID_STATUS_CALLBACK)
        return fail(TransferOutcome::Kind::Failed);
    // From here on the handle's callbacks carry the exchange, and the handle holds it.
    DWORD_PTR context = reinterpret_cast<DWORD_PTR>(m_exchange);
    if (!WinHttpSetOption(m_request, WINHTTP_OPTION_CONTEXT_VALUE, &context, sizeof context))
        return fail(TransferOutcome::Kind::Failed);
    ++m_exchange->references;
    // Cookies are the caller's business (the cookie merge), never WinHTTP's own store.
    DWORD disabled = WINHTTP_DISABLE_COOKIES;
    if (!request.followRedirects)
        disabled |= WINHTTP_DISABLE_REDIRECTS;
    setNumber(m_request, WINHTTP_OPTION_DISABLE_FEATURE, disabled);
    // Redirects between http and https both ways, at most ten, as libcurl follows them.
    setNumber(m_request, WINHTTP_OPTION_REDIRECT_POLICY, WINHTTP_OPTION_REDIRECT_POLICY_ALWAYS);
    setNumber(m_request, WINHTTP_OPTION_MAX_HTTP_AUTOMATIC_REDIRECTS, kMaxRedirects);
    // The header lines of an answer are held to the answer bound too.
    const std::size_t maxBytes = transferLimits().maxAnswerBytes;
    setNumber(m_request, WINHTTP_OPTION_MAX_RESPONSE_HEADER_SIZE,
              maxBytes > MAXDWORD ? MAXDWORD : static_cast<DWORD>(maxBytes));
    // The time rules are the watch's: WinHTTP itself waits for ever.
    WinHttpSetTimeouts(m_request, 0, 0, 0, 0);
    // The Host line first, then the caller's header lines in their order.
    std::vector<std::pair<std::string, std::string>> lines = {{"Host", address.hostHeader}};
    lines.insert(lines.end(), request.headers.begin(), request.headers.end());
    for (const auto& [name, value] : lines) {
        const std::wstring line = widen(value.empty() ? name + ":" : name + ": " + value);
        if (!WinHttpAddRequestHeaders(m_request, line.c_str(), static_cast<DWORD>(line.size()),
                                      WINHTTP_ADDREQ_FLAG_ADD))
            return fail(TransferOutcome::Kind::Failed);
    }
    m_exchange->readBuffer.resize(kReadChunk);
    return true;
}

bool WinHttpExchange::sendAndReceive(const detail::TransferRequest& request) {
    {
        std::lock_guard lock(m_exchange->mutex);
        m_exchange->sendDone = false;
        m_exchange->headersDone = false;
    }
    // The exchange's copy: the caller's body may be gone before WinHTTP is done with it.
    std::string& body = m_exchange->sentBody;
    body = request.postBody != nullptr ? *request.postBody : std::string();
    void* optional = !body.empty() ? body.data() : WINHTTP_NO_REQUEST_DATA;
    const DWORD length = static_cast<DWORD>(body.size());
    // WinHTTP adds "Connection: Keep-Alive"; HTTP/1.1 keeps connections open without it, and
    // libcurl does not send it. An empty replacing line takes it out.
    static constexpr wchar_t kNoConnectionLine[] = L"Connection:";
    if (!WinHttpSendRequest(m_request, kNoConnectionLine, static_cast<DWORD>(std::size(kNoConnectionLine) - 1),
                            optional, length, length, reinterpret_cast<DWORD_PTR>(m_exchange)))
        return failWithError(GetLastError());
    if (!waitFor([](const Exchange& e) { return e.sendDone; }))
        return false;
    if (!WinHttpReceiveResponse(m_request, nullptr))
        return failWithError(GetLastError());
    return waitFor([](const Exchange& e) { return e.headersDone; });
}

bool WinHttpExchange::readBody(std::string& body, std::size_t maxBytes) {
    for (;;) {
        // First how much has come, then a read of no more than that. A read asked for more than
        // has come may not return before it is filled or the body ends: Wine's WinHTTP then
        // reads on the calling thread, past every deadline and abort, for as long as a
        // trickling server takes. Asking what is there waits on WinHTTP's own thread instead,
        // while this one keeps to the time rules and the abort flag.
        {
            std::lock_guard lock(m_exchange->mutex);
            m_exchange->dataAvailable = false;
            m_exchange->bytesAvailable = 0;
        }
        if (!WinHttpQueryDataAvailable(m_request, nullptr))
            return failWithError(GetLastError());
        if (!waitFor([](const Exchange& e) { return e.dataAvailable; }))
            return false;
        DWORD available = 0;
        {
            std::lock_guard lock(m_exchange->mutex);
            available = m_exchange->bytesAvailable;
            m_exchange->readDone = false;
            m_exchange->bytesRead = 0;
        }
        if (available == 0) {
            // WinHTTP ends the body quietly when the connection closes early; libcurl calls that
            // a broken connection, and so does this backend.
            const std::optional<unsigned long long> announced = contentLength();
            if (announced && body.size() < *announced)
                return fail(TransferOutcome::Kind::NoConnection);
            return true;
        }
        if (available > maxBytes - body.size())
            return fail(TransferOutcome::Kind::TooLarge);
        std::vector<char>& buffer = m_exchange->readBuffer;
        const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
        if (!WinHttpReadData(m_request, buffer.data(), wanted, nullptr))
            return failWithError(GetLastError());
        if (!waitFor([](const Exchange& e) { return e.readDone; }))
            return false;
        DWORD bytes = 0;
        {
            std::lock_guard lock(m_exchange->mutex);
            bytes = m_exchange->bytesRead;
        }
        if (bytes > maxBytes - body.size())
            return fail(TransferOutcome::Kind::TooLarge);
        body.append(buffer.data(), bytes);
    }
}

std::optional<unsigned long long> WinHttpExchange::contentLength() const {
    wchar_t value[32] = {};
    DWORD size = sizeof value;
    if (!WinHttpQueryHeaders(m_request, WINHTTP_QUERY_CONTENT_LENGTH, WINHTTP_HEADER_NAME_BY_INDEX, value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return std::nullopt;
    unsigned long long length = 0;
    for (const wchar_t* c = value; *c != L'\0'; ++c) {
        if (*c < L'0' || *c > L'9')
            return std::nullopt;
        length = length * 10 + static_cast<unsigned long long>(*c - L'0');
    }
    return length;
}

std::string WinHttpExchange::reason() const {
    switch (m_failure) {
    case TransferOutcome::Kind::TooLarge:
        return detail::tooLargeReason();
    case TransferOutcome::Kind::Aborted:
        return detail::abortedReason();
    case TransferOutcome::Kind::TimedOut:
        if (!m_expiry.empty())
            return m_expiry;
        break;
    case TransferOutcome::Kind::NoConnection:
        if (m_error == 0)
            return "the connection closed before the whole answer came";
        break;
    default:
        break;
    }
    return m_error != 0 ? detail::winHttpErrorText(m_error) : "the request could not be made";
}

std::string WinHttpExchange::statusText() const {
    wchar_t value[256] = {};
    DWORD size = sizeof value - sizeof(wchar_t);
    if (!WinHttpQueryHeaders(m_request, WINHTTP_QUERY_STATUS_TEXT, WINHTTP_HEADER_NAME_BY_INDEX, value, &size,
                             WINHTTP_NO_HEADER_INDEX))
        return {};
    return narrow(std::wstring_view(value, size / sizeof(wchar_t)));
}

long WinHttpExchange::status() const {
    DWORD status = 0;
    DWORD size = sizeof status;
    if (!WinHttpQueryHeaders(m_request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX))
        return 0;
    return static_cast<long>(status);
}

std::wstring WinHttpExchange::rawHeaders() const {
    DWORD size = 0;
    WinHttpQueryHeaders(m_request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX,
                        WINHTTP_NO_OUTPUT_BUFFER, &size, WINHTTP_NO_HEADER_INDEX);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0)
        return {};
    std::wstring headers(size / sizeof(wchar_t) + 1, L'\0');
    if (!WinHttpQueryHeaders(m_request, WINHTTP_QUERY_RAW_HEADERS_CRLF, WINHTTP_HEADER_NAME_BY_INDEX, headers.data(),
                             &size, WINHTTP_NO_HEADER_INDEX))
        return {};
    headers.resize(size / sizeof(wchar_t));
    return headers;
}

// The strongest scheme offered, as libcurl picks among those it was allowed.
DWORD strongestScheme(DWORD offered) {
    for (DWORD scheme : {WINHTTP_AUTH_SCHEME_NEGOTIATE, WINHTTP_AUTH_SCHEME_NTLM, WINHTTP_AUTH_SCHEME_DIGEST,
                         WINHTTP_AUTH_SCHEME_BASIC}) {
        if ((offered & scheme) != 0)
            return scheme;
    }
    return 0;
}

std::string base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::size_t count = std::min<std::size_t>(3, bytes.size() - at);
        unsigned group = 0;
        for (std::size_t i = 0; i < 3; ++i)
            group = group << 8 | (i < count ? static_cast<unsigned char>(bytes[at + i]) : 0u);
        for (std::size_t i = 0; i < 4; ++i)
            out.push_back(i <= count ? kDigits[(group >> (18 - 6 * i)) & 0x3F] : '=');
    }
    return out;
}

bool WinHttpExchange::answerChallenge(const detail::TransferRequest& request, long status) {
    if (request.user.empty())
        return false;
    const bool proxy = request.credentialsTarget == static_cast<int>(detail::CredentialsTarget::Proxy);
    const bool server = request.credentialsTarget == static_cast<int>(detail::CredentialsTarget::Server);
    if (!((status == 407 && proxy) || (status == 401 && server)))
        return false;
    DWORD supported = 0;
    DWORD first = 0;
    DWORD target = 0;
    if (!WinHttpQueryAuthSchemes(m_request, &supported, &first, &target))
        return false;
    const DWORD scheme = strongestScheme(supported);
    if (scheme == 0)
        return false;
    if (proxy && scheme == WINHTTP_AUTH_SCHEME_BASIC) {
        // Wine's WinHTTP sends the next request without the proxy's Basic credentials and only
        // answers the second challenge, a third request where libcurl makes two. Basic needs no
        // state of the challenge, so the answer goes out as a header line of our own.
        const std::wstring line = widen("Proxy-Authorization: Basic " + base64(request.user + ":" + request.password));
        return WinHttpAddRequestHeaders(m_request, line.c_str(), static_cast<DWORD>(line.size()),
                                        WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE) == TRUE;
    }
    const std::wstring user = widen(request.user);
    const std::wstring password = widen(request.password);
    return WinHttpSetCredentials(m_request, target, scheme, user.c_str(), password.c_str(), nullptr) == TRUE;
}

void WinHttpExchange::close() {
    // Closing the request ends what is pending on it; the callback may still run until WinHTTP
    // says the handle is closing, so the exchange stays until then (see Exchange::release).
    if (m_request != nullptr) {
        WinHttpCloseHandle(m_request);
        m_request = nullptr;
    }
    if (m_exchange != nullptr) {
        m_exchange->release();
        m_exchange = nullptr;
    }
    if (m_connection != nullptr) {
        WinHttpCloseHandle(m_connection);
        m_connection = nullptr;
    }
}

std::vector<std::string> headerLinesOf(const std::string& raw) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    bool statusLine = true;
    while (at < raw.size()) {
        std::size_t end = raw.find('\n', at);
        if (end == std::string::npos)
            end = raw.size();
        std::string line = raw.substr(at, end - at);
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        if (statusLine)
            statusLine = false;
        else if (!line.empty())
            lines.push_back(std::move(line));
        at = end + 1;
    }
    return lines;
}

} // namespace

void initialiseHttp() {
    static std::once_flag once;
    std::call_once(once, [] { sessionFor({}); });
}

namespace detail {

TransferResult runTransfer(const TransferRequest& request) {
    setLastTransferOutcome({});
    initialiseHttp();
    TransferResult result;
    if (ScopedAbortFlag::abortRequested()) {
        setLastTransferOutcome({TransferOutcome::Kind::Aborted, 0, {}, abortedReason()});
        return result;
    }
    const std::optional<RequestAddresses> addresses = requestAddresses(request);
    // WinHTTP speaks to HTTP proxies only: a SOCKS or TLS proxy address fails before anything
    // is sent, rather than going to a proxy that would not understand it.
    const bool proxyUnusable = addresses && addresses->proxy && addresses->proxy->scheme != "http";
    if (!addresses || proxyUnusable) {
        setLastTransferOutcome({TransferOutcome::Kind::Failed,
                                0,
                                {},
                                proxyUnusable ? "WinHTTP speaks to HTTP proxies only" : refusedAddressReason()});
        return result;
    }
    WinHttpExchange exchange(request.timeouts);
    bool ok = exchange.open(requestTarget(addresses->target), proxyName(addresses->proxy), request) &&
              exchange.sendAndReceive(request);
    long status = ok ? exchange.status() : 0;
    for (int round = 0; ok && round < kMaxCredentialRounds && exchange.answerChallenge(request, status); ++round) {
        ok = exchange.sendAndReceive(request);
        status = ok ? exchange.status() : 0;
    }
    const std::size_t maxBytes = transferLimits().maxAnswerBytes;
    std::string headers;
    if (ok) {
        headers = narrow(exchange.rawHeaders());
        if (headers.size() > maxBytes) {
            exchange.failAs(TransferOutcome::Kind::TooLarge);
            ok = false;
        } else {
            ok = exchange.readBody(result.body, maxBytes);
        }
    }
    if (!ok) {
        result.body.clear();
        setLastTransferOutcome({exchange.failure(), 0, {}, exchange.reason()});
        return result;
    }
    result.completed = true;
    result.status = status;
    result.headerLines = headerLinesOf(headers);
    setLastTransferOutcome({TransferOutcome::Kind::Completed, status, exchange.statusText(), {}});
    return result;
}

} // namespace detail
} // namespace web
