/*
 * Puts a Basic credential check in front of a recording HTTP server, so that a test can tell which
 * requests got past the login. The expected header value is built once, and both the live check
 * and the later filtering of the record compare against that one string.
 */
#include "support/TestProxy.h"

#include <httplib.h>

namespace testsupport {

std::string base64(const std::string& bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap for an empty or one-byte input.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], kDigits[n & 63]};
    }
    if (i + 1 == bytes.size()) {
        // One byte left: "a" is 0x61, so n is 0x610000, the digits are 24 and 16, and the text is
        // "YQ==".
        const unsigned n = static_cast<unsigned char>(bytes[i]) << 16;
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const unsigned n =
            (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += {kDigits[n >> 18], kDigits[(n >> 12) & 63], kDigits[(n >> 6) & 63], '='};
    }
    return out;
}

// m_accepted is declared before m_server, so it is set before the handler can read it through
// this.
TestProxy::TestProxy(const std::string& user, const std::string& password, RecordingServer::Handler handler)
    : m_accepted("Basic " + base64(user + ":" + password)),
      m_server([this, handler](const httplib::Request& request, httplib::Response& response) {
          if (request.get_header_value("Proxy-Authorization") != m_accepted) {
              response.status = 407;
              response.set_header("Proxy-Authenticate", "Basic realm=\"test\"");
              return;
          }
          handler(request, response);
      }) {}

std::vector<std::string> TestProxy::admittedTargets() const {
    std::vector<std::string> targets;
    for (const RecordedRequest& request : m_server.requests())
        if (request.proxyAuthorization == m_accepted)
            targets.push_back(request.target);
    return targets;
}

} // namespace testsupport
