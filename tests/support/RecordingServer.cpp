#include "support/RecordingServer.h"

#include <chrono>

#include <httplib.h>

namespace testsupport {

RecordingServer::RecordingServer(Handler handler) : m_server(std::make_unique<httplib::Server>()) {
    m_server->Get(".*", [this, handler](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard lock(m_mutex);
            m_requests.push_back(
                RecordedRequest{request.target, request.get_header_value("Cookie"), request.has_header("Cookie"),
                                request.get_header_value("Proxy-Authorization"), std::chrono::steady_clock::now(),
                                request.get_header_value("User-Agent")});
        }
        // Closing after each answer lets stop() return at once instead of waiting out the
        // keep-alive time of connections the client keeps for reuse.
        response.set_header("Connection", "close");
        handler(request, response);
    });
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // This cpp-httplib has no wait_until_ready(); the listener is up once is_running() says so.
    while (!m_server->is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

RecordingServer::~RecordingServer() {
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string RecordingServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<RecordedRequest> RecordingServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

} // namespace testsupport
