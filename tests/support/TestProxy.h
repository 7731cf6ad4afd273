#pragma once

#include <string>
#include <vector>

#include "support/RecordingServer.h"

namespace testsupport {

/// A forward HTTP proxy on an ephemeral 127.0.0.1 port. A request without the right Basic
/// credentials gets 407 with a Basic challenge; one with them is answered by `handler`, as the
/// server named in its absolute target would answer. Records every request, challenge rounds
/// included.
class TestProxy {
public:
    TestProxy(const std::string& user, const std::string& password, RecordingServer::Handler handler);

    /// "http://127.0.0.1:<port>".
    std::string url() const { return m_server.baseUrl(); }
    /// The Proxy-Authorization value the proxy accepts: "Basic " and base64 of user:password.
    const std::string& acceptedAuthorization() const { return m_accepted; }
    std::vector<RecordedRequest> requests() const { return m_server.requests(); }
    /// Absolute targets of the requests that carried the accepted credentials.
    std::vector<std::string> admittedTargets() const;

private:
    std::string m_accepted;
    RecordingServer m_server;
};

/// Base64 of `bytes` (RFC 4648, with padding).
std::string base64(const std::string& bytes);

} // namespace testsupport
