#include "SamplePlatform.h"

#include <chrono>
#include <cstring>
#include <iterator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <httplib.h>

#include "SampleCatalog.h"
#include "text/Codepage.h"

namespace sampleplatform {
namespace {

// The longest wait of the Hang fault; stop() ends it sooner.
constexpr int kHangLimitMs = 60000;
// At one byte a second, a body of 20000 bytes takes more than five hours, so a client without a
// limit on the total time waits that long.
constexpr int kSlowByteIntervalMs = 1000;
// A parser that recurses once per level needs this many nested calls.
constexpr int kDeepLevels = 100000;
constexpr const char* kJsonType = "application/json;charset=UTF-8";

struct FaultName {
    const char* name;
    Fault fault;
};

// parseFault and faultNames both read this table, so a new fault needs a row here to be selectable
// and listed. "none" has no row; parseFault handles it by itself.
constexpr FaultName kFaultNames[] = {
    {"html", Fault::Html},
    {"truncated", Fault::Truncated},
    {"hang", Fault::Hang},
    {"status500", Fault::Status500},
    {"reset", Fault::Reset},
    {"slow", Fault::Slow},
    {"redirect-loop", Fault::RedirectLoop},
    {"huge", Fault::Huge},
    {"bad-utf8", Fault::BadUtf8},
    {"deep", Fault::Deep},
    {"non-objects", Fault::NonObjects},
    {"pages-huge", Fault::PagesHuge},
    {"pages-negative", Fault::PagesNegative},
    {"pages-fraction", Fault::PagesFraction},
    {"pages-string", Fault::PagesString},
    {"status204", Fault::Status204},
    {"nul", Fault::OnlyNul},
};

// A missing parameter and an empty one look alike to the caller; makeQuery treats both as unset.
std::string param(const httplib::Request& request, const char* key) {
    return request.has_param(key) ? request.get_param_value(key) : std::string();
}

// Collects repeated parameters in order: "userType=0&userType=1" gives both values.
std::vector<std::string> params(const httplib::Request& request, const char* key) {
    std::vector<std::string> values;
    const std::size_t count = request.get_param_value_count(key);
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(request.get_param_value(key, i));
    return values;
}

// The connection a request came on, found among the process's sockets by its two ports.
int connectionSocket(int localPort, int remotePort) {
    // Skips the three standard streams. Descriptors that are not sockets fail getsockname, and
    // listening sockets fail getpeername, so only connected IPv4 sockets reach the comparison.
    // Accepted connections share the server's local port, so the remote port is what tells them
    // apart.
    for (int fd = 3; fd < 4096; ++fd) {
        sockaddr_in local{};
        sockaddr_in peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 || local.sin_family != AF_INET ||
            getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        if (ntohs(local.sin_port) == localPort && ntohs(peer.sin_port) == remotePort)
            return fd;
    }
    return -1;
}

// Makes the coming close of the connection a reset instead of an orderly end.
void resetOnClose(int localPort, int remotePort) {
    const int fd = connectionSocket(localPort, remotePort);
    // If the socket is not found, the connection simply closes in the ordinary way.
    if (fd < 0)
        return;
    // Lingering switched on with a time of zero makes close() drop unsent data and send a reset.
    // It has to be set while the socket is still open, which is why the content provider does it
    // before giving up.
    linger abort{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
}

// "pages":N of a compact answer replaced by "pages":<value>.
std::string withPages(std::string answer, const std::string& value) {
    // Searching from the paginator onwards passes over the item list. If there is no "pages"
    // member, the answer comes back unchanged.
    const std::string key = "\"paginator\":";
    const std::size_t paginator = answer.find(key);
    const std::size_t at = answer.find("\"pages\":", paginator == std::string::npos ? 0 : paginator);
    if (at == std::string::npos)
        return answer;
    // 8 is the length of "pages": with its quotes and colon. The value runs up to the next comma
    // or brace and is replaced as raw JSON, so a replacement with its own quotes becomes a string.
    const std::size_t begin = at + 8;
    std::size_t end = begin;
    while (end < answer.size() && answer[end] != ',' && answer[end] != '}')
        ++end;
    answer.replace(begin, end - begin, value);
    return answer;
}

// Every title of a compact answer begins with a byte that never occurs in UTF-8 and ends
// with a lead byte that has no continuation.
std::string withBadUtf8(const std::string& answer) {
    const std::string key = "\"title\":\"";
    std::string out;
    std::size_t from = 0;
    for (std::size_t at = answer.find(key); at != std::string::npos; at = answer.find(key, from)) {
        const std::size_t begin = at + key.size();
        std::size_t end = begin;
        // A backslash and the character after it are skipped together, so an escaped quote inside
        // a title does not end it.
        while (end < answer.size() && answer[end] != '"')
            end += answer[end] == '\\' ? 2 : 1;
        out.append(answer, from, begin - from);
        out += '\xFF';
        out.append(answer, begin, end - begin);
        out += '\xC3';
        // The closing quote is left for the next copy, which starts here; the last append takes
        // whatever follows the final title.
        from = end;
    }
    out.append(answer, from, std::string::npos);
    return out;
}

// The request target as it came (the server hands it over decoded): non-ASCII bytes, spaces
// and control characters percent-encoded again.
std::string wireTarget(const std::string& target) {
    // Makes the target fit for a Location header: a space becomes "%20" and the byte 0xE5 becomes
    // "%E5". A "%" is copied as it is, so escapes already in the target are not encoded twice.
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : target) {
        // Without the cast, a byte above 0x7F could be negative and give a wrong index into kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte >= 0x7F) {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::string deepAnswer() {
    // The brackets balance, so this is valid JSON that is hard only for its depth. The page count
    // is fixed at 3, whatever the options say.
    std::string answer = "{\"data\":{\"paginator\":{\"pages\":3},\"pageList\":";
    answer.append(kDeepLevels, '[');
    answer.append(kDeepLevels, ']');
    answer += "}}";
    return answer;
}

// Valid JSON in which no direct element of the list is an object; the one object with a title sits
// inside a nested array.
std::string nonObjectsAnswer(int pages) {
    return "{\"data\":{\"pageList\":[1,\"title\",null,true,false,[{\"title\":\"x\",\"dayLeft\":30}],2.5,"
           "\"\",[]],\"paginator\":{\"pages\":" +
           std::to_string(pages) + "}}}";
}

// The Huge answer, byte by byte from its position: one JSON document whose "pageList" repeats
// a single item until the answer is kHugeAnswerBytes long (spaces fill the rest).
class HugeAnswer {
public:
    // The first item costs its own length and each later one a comma more. With 100 bytes in the
    // middle and an item of 10, that is 1 + 90 / 11 = 9 items in 98 bytes, and 2 spaces fill the
    // rest. The middle must hold at least one item, or the unsigned subtraction wraps.
    HugeAnswer()
        : m_head("{\"data\":{\"paginator\":{\"pages\":3},\"pageList\":["),
          m_item("{\"title\":\"huge\",\"dayLeft\":30,\"auctionUrl\":\"http://item.example/huge\"}"), m_tail("]}}") {
        const std::size_t middle = kHugeAnswerBytes - m_head.size() - m_tail.size();
        m_items = 1 + (middle - m_item.size()) / (m_item.size() + 1);
        m_itemBytes = m_item.size() + (m_items - 1) * (m_item.size() + 1);
    }

    // Works from any offset without earlier calls, so the whole answer never has to be in memory.
    // offset + length must not pass kHugeAnswerBytes, or at() would read beyond the tail.
    void fill(std::size_t offset, char* out, std::size_t length) const {
        for (std::size_t k = 0; k < length; ++k)
            out[k] = at(offset + k);
    }

private:
    // The tail is tested before the items because it is placed from the end; what lies between the
    // last item and the tail becomes spaces, which JSON allows there.
    char at(std::size_t position) const {
        if (position < m_head.size())
            return m_head[position];
        if (position >= kHugeAnswerBytes - m_tail.size())
            return m_tail[position - (kHugeAnswerBytes - m_tail.size())];
        const std::size_t inside = position - m_head.size();
        if (inside >= m_itemBytes)
            return ' ';
        if (inside < m_item.size())
            return m_item[inside];
        // After the first item, the text repeats in units of a comma and an item. With an item of
        // 10 bytes, inside = 10 gives unit 0, the comma; 11 to 20 give the item's bytes 0 to 9; 21
        // is the next comma.
        const std::size_t unit = (inside - m_item.size()) % (m_item.size() + 1);
        return unit == 0 ? ',' : m_item[unit - 1];
    }

    std::string m_head;
    std::string m_item;
    std::string m_tail;
    std::size_t m_items = 0;
    std::size_t m_itemBytes = 0;
};

} // namespace

// Names must match exactly, case included. An unknown name answers false and leaves `fault` as it
// was.
bool parseFault(const std::string& name, Fault& fault) {
    if (name == "none") {
        fault = Fault::None;
        return true;
    }
    for (const FaultName& known : kFaultNames) {
        if (name == known.name) {
            fault = known.fault;
            return true;
        }
    }
    return false;
}

std::string faultNames() {
    std::string names;
    for (const FaultName& known : kFaultNames) {
        if (!names.empty())
            names += '|';
        names += known.name;
    }
    return names;
}

SamplePlatform::SamplePlatform() = default;

// A std::thread destroyed while joinable ends the process, and the handlers hold `this`, so the
// server must be finished before the members go.
SamplePlatform::~SamplePlatform() {
    stop();
}

// Clearing the stop flag lets an object be started again after stop(); otherwise pauses would
// return at once and streamed answers would break off. The recorded requests and the answer
// counter are left as they are. A running server must be stopped first, because m_server is
// replaced here.
int SamplePlatform::bind(const Options& options) {
    m_options = options;
    m_stopping = false;
    m_server = std::make_unique<httplib::Server>();
    // Answers go out as soon as they are written, not held back for the next segment.
    m_server->set_tcp_nodelay(true);
    // A restarted server binds at once even while connections of the last run linger in
    // TIME_WAIT; without SO_REUSEPORT, so a second server on a busy port still fails.
    m_server->set_socket_options([](socket_t socket) {
        int yes = 1;
        setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof(yes));
    });
    install();
    // Port 0 lets the system choose a free port. A negative result means that binding failed,
    // which is what start and run test for.
    if (options.port == 0)
        m_port = m_server->bind_to_any_port("127.0.0.1");
    else
        m_port = m_server->bind_to_port("127.0.0.1", options.port) ? options.port : -1;
    return m_port;
}

int SamplePlatform::start(const Options& options) {
    if (bind(options) < 0) {
        m_server.reset();
        return -1;
    }
    // The socket is already bound and listening here, so a client may connect as soon as start
    // returns; its connection waits until the thread accepts it.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return m_port;
}

// Blocks until the server ends, so stop() has to come from another thread. `ready` gets the real
// port after binding and before any request is handled, which matters when port 0 was asked for.
bool SamplePlatform::run(const Options& options, const std::function<void(int)>& ready) {
    if (bind(options) < 0)
        return false;
    if (ready)
        ready(m_port);
    return m_server->listen_after_bind();
}

void SamplePlatform::stop() {
    {
        // The flag changes under the lock so that a handler between testing it and going to sleep
        // cannot miss the notification. The wake-up comes before the join: a handler still in a
        // Hang pause would otherwise hold it up for as long as a minute. A second call finds no
        // thread left to join.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_server)
        m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::vector<RecordedRequest> SamplePlatform::requests() const {
    // Returns a copy made under the lock, since handlers may be adding requests meanwhile.
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void SamplePlatform::pause(int milliseconds) {
    if (milliseconds <= 0)
        return;
    std::unique_lock lock(m_mutex);
    // The wait releases the mutex, so other requests go on during a delay. The predicate ignores
    // spurious wake-ups and returns at once if stopping has already begun.
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

void SamplePlatform::install() {
    httplib::Server& server = *m_server;
    // Runs before routing, so requests for unknown paths are recorded too; Unhandled lets the
    // normal routing go on.
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({request.method, request.target, request.get_header_value("Cookie")});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Called from the server's threads, so a log function must not assume the thread that started
    // the server.
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (m_options.log)
            m_options.log(request.method + " " + request.target + " " + std::to_string(response.status));
    });

    server.Get("/items/channel/qqhd.json", [this](const httplib::Request& request, httplib::Response& response) {
        int answerNumber = 0;
        {
            // The number is copied out and the lock released before the delay: pause locks the
            // same mutex, and std::mutex cannot be locked twice by one thread.
            std::lock_guard lock(m_mutex);
            answerNumber = ++m_searchAnswers;
        }
        // The first answer sets two cookies; set_header adds rather than replaces, so both headers
        // go out. Answers 5, 10, 15 and so on renew the session cookie alone, so a client must
        // keep the other one and take over the new value. The count covers all clients together.
        if (answerNumber == 1) {
            response.set_header("Set-Cookie", "sp_sid=s1a2b3; Path=/; HttpOnly");
            response.set_header("Set-Cookie", "sp_region=cn; path=/");
        } else if (answerNumber % 5 == 0) {
            response.set_header("Set-Cookie", "sp_sid=s" + std::to_string(answerNumber) + "; Path=/; HttpOnly");
        }
        pause(m_options.delayMs);
        const std::string keyword = param(request, "q");
        // A fault set for this keyword wins over the general one, even if it is None, so one
        // keyword can work while others fail.
        const auto keywordFault = m_options.keywordFaults.find(keyword);
        const Fault fault = keywordFault != m_options.keywordFaults.end() ? keywordFault->second : m_options.fault;

        const SearchQuery query =
            makeQuery(keyword, param(request, "toPage"), param(request, "pageSize"), params(request, "userType"),
                      param(request, "startTkRate"), param(request, "endTkRate"), param(request, "startBiz30day"),
                      param(request, "startPrice"), param(request, "endPrice"));
        std::string answer;
        // This switch picks the source of the body and the next one edits it. Faults of the
        // transport, such as Reset or Slow, pass through both by default and get the complete body
        // in answerFaulty.
        switch (fault) {
        case Fault::Deep:
            answer = deepAnswer();
            break;
        case Fault::NonObjects:
            answer = nonObjectsAnswer(reportedPages(query, m_options.pages));
            break;
        default:
            answer = searchAnswer(query, m_options.pages);
            break;
        }
        switch (fault) {
        case Fault::Truncated:
            // The length header matches the shortened body, so the HTTP exchange succeeds and only
            // the JSON is broken, unlike with Reset.
            answer.resize(answer.size() / 2);
            break;
        case Fault::BadUtf8:
            answer = withBadUtf8(answer);
            break;
        case Fault::PagesHuge:
            // Too large for a 32-bit integer.
            answer = withPages(std::move(answer), "99999999999");
            break;
        case Fault::PagesNegative:
            answer = withPages(std::move(answer), "-3");
            break;
        case Fault::PagesFraction:
            answer = withPages(std::move(answer), "2.5");
            break;
        case Fault::PagesString:
            answer = withPages(std::move(answer), "\"2\"");
            break;
        default:
            break;
        }
        if (!answerFaulty(fault, request, response, answer, kJsonType))
            response.set_content(answer, kJsonType);
    });

    // Follows the general fault only, not those set per keyword. Faults that edit the search body,
    // such as Truncated or BadUtf8, leave this list whole.
    server.Get("/keywords/guolv.txt", [this](const httplib::Request& request, httplib::Response& response) {
        pause(m_options.delayMs);
        // The list goes out as GBK with no charset in its type, so the client has to know the
        // encoding.
        const std::string list = text::utf8ToGbk(filterKeywordsUtf8());
        if (!answerFaulty(m_options.fault, request, response, list, "text/plain"))
            response.set_content(list, "text/plain");
    });
}

bool SamplePlatform::stopping() {
    // Streaming callbacks ask this between writes, without holding the mutex themselves.
    std::lock_guard lock(m_mutex);
    return m_stopping;
}

bool SamplePlatform::answerFaulty(Fault fault, const httplib::Request& request, httplib::Response& response,
                                  const std::string& body, const char* contentType) {
    // True means the response is complete and the caller must not set a body; false means it was
    // left untouched. The content providers below run after the handler has returned, so they
    // capture copies of the body and ports instead of references.
    switch (fault) {
    case Fault::Html:
        // The status is not set to an error, so a client has to notice from the content that this
        // is no JSON.
        response.set_content("<html><head><title>系统繁忙</title></head><body><h1>系统繁忙，请稍后再试</h1>"
                             "</body></html>",
                             "text/html;charset=UTF-8");
        return true;
    case Fault::Status500:
        response.status = 500;
        response.set_content("Internal Server Error", "text/plain");
        return true;
    case Fault::Hang:
        // Not even the headers go out until this wait ends, by its limit or by stop().
        pause(kHangLimitMs);
        // Headers go out, the promised body never does: the connection just closes.
        response.set_content_provider(1, "text/plain",
                                      [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
        return true;
    case Fault::Status204:
        response.status = 204;
        return true;
    case Fault::OnlyNul:
        // The count constructor keeps the NUL as a one-byte body; a "\0" literal would give an
        // empty string.
        response.set_content(std::string(1, '\0'), contentType);
        return true;
    case Fault::RedirectLoop:
        // Points back at the same request, so a client that follows it comes here again, and each
        // round is recorded and counted as a new request.
        response.set_redirect(wireTarget(request.target), 302);
        return true;
    case Fault::Reset: {
        // The full length is announced; after half of it the connection is reset.
        const std::size_t half = body.size() / 2;
        response.set_content_provider(
            body.size(), contentType,
            [this, body, half, localPort = request.local_port,
             remotePort = request.remote_port](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // The first call sends the first half; the next one starts at `half` and resets
                // the connection. A body of one byte has half = 0 and is reset before any of it is
                // sent.
                if (offset < half) {
                    if (!sink.write(body.data() + offset, half - offset))
                        return false;
                    m_streamedBytes += half - offset;
                    return true;
                }
                resetOnClose(localPort, remotePort);
                return false;
            });
        return true;
    }
    case Fault::Slow:
        response.set_content_provider(body.size(), contentType,
                                      [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                          // The first byte goes out at once and each later one
                                          // after a pause. stop() cuts that pause short, and the
                                          // stopping test then ends the answer.
                                          if (offset > 0)
                                              pause(kSlowByteIntervalMs);
                                          if (stopping() || !sink.write(body.data() + offset, 1))
                                              return false;
                                          ++m_streamedBytes;
                                          return true;
                                      });
        return true;
    case Fault::Huge: {
        // Copies of the callback share this one generator, which lives until the last of them is
        // gone.
        auto huge = std::make_shared<HugeAnswer>();
        response.set_content_provider(kHugeAnswerBytes, contentType,
                                      [this, huge](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                          char chunk[64 * 1024];
                                          // `length` may be all that remains, so a call writes at
                                          // most 64 KiB; that keeps the buffer small and lets
                                          // stop() take effect between chunks.
                                          const std::size_t size = std::min(length, sizeof chunk);
                                          huge->fill(offset, chunk, size);
                                          if (stopping() || !sink.write(chunk, size))
                                              return false;
                                          m_streamedBytes += size;
                                          return true;
                                      });
        return true;
    }
    // None and the faults that were already worked into the body end up here and are sent
    // normally.
    default:
        return false;
    }
}

} // namespace sampleplatform
