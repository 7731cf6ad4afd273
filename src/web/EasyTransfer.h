#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include <curl/curl.h>

// The transfer loop shared by the request object and the plain GET. Private to the web module.
namespace web::detail {

/// Time-outs of one transfer in milliseconds. A negative value leaves libcurl's own default,
/// 0 means none. The connect budget covers resolving and connecting; the idle budget is the
/// longest time without progress (a chunk sent or received) once the connection stands.
/// Unless both are 0, the whole transfer is also bounded by TransferLimits::maxRequestMs.
struct TransferTimeouts {
    long connectMs = -1;
    long idleMs = 0;
};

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

    /// False when libcurl could not create the handle; nothing else may be called then.
    bool valid() const { return m_easy != nullptr; }
    CURL* handle() { return m_easy; }

    /// Sets the address in its wire form (see wireUrl).
    void setUrl(std::string_view gbkUrl);
    void setTimeouts(const TransferTimeouts& timeouts);
    void setFollowRedirects(bool follow);
    /// Sends the transfer through the proxy at `address` (GBK; http://, https:// or socks5://).
    /// With a `user`, the credentials answer the method the proxy asks for in its challenge.
    void setProxy(const std::string& address, const std::string& user, const std::string& password);

    /// Runs the transfer to its end on the calling thread. Ends early with a failure when the
    /// thread's abort flag is set (checked at least every 50 ms), the idle budget runs out, or
    /// a bound of TransferLimits is passed. True when the transfer completed.
    bool perform();

    CURLcode result() const { return m_result; }
    long status() const;
    std::string& body() { return m_body; }
    /// The header lines of the final response without the status line and line ends.
    const std::vector<std::string>& headerLines() const { return m_headerLines; }

private:
    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onConnected(void* self, char*, char*, int, int);
    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded);
    void noteProgress();
    // Counts bytes into `received`; false once that passes the answer limit.
    bool admit(std::size_t& received, std::size_t bytes) const;

    CURL* m_easy = nullptr;
    long m_idleMs = 0;
    bool m_bounded = true; // the whole-transfer limit applies
    std::size_t m_maxAnswerBytes = 0;
    std::size_t m_bodyBytes = 0;
    std::size_t m_headerBytes = 0;
    bool m_connected = false;
    curl_off_t m_uploaded = 0;
    std::chrono::steady_clock::time_point m_lastProgress;
    CURLcode m_result = CURLE_FAILED_INIT;
    std::string m_body;
    std::vector<std::string> m_headerLines;
};

/// The form of a GBK address that can travel in a request line (and in a header line): the
/// address up to its first NUL, non-ASCII bytes as UTF-8, and every byte that cannot stand
/// literally in a URI's path or query (space, controls, non-ASCII, '#', '"', '<', '>', '\\',
/// '^', '`', '{', '|', '}') percent-encoded. Everything else, '%' included, is kept as it is.
std::string wireUrl(std::string_view gbkUrl);

/// GBK text as UTF-8 for the wire (ASCII unchanged).
std::string wireText(std::string_view gbkText);

} // namespace web::detail
