/*
 * Runs an HTTP server on its own thread that notes each POST and replies from a planned list. The
 * handler, the test's calls and the destructor share the answers, the record and the stop flag
 * under one mutex. A hanging request sleeps on the condition variable until the destructor sets
 * the flag.
 */
#include "support/PostReceiver.h"

#include <httplib.h>

namespace testsupport {

Receiver::Receiver(std::vector<Answer> answers)
    : m_answers(std::move(answers)), m_server(std::make_unique<httplib::Server>()) {
    m_server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Answer answer;
        {
            std::lock_guard lock(m_mutex);
            Received received{request.path, {}, request.body, request.get_header_value("Authorization")};
            for (const auto& [name, value] : request.params)
                received.query[name] = value;
            m_received.push_back(received);
            ++m_answered;
            // With two answers, requests 1, 2 and 3 take index 0, 1 and 1. The list must hold at
            // least one answer, or the index would wrap.
            answer = m_answers[std::min(m_answered, m_answers.size()) - 1];
        }
        if (answer.hang) {
            // Waiting gives the mutex up, so other requests and received() go on meanwhile.
            std::unique_lock lock(m_mutex);
            m_released.wait(lock, [this] { return m_stopping; });
            return;
        }
        response.status = answer.status;
        response.set_content(answer.body, "application/json");
    });
    // One request per connection: a kept-alive one would hold the receiver's end for seconds.
    m_server->set_keep_alive_max_count(1);
    m_port = m_server->bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() before the loop runs would be lost, and the loop would never end.
    while (!m_server->is_running())
        std::this_thread::yield();
}

Receiver::~Receiver() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    // Hanging handlers have to be woken before the join, which would otherwise wait for them
    // forever.
    m_released.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string Receiver::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<Received> Receiver::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void Receiver::setAnswers(std::vector<Answer> answers) {
    std::lock_guard lock(m_mutex);
    m_answers = std::move(answers);
    // Counting starts over so that the next POST gets the first new answer; the requests already
    // noted stay.
    m_answered = 0;
}

} // namespace testsupport
