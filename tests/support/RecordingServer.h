#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace testsupport {

/// What the server saw of one request.
struct RecordedRequest {
    std::string target;       // path and query exactly as sent
    std::string cookieHeader; // empty when there was none
    bool hadCookieHeader = false;
    std::string proxyAuthorization; // the Proxy-Authorization header; empty when there was none
    std::chrono::steady_clock::time_point arrival;
    std::string userAgent; // the User-Agent header; empty when there was none
};

/// A real HTTP server on an ephemeral 127.0.0.1 port that answers every GET through a
/// handler and records what each request carried.
class RecordingServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    explicit RecordingServer(Handler handler);
    ~RecordingServer();
    RecordingServer(const RecordingServer&) = delete;
    RecordingServer& operator=(const RecordingServer&) = delete;

    /// "http://127.0.0.1:<port>".
    std::string baseUrl() const;
    std::vector<RecordedRequest> requests() const;

private:
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<RecordedRequest> m_requests;
};

} // namespace testsupport
