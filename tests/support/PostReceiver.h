#pragma once

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace testsupport {

/// One POST as a PostReceiver saw it.
struct Received {
    std::string path; // decoded, as the server reads it
    std::map<std::string, std::string> query;
    std::string body;
    std::string authorization;
};

/// A loopback robot or webhook on an ephemeral 127.0.0.1 port: answers each POST with the
/// next of its planned answers (the last one repeating); an answer marked `hang` keeps the
/// connection without answering until the receiver goes.
class Receiver {
public:
    struct Answer {
        int status;
        std::string body;
        bool hang = false;
    };
    explicit Receiver(std::vector<Answer> answers);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    /// "http://127.0.0.1:<port><path>".
    std::string url(const std::string& path) const;
    std::vector<Received> received() const;
    /// Answers from now on with `answers`.
    void setAnswers(std::vector<Answer> answers);

private:
    std::vector<Answer> m_answers;
    std::size_t m_answered = 0;
    std::unique_ptr<httplib::Server> m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stopping = false;
    std::vector<Received> m_received;
};

} // namespace testsupport
