/*
 * Serves scripted HTTP answers over real loopback sockets and keeps what the clients sent. One
 * thread accepts connections and starts a further thread for each, which collects bytes until a
 * request is whole, records it, asks the responder for an answer and sends that at the wanted
 * pace. The recorded heads and bodies and the list of connection threads share one mutex, while
 * the counters and the stop flag are atomic. Blocking waits are cut into short polls so that the
 * destructor's stop flag is noticed; it then joins the threads before it closes the listening
 * socket.
 */
#include "RawListener.h"

#include <algorithm>
#include <chrono>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace webtest {
namespace {

// The longest a thread waits before it looks at m_stopping again, and so roughly the delay each
// one adds when the listener is destroyed.
constexpr int kPollMs = 20;

#ifdef _WIN32
using SocketLength = int;
constexpr int kSendFlags = 0;
void closeSocket(int fd) {
    ::closesocket(static_cast<SOCKET>(fd));
}
int pollSockets(pollfd* entries, unsigned long count, int timeoutMs) {
    return ::WSAPoll(entries, count, timeoutMs);
}
// Winsock is started once for the process, before the first socket.
struct WinsockStart {
    WinsockStart() {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
};
void startSockets() {
    static WinsockStart started;
}
#else
using SocketLength = socklen_t;
// A client may drop the connection in the middle of an answer; without this flag the next send
// could raise SIGPIPE and end the whole test process instead of returning an error.
constexpr int kSendFlags = MSG_NOSIGNAL;
void closeSocket(int fd) {
    ::close(fd);
}
int pollSockets(pollfd* entries, nfds_t count, int timeoutMs) {
    return ::poll(entries, count, timeoutMs);
}
void startSockets() {}
#endif

// Returns the listening socket, or -1 with `port` left as it was.
int listenOnLoopback(int& port) {
    startSockets();
    // Winsock's SOCKET is an unsigned handle that fits an int for the life of a test process.
    const int fd = static_cast<int>(::socket(AF_INET, SOCK_STREAM, 0));
    if (fd < 0)
        return -1;
#ifndef _WIN32
    // On Windows SO_REUSEADDR would let two listeners share a port; there the default is right.
    int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
#endif
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free one; getsockname below overwrites the address with the
    // port really bound.
    address.sin_port = 0;
    SocketLength length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        closeSocket(fd);
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

bool readable(int fd) {
    pollfd entry{};
    entry.fd = fd;
    entry.events = POLLIN;
    // A hang-up or socket error also counts as readable, so the caller's next recv or accept
    // reports it; a time-out (0) and a failed poll (-1) both give false.
    return pollSockets(&entry, 1, kPollMs) > 0;
}

std::size_t contentLength(const std::string& head) {
    for (const std::string& line : headLines(head)) {
        // "Content-Length:" is 15 characters long, so a longer line has something after the colon;
        // stoul skips the space before the number. Only these two spellings are recognised, and a
        // head without either counts as having no body.
        if (line.size() > 15 && (line.rfind("Content-Length:", 0) == 0 || line.rfind("content-length:", 0) == 0))
            return static_cast<std::size_t>(std::stoul(line.substr(15)));
    }
    return 0;
}

} // namespace

std::vector<std::string> headLines(const std::string& head) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at <= head.size()) {
        const std::size_t end = head.find("\r\n", at);
        if (end == std::string::npos) {
            // The last line of a recorded head has no CR LF of its own and is taken here: "a\r\nb"
            // gives "a" and "b". Text that ends in CR LF gets no empty line added, and an empty
            // head gives no lines.
            if (at < head.size())
                lines.push_back(head.substr(at));
            break;
        }
        lines.push_back(head.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

// Closing the socket leaves only the number, so a connection to it is refused; the result is 0
// when no listener could be opened.
int unusedPort() {
    int port = 0;
    const int fd = listenOnLoopback(port);
    if (fd >= 0)
        closeSocket(fd);
    return port;
}

RawListener::RawListener(Responder responder)
    : RawListener(PacedResponder([responder = std::move(responder)](const std::string& head) {
          std::string bytes = responder(head);
          // The size is taken before the string is moved away. With atOnce equal to the full
          // length, send() never reaches its pause.
          const std::size_t size = bytes.size();
          return PacedAnswer{std::move(bytes), size, {}};
      })) {}

RawListener::RawListener(PacedResponder responder) : m_responder(std::move(responder)) {
    // Socket and port are set before the accept thread starts, so that thread and port() can read
    // them without a lock.
    m_listenSocket = listenOnLoopback(m_port);
    m_acceptThread = std::thread([this] { acceptLoop(); });
}

RawListener::~RawListener() {
    m_stopping = true;
    // Joined first, because only the accept thread adds to m_connections; after this the vector
    // can be walked without the lock.
    m_acceptThread.join();
    for (std::thread& connection : m_connections)
        connection.join();
    if (m_listenSocket >= 0)
        closeSocket(m_listenSocket);
}

std::string RawListener::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<std::string> RawListener::heads() const {
    std::lock_guard lock(m_mutex);
    return m_heads;
}

std::vector<std::string> RawListener::bodies() const {
    std::lock_guard lock(m_mutex);
    return m_bodies;
}

bool RawListener::waitForHeads(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (heads().size() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

bool RawListener::waitForBytesSent(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (bytesSent() >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

RawListener::PacedAnswer RawListener::trickled(const std::string& answer, std::chrono::milliseconds pause) {
    const std::size_t headEnd = answer.find("\r\n\r\n");
    // The first body byte goes with the head, as a server that writes the head and then starts
    // on the body sends them: the client then has body bytes waiting when it first reads.
    return {answer, headEnd == std::string::npos ? answer.size() : std::min(answer.size(), headEnd + 5), pause};
}

std::string RawListener::response(const std::string& status, const std::vector<std::string>& headerLines,
                                  const std::string& body) {
    std::string text = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& line : headerLines)
        text += line + "\r\n";
    // The length is added here for every response, so header lines must come without a line end
    // and without a Content-Length of their own.
    text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    return text;
}

void RawListener::acceptLoop() {
    while (!m_stopping && m_listenSocket >= 0) {
        if (!readable(m_listenSocket))
            continue;
        const int fd = static_cast<int>(::accept(m_listenSocket, nullptr, nullptr));
        if (fd < 0)
            continue;
        ++m_accepted;
        std::lock_guard lock(m_mutex);
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void RawListener::serve(int fd) {
    std::string buffer;
    char chunk[4096];
    while (!m_stopping) {
        // A TLS handshake where a request line belongs: answered as a plain HTTP server does,
        // with 400 and the connection closed.
        if (!buffer.empty() && buffer[0] == '\x16') {
            static constexpr std::string_view kBadRequest =
                "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            ::send(fd, kBadRequest.data(), static_cast<int>(kBadRequest.size()), kSendFlags);
            break;
        }
        const std::size_t headEnd = buffer.find("\r\n\r\n");
        if (headEnd != std::string::npos) {
            const std::string head = buffer.substr(0, headEnd);
            // A head of 30 bytes with Content-Length 5 makes a request of 30 + 4 + 5 = 39 bytes;
            // with fewer in the buffer the loop goes on reading.
            const std::size_t total = headEnd + 4 + contentLength(head);
            if (buffer.size() >= total) {
                const std::string body = buffer.substr(headEnd + 4, total - headEnd - 4);
                // Bytes beyond this request stay in the buffer, so a following request that came
                // in the same read is handled without waiting for the socket.
                buffer.erase(0, total);
                {
                    std::lock_guard lock(m_mutex);
                    // Recorded before the responder runs, so waitForHeads() also returns for a
                    // request that is never answered. Head and body go in under one lock and keep
                    // the same index.
                    m_heads.push_back(head);
                    m_bodies.push_back(body);
                }
                const PacedAnswer answer = m_responder(head);
                if (answer.bytes.empty()) {
                    while (!m_stopping)
                        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                    break;
                }
                if (!send(fd, answer))
                    break;
                continue;
            }
        }
        if (!readable(fd))
            continue;
        const auto n = ::recv(fd, chunk, sizeof chunk, 0);
        // 0 means the client closed its side, a negative value an error; either ends this
        // connection only.
        if (n <= 0)
            break;
        buffer.append(chunk, static_cast<std::size_t>(n));
    }
    closeSocket(fd);
}

bool RawListener::send(int fd, const PacedAnswer& answer) {
    std::size_t sent = 0;
    while (sent < answer.bytes.size()) {
        if (sent >= answer.atOnce) {
            // The pause is the server's own behaviour; it ends early when the listener goes.
            const auto due = std::chrono::steady_clock::now() + answer.pause;
            while (!m_stopping && std::chrono::steady_clock::now() < due)
                std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                    due - std::chrono::steady_clock::now(), std::chrono::milliseconds(kPollMs)));
            if (m_stopping)
                return false;
        }
        // With 50 bytes and atOnce 45, the first burst is 45 and five single bytes follow, each
        // after the pause. If the system takes only part of the burst, the rest of the 45 goes out
        // without a pause.
        const std::size_t burst = std::min(sent < answer.atOnce ? answer.atOnce - sent : 1, answer.bytes.size() - sent);
        const auto n = ::send(fd, answer.bytes.data() + sent, static_cast<int>(burst), kSendFlags);
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
        // Counted after the system has taken the bytes, so waitForBytesSent() cannot return ahead
        // of the send.
        m_bytesSent += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace webtest
