#include "web/HttpRequest.h"

#include <utility>
#include <vector>

#include "text/Codepage.h"
#include "text/GbkText.h"
#include "web/Cookies.h"
#include "web/TransferBackend.h"
#include "web/Encoding.h"
#include "web/ResponseHeaders.h"

namespace web {
namespace {

struct RequestArguments {
    const std::string& url;
    const std::string* body;
    std::string* cookieText;
    std::string* returnedCookies;
    std::string* headerBlock;
    std::string* redirectAddress;
    bool noRedirects;
    const std::string& proxyAddress;
    int timeout;
    const std::string& proxyUser;
    const std::string& proxyPassword;
    int credentialsTarget;
    std::string* responseHeaders;
    const std::string& userAgent;
};

// Accepts bytes 0x21 to 0x7E except colon and semicolon; one space, control or non-ASCII byte
// refuses the whole name.
bool isHeaderName(std::string_view name) {
    if (name.empty())
        return false;
    for (char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F || c == ':' || c == ';')
            return false;
    }
    return true;
}

// The request headers set by name: setting a name again (in any letter case) replaces the
// earlier header in its place, so every name goes out once and in the order first set.
class RequestHeaders {
public:
    // A refused header is dropped silently, and an earlier one of the same name stays as it was.
    void set(std::string name, std::string value) {
        // A value that could end the header line early would let it forge further lines.
        if (!isHeaderName(name) || value.find_first_of("\r\n") != std::string::npos)
            return;
        for (auto& header : m_headers) {
            if (text::equalsIgnoringCase(header.first, name)) {
                // The new spelling wins too: setting "cookie" after "Cookie" sends "cookie" in the
                // first one's position.
                header = {std::move(name), std::move(value)};
                return;
            }
        }
        m_headers.emplace_back(std::move(name), std::move(value));
    }

    /// The headers in their wire form, in order.
    std::vector<std::pair<std::string, std::string>> onTheWire() const {
        std::vector<std::pair<std::string, std::string>> wire;
        for (const auto& [name, value] : m_headers)
            wire.emplace_back(name, detail::wireText(value));
        return wire;
    }

private:
    std::vector<std::pair<std::string, std::string>> m_headers;
};

void completeHeaderBlock(std::string& block, const std::string& url, const std::string& userAgent) {
    auto contains = [&block](std::string_view what) { return text::find(block, what) != 0; };
    if (block.empty())
        block = "Accept: */*";
    else if (!contains("Accept:"))
        block += "\r\nAccept: */*";
    // The address in its wire form, as in the request line: no byte of it can end the line.
    if (!contains("Referer:"))
        block += "\r\nReferer: " + detail::wireUrl(url);
    if (!contains("Accept-Language:"))
        block += "\r\nAccept-Language: zh-cn";
    if (!contains("User-Agent:"))
        block += "\r\nUser-Agent: " + userAgent;
    if (!contains("Content-Type:"))
        block += "\r\nContent-Type: application/x-www-form-urlencoded";
}

// Values below -1 count as no time-out: -2 makes a budget of -2000 and returns {0, 0}, which also
// lifts the bound on the whole transfer. The default {} is {-1, 0}, which keeps that bound.
detail::TransferTimeouts timeoutsFor(int timeout) {
    if (timeout == kDefaultTimeouts)
        return {};
    const long budget = timeout >= kFifteenSecondTimeout ? kFifteenSecondWaitMs : timeout * 1000L;
    if (budget <= 0)
        return {0, 0};
    return {budget, budget};
}

// Credentials count only together with a proxy address, and a password only together with a user;
// otherwise the request keeps its empty defaults.
void applyProxy(detail::TransferRequest& request, const RequestArguments& args) {
    if (args.proxyAddress.empty())
        return;
    // "host:port" is the named proxy server of the request object: an HTTP proxy.
    const bool schemeGiven = args.proxyAddress.find("://") != std::string::npos;
    request.proxy = detail::wireText(schemeGiven ? args.proxyAddress : "http://" + args.proxyAddress);
    if (args.proxyUser.empty())
        return;
    request.user = detail::wireText(args.proxyUser);
    request.password = detail::wireText(args.proxyPassword);
    request.credentialsTarget = args.credentialsTarget;
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string joined;
    for (const std::string& line : lines) {
        if (!joined.empty())
            joined += "\r\n";
        joined += line;
    }
    return joined;
}

std::string performRequest(const RequestArguments& args) {
    std::string ownCookieText;
    std::string ownReturnedCookies;
    std::string ownHeaderBlock;
    std::string ownRedirectAddress;
    std::string ownResponseHeaders;
    std::string& cookieText = args.cookieText != nullptr ? *args.cookieText : ownCookieText;
    std::string& returnedCookies = args.returnedCookies != nullptr ? *args.returnedCookies : ownReturnedCookies;
    std::string& headerBlock = args.headerBlock != nullptr ? *args.headerBlock : ownHeaderBlock;
    std::string& redirectAddress = args.redirectAddress != nullptr ? *args.redirectAddress : ownRedirectAddress;
    std::string& responseHeaders = args.responseHeaders != nullptr ? *args.responseHeaders : ownResponseHeaders;

    detail::TransferRequest request;
    request.timeouts = timeoutsFor(args.timeout);
    applyProxy(request, args);
    request.url = detail::wireUrl(args.url);
    request.postBody = args.body;
    request.followRedirects = !args.noRedirects;

    completeHeaderBlock(headerBlock, args.url, args.userAgent);
    HttpRequest lineReader;
    RequestHeaders headers;
    if (!cookieText.empty())
        headers.set("Cookie", cookieText);
    for (const std::string& line : text::split(headerBlock, "\r\n")) {
        if (line.empty() || text::find(line, ":") == 0)
            continue;
        headers.set(lineReader.headerName(line), lineReader.headerValue(line));
    }
    request.headers = headers.onTheWire();

    detail::TransferResult result = detail::runTransfer(request);
    std::string body = std::move(result.body);
    responseHeaders = text::utf8ToGbk(joinLines(result.headerLines));

    scanResponseHeaders(responseHeaders, redirectAddress, returnedCookies);
    mergeCookies(cookieText, returnedCookies);
    return body;
}

} // namespace

