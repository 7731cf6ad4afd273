#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace webtest {

/// A plain TCP listener on an ephemeral 127.0.0.1 port that records every request head byte
/// for byte (request line and header lines in wire order) and answers with whatever the
/// responder returns. An empty answer means no answer: the connection stays open and silent
/// until the listener goes. Connections are kept open for further requests. A connection that
/// opens with a TLS handshake gets 400 and is closed, as from a plain HTTP server.
class RawListener {
public:
    using Responder = std::function<std::string(const std::string& head)>;

    /// An answer that trickles: its first `atOnce` bytes go out together, then every further
    /// byte alone after `pause`, as a slow or stalling server sends it.
    struct PacedAnswer {
        std::string bytes;
        std::size_t atOnce = 0;
        std::chrono::milliseconds pause{0};
    };
    using PacedResponder = std::function<PacedAnswer(const std::string& head)>;

    explicit RawListener(Responder responder);
    explicit RawListener(PacedResponder responder);
    ~RawListener();
    RawListener(const RawListener&) = delete;
    RawListener& operator=(const RawListener&) = delete;

    int port() const { return m_port; }
    /// "http://127.0.0.1:<port>".
    std::string baseUrl() const;
    /// The request heads received so far, each up to and without the blank line.
    std::vector<std::string> heads() const;
    /// The request bodies received so far (as long as each head's Content-Length), in the
    /// order of heads().
    std::vector<std::string> bodies() const;
    int connectionsAccepted() const { return m_accepted.load(); }
    /// The answer bytes sent so far, on every connection.
    std::size_t bytesSent() const { return m_bytesSent.load(); }
    /// Waits (up to 10 s) until `count` answer bytes have been sent; true when they have.
    bool waitForBytesSent(std::size_t count) const;
    /// Waits (up to 10 s) until `count` heads have arrived; true when they have.
    bool waitForHeads(std::size_t count) const;

    /// `answer`'s head (up to and with its blank line) and its body's first byte at once, then
    /// the rest of the body a byte at a time, each after `pause`.
    static PacedAnswer trickled(const std::string& answer, std::chrono::milliseconds pause);

    /// A complete response with the given status line tail ("200 OK"), header lines and body.
    static std::string response(const std::string& status, const std::vector<std::string>& headerLines,
                                const std::string& body);

private:
    void acceptLoop();
    void serve(int socket);
    /// Sends `answer` on `socket` at its pace; false when the connection or the listener went.
    bool send(int socket, const PacedAnswer& answer);

    PacedResponder m_responder;
    int m_listenSocket = -1;
    int m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<std::size_t> m_bytesSent{0};
    std::thread m_acceptThread;
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_connections;
    std::vector<std::string> m_heads;
    std::vector<std::string> m_bodies;
};

/// The lines of a request head (split at CR LF).
std::vector<std::string> headLines(const std::string& head);

/// A loopback port on which nothing listens (bound once, then released).
int unusedPort();

} // namespace webtest
