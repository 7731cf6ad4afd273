#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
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

// The sample affiliate platform and keyword server, run in-process on a loopback port.
namespace sampleplatform {

/// How the server misbehaves, for tests of the failure paths: on every answer, or on the
/// search answers for one keyword. The kinds marked "search" change what a search answer holds
/// and leave the filter keyword list as it is; the others apply to both paths.
enum class Fault {
    None,
    Html,          // an HTML error page with status 200
    Truncated,     // search: JSON cut off in the middle (status 200, a consistent length)
    Hang,          // no answer at all; the connection is dropped after 60 s or at stop()
    Status500,     // status 500 with a short body
    Reset,         // half of the body, then the connection is reset (TCP RST)
    Slow,          // the whole answer, one byte per second
    RedirectLoop,  // 302 back to the same address, for ever
    Huge,          // a 200 MB JSON body, made as it is sent (never held in memory)
    BadUtf8,       // search: every title holds bytes that are not UTF-8
    Deep,          // search: "pageList" nested 100,000 arrays deep
    NonObjects,    // search: a "pageList" of numbers, strings, null, booleans and arrays
    PagesHuge,     // search: "pages" is 99999999999
    PagesNegative, // search: "pages" is -3
    PagesFraction, // search: "pages" is 2.5
    PagesString,   // search: "pages" is the string "2"
    Status204,     // status 204 with an empty body
    OnlyNul,       // a body of one NUL byte
};

/// Parses a fault name ("html", "reset", "pages-huge", ...; see faultNames()) or "none";
/// false for anything else.
bool parseFault(const std::string& name, Fault& fault);

/// Every fault name parseFault accepts, "none" excepted, separated by "|".
std::string faultNames();

/// The size of the Huge answer.
inline constexpr std::size_t kHugeAnswerBytes = 200u * 1000 * 1000;

struct Options {
    int port = 18080; // 0 picks a free port
    int pages = 5;    // result pages per query
    int delayMs = 0;  // added before every answer
    Fault fault = Fault::None;
    /// Faults for single search keywords (the decoded q value, UTF-8); they take the place of
    /// `fault` for that keyword's search answers.
    std::map<std::string, Fault> keywordFaults;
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
    /// The body bytes written so far by streamed faulty answers (Reset, Slow, Huge).
    std::size_t streamedBytes() const { return m_streamedBytes; }

private:
    int bind(const Options& options);
    void install();
    void pause(int milliseconds);
    bool stopping();
    // Sends `body` as `fault` has it; false when the fault leaves the answer to the caller.
    bool answerFaulty(Fault fault, const httplib::Request& request, httplib::Response& response,
                      const std::string& body, const char* contentType);

    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    Options m_options;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    int m_searchAnswers = 0;
    std::atomic<std::size_t> m_streamedBytes{0};
    std::vector<RecordedRequest> m_requests;
};

} // namespace sampleplatform
