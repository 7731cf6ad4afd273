#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

// The sample affiliate platform and keyword server, run in-process on a loopback port.
namespace sampleplatform {

/// How the server misbehaves on every answer, for tests of the failure paths.
enum class Fault {
    None,
    Html,      // an HTML error page with status 200
    Truncated, // JSON cut off in the middle (status 200, a consistent length)
    Hang,      // no answer at all; the connection is dropped after 60 s or at stop()
    Status500, // status 500 with a short body
};

/// Parses "html", "truncated", "hang", "status500" (and "none"); false for anything else.
bool parseFault(const std::string& name, Fault& fault);

struct Options {
    int port = 18080; // 0 picks a free port
    int pages = 5;    // result pages per query
    int delayMs = 0;  // added before every answer
    Fault fault = Fault::None;
    /// Receives one line per request ("GET /path?query 200"); none when empty.
    std::function<void(const std::string&)> log;
};

/// One request as the server saw it.
struct RecordedRequest {
    std::string method;
    std::string target; // path with query, as sent
    std::string cookie; // the Cookie header, empty when none
};

/// Serves GET /items/channel/qqhd.json (the item search) and GET /keywords/guolv.txt (the
/// filter keyword list in GBK) on 127.0.0.1. The first search answer of a server run sets a
/// cookie, and every 5th one changes it.
class SamplePlatform {
public:
    SamplePlatform();
    ~SamplePlatform();
    SamplePlatform(const SamplePlatform&) = delete;
    SamplePlatform& operator=(const SamplePlatform&) = delete;

    /// Binds and starts serving on a thread of its own. Answers the port, or -1 when the port
    /// cannot be bound.
    int start(const Options& options);
    /// Stops serving and wakes any hanging answer; waits for the server thread. Idempotent.
    void stop();
    /// Runs on the calling thread until stop() (from another thread or a signal handler's
    /// helper). start() must not have been called.
    bool run(const Options& options, const std::function<void(int port)>& ready);

    int port() const { return m_port; }
    std::vector<RecordedRequest> requests() const;

private:
    int bind(const Options& options);
    void install();
    void pause(int milliseconds);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    Options m_options;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_searchAnswers = 0;
    std::vector<RecordedRequest> m_requests;
};

} // namespace sampleplatform
