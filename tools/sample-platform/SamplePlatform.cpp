#include "SamplePlatform.h"

#include <chrono>

#include <httplib.h>

#include "SampleCatalog.h"
#include "text/Codepage.h"

namespace sampleplatform {
namespace {

constexpr int kHangLimitMs = 60000;
constexpr const char* kJsonType = "application/json;charset=UTF-8";

std::string param(const httplib::Request& request, const char* key) {
    return request.has_param(key) ? request.get_param_value(key) : std::string();
}

std::vector<std::string> params(const httplib::Request& request, const char* key) {
    std::vector<std::string> values;
    const std::size_t count = request.get_param_value_count(key);
    for (std::size_t i = 0; i < count; ++i)
        values.push_back(request.get_param_value(key, i));
    return values;
}

} // namespace

bool parseFault(const std::string& name, Fault& fault) {
    if (name == "none")
        fault = Fault::None;
    else if (name == "html")
        fault = Fault::Html;
    else if (name == "truncated")
        fault = Fault::Truncated;
    else if (name == "hang")
        fault = Fault::Hang;
    else if (name == "status500")
        fault = Fault::Status500;
    else
        return false;
    return true;
}

SamplePlatform::SamplePlatform() = default;

SamplePlatform::~SamplePlatform() {
    stop();
}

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
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    return m_port;
}

bool SamplePlatform::run(const Options& options, const std::function<void(int)>& ready) {
    if (bind(options) < 0)
        return false;
    if (ready)
        ready(m_port);
    return m_server->listen_after_bind();
}

void SamplePlatform::stop() {
    {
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
    std::lock_guard lock(m_mutex);
    return m_requests;
}

void SamplePlatform::pause(int milliseconds) {
    if (milliseconds <= 0)
        return;
    std::unique_lock lock(m_mutex);
    m_wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

void SamplePlatform::install() {
    httplib::Server& server = *m_server;
    server.set_pre_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_requests.push_back({request.method, request.target, request.get_header_value("Cookie")});
        return httplib::Server::HandlerResponse::Unhandled;
    });
    server.set_logger([this](const httplib::Request& request, const httplib::Response& response) {
        if (m_options.log)
            m_options.log(request.method + " " + request.target + " " + std::to_string(response.status));
    });

    // Applies the configured fault; true when it has produced the answer.
    auto faulty = [this](httplib::Response& response) {
        pause(m_options.delayMs);
        switch (m_options.fault) {
        case Fault::None:
            return false;
        case Fault::Html:
            response.set_content("<html><head><title>系统繁忙</title></head><body><h1>系统繁忙，请稍后再试</h1>"
                                 "</body></html>",
                                 "text/html;charset=UTF-8");
            return true;
        case Fault::Status500:
            response.status = 500;
            response.set_content("Internal Server Error", "text/plain");
            return true;
        case Fault::Hang:
            pause(kHangLimitMs);
            // Headers go out, the promised body never does: the connection just closes.
            response.set_content_provider(1, "text/plain",
                                          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return true;
        case Fault::Truncated:
            return false;
        }
        return false;
    };

    server.Get(
        "/items/channel/qqhd.json", [this, faulty](const httplib::Request& request, httplib::Response& response) {
            int answerNumber = 0;
            {
                std::lock_guard lock(m_mutex);
                answerNumber = ++m_searchAnswers;
            }
            if (answerNumber == 1) {
                response.set_header("Set-Cookie", "sp_sid=s1a2b3; Path=/; HttpOnly");
                response.set_header("Set-Cookie", "sp_region=cn; path=/");
            } else if (answerNumber % 5 == 0) {
                response.set_header("Set-Cookie", "sp_sid=s" + std::to_string(answerNumber) + "; Path=/; HttpOnly");
            }
            if (faulty(response))
                return;
            const SearchQuery query =
                makeQuery(param(request, "q"), param(request, "toPage"), param(request, "pageSize"),
                          params(request, "userType"), param(request, "startTkRate"), param(request, "endTkRate"),
                          param(request, "startBiz30day"), param(request, "startPrice"), param(request, "endPrice"));
            std::string answer = searchAnswer(query, m_options.pages);
            if (m_options.fault == Fault::Truncated)
                answer.resize(answer.size() / 2);
            response.set_content(answer, kJsonType);
        });

    server.Get("/keywords/guolv.txt", [faulty](const httplib::Request&, httplib::Response& response) {
        if (faulty(response))
            return;
        std::string list = text::utf8ToGbk(filterKeywordsUtf8());
        response.set_content(list, "text/plain");
    });
}

} // namespace sampleplatform
