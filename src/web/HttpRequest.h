#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "settings/Settings.h"
#include "web/Transfer.h"

namespace web {

/// The waits the `timeout` argument of get and post chooses from: it names one of these, it
/// is no number of seconds (every value from 2 up means fifteen seconds).
inline constexpr int kDefaultTimeouts = -1;     // libcurl's own
inline constexpr int kNoTimeout = 0;            // wait for ever
inline constexpr int kOneSecondTimeout = 1;     // 1000 ms to connect and between bytes
inline constexpr int kFifteenSecondTimeout = 2; // kFifteenSecondWaitMs to connect and between bytes

/// The HTTP request object: every search request goes through its get operation. It has no
/// fields; each call opens its own transfer and releases it before returning. Texts are GBK.
/// An in-out text argument passed as nullptr counts as omitted (an empty text, result unused).
/// A failed request returns the empty body; the cookie merge runs on every path but the
/// earliest failure.
class HttpRequest {
public:
    HttpRequest() = default;
    /// A request object whose requests send `userAgent` unless the header block names one.
    explicit HttpRequest(std::string userAgent) : m_userAgent(std::move(userAgent)) {}
    HttpRequest(const HttpRequest&) = default;
    HttpRequest& operator=(const HttpRequest&) = default;

    /// Slot 0, destroy: does nothing.
    virtual ~HttpRequest();

    /// The User-Agent the header completion adds (settings::kDefaultUserAgent unless set).
    const std::string& userAgent() const { return m_userAgent; }
    /// Sets it for later requests; call it while no request of this object is in flight.
    void setUserAgent(std::string userAgent) { m_userAgent = std::move(userAgent); }

    /// Slot 1, copy: a new instance with the same user agent.
    virtual std::unique_ptr<HttpRequest> copy() const;

    /// Slot 2: the part of a header line after its first ":", trimmed of spaces; empty when
    /// the line has no ":".
    virtual std::string headerValue(std::string_view line) const;

    /// Slot 3: the part of a header line before its first ":", trimmed; empty without ":".
    virtual std::string headerName(std::string_view line) const;

    /// Slot 4, post: as get, with the post text or the post bytes as the body.
    virtual std::string post(const std::string& url, const std::string& postText = {},
                             std::string* cookieText = nullptr, std::string* returnedCookies = nullptr,
                             std::string* headerBlock = nullptr, std::string* redirectAddress = nullptr,
                             bool noRedirects = false, const std::string& postBytes = {},
                             const std::string& proxyAddress = {}, int timeout = 0, const std::string& proxyUser = {},
                             const std::string& proxyPassword = {}, int credentialsTarget = 1,
                             std::string* responseHeaders = nullptr);

    /// Slot 5, get: fetches `url` and returns the response body bytes.
    /// timeout: one of the k...Timeout values above (-1 leaves the defaults, 0 none at all,
    /// 1 gives 1000 ms, 2 or more kFifteenSecondWaitMs).
    /// proxyAddress: "<scheme>://host:port", or "host:port" for an HTTP proxy. A `url` or a
    /// proxy that address::parse() refuses (a user part among the faults) fails the request
    /// before anything is sent.
    virtual std::string get(const std::string& url, std::string* cookieText = nullptr,
                            std::string* returnedCookies = nullptr, std::string* headerBlock = nullptr,
                            std::string* redirectAddress = nullptr, bool noRedirects = false,
                            const std::string& proxyAddress = {}, int timeout = 0, const std::string& proxyUser = {},
                            const std::string& proxyPassword = {}, int credentialsTarget = 1,
                            std::string* responseHeaders = nullptr);

private:
    std::string m_userAgent = settings::kDefaultUserAgent;
};

} // namespace web