HttpRequest::~HttpRequest() = default;

std::unique_ptr<HttpRequest> HttpRequest::copy() const {
    return std::make_unique<HttpRequest>(m_userAgent);
}

// text::find counts from 1, so the colon's position is also the 0-based index just after it: in
// "Host: a:80" it is 5, and the result is "a:80".
std::string HttpRequest::headerValue(std::string_view line) const {
    const std::size_t colon = text::find(line, ":");
    return colon == 0 ? std::string() : text::trimSpaces(line.substr(colon));
}

std::string HttpRequest::headerName(std::string_view line) const {
    const std::size_t colon = text::find(line, ":");
    return colon == 0 ? std::string() : text::trimSpaces(line.substr(0, colon - 1));
}

std::string HttpRequest::post(const std::string& url, const std::string& postText, std::string* cookieText,
                              std::string* returnedCookies, std::string* headerBlock, std::string* redirectAddress,
                              bool noRedirects, const std::string& postBytes, const std::string& proxyAddress,
                              int timeout, const std::string& proxyUser, const std::string& proxyPassword,
                              int credentialsTarget, std::string* responseHeaders) {
    // The post text travels as UTF-8, as every other text does; post bytes go out as they are.
    const std::string body = postBytes.empty() ? detail::wireText(postText) : postBytes;
    return performRequest({url, &body, cookieText, returnedCookies, headerBlock, redirectAddress, noRedirects,
                           proxyAddress, timeout, proxyUser, proxyPassword, credentialsTarget, responseHeaders,
                           m_userAgent});
}

std::string HttpRequest::get(const std::string& url, std::string* cookieText, std::string* returnedCookies,
                             std::string* headerBlock, std::string* redirectAddress, bool noRedirects,
                             const std::string& proxyAddress, int timeout, const std::string& proxyUser,
                             const std::string& proxyPassword, int credentialsTarget, std::string* responseHeaders) {
    return performRequest({url, nullptr, cookieText, returnedCookies, headerBlock, redirectAddress, noRedirects,
                           proxyAddress, timeout, proxyUser, proxyPassword, credentialsTarget, responseHeaders,
                           m_userAgent});
}

} // namespace web
