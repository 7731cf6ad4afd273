// The request object and the plain GET against an https server of the test's own that offers
// HTTP/2: both must speak HTTP/1.1, so that the response header scan sees the header names as
// HTTP/1.1 writes them, and must still verify the server's certificate.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <curl/curl.h>

#include "support/TempDir.h"
#include "web/HttpRequest.h"
#include "web/PlainGet.h"
#include "web/Transfer.h"

extern char** environ;

namespace {

using testing::Each;
using testing::ElementsAre;

// A python3 script of this folder in a process of its own, which prints the port it listens
// on before it serves; the process is ended with the object. -B: the scripts' shared module
// leaves no bytecode cache in the source tree.
class ScriptProcess {
public:
    ScriptProcess(const std::string& script, std::vector<std::string> arguments) {
        int pipeEnds[2];
        if (::pipe(pipeEnds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        arguments.insert(arguments.begin(),
                         {"/usr/bin/python3", "-B", std::string(KESTRAVA_WEB_TEST_DIR) + "/" + script});
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeEnds[1]);
        FILE* output = ::fdopen(pipeEnds[0], "r");
        if (output == nullptr || std::fscanf(output, "%d", &m_port) != 1)
            m_port = 0;
        if (output != nullptr)
            std::fclose(output);
    }
    ~ScriptProcess() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ScriptProcess(const ScriptProcess&) = delete;
    ScriptProcess& operator=(const ScriptProcess&) = delete;

    /// 0 when the script did not start.
    int port() const { return m_port; }

private:
    pid_t m_pid = -1;
    int m_port = 0;
};

std::vector<std::string> fileLines(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// tests/web/https_server.py with a certificate made for 127.0.0.1.
class HttpsServer {
public:
    explicit HttpsServer(const std::filesystem::path& folder)
        : m_certificate(folder / "cert.pem"), m_log(folder / "requests.log") {
        const std::filesystem::path key = folder / "key.pem";
        const std::string makeCertificate = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                                            "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                                            key.string() + "' -out '" + m_certificate.string() + "' 2>/dev/null";
        if (std::system(makeCertificate.c_str()) == 0)
            m_process = std::make_unique<ScriptProcess>(
                "https_server.py", std::vector<std::string>{m_certificate.string(), key.string(), m_log.string()});
    }

    bool running() const { return m_process && m_process->port() > 0; }
    std::string hostAndPort() const { return "127.0.0.1:" + std::to_string(m_process->port()); }
    std::string url(const std::string& path) const { return "https://" + hostAndPort() + path; }
    const std::filesystem::path& certificate() const { return m_certificate; }

    /// "<protocol> <path> <cookie>" for every request so far.
    std::vector<std::string> requests() const { return fileLines(m_log); }

private:
    std::filesystem::path m_certificate;
    std::filesystem::path m_log;
    std::unique_ptr<ScriptProcess> m_process;
};

// tests/web/tunnel_proxy.py: HTTP CONNECT with Basic credentials and SOCKS5 with a user name
// and password, on one port.
class TunnelProxy {
public:
    TunnelProxy(const std::filesystem::path& folder, const std::string& user, const std::string& password)
        : m_log(folder / "tunnels.log"), m_process("tunnel_proxy.py", {user, password, m_log.string()}) {}

    bool running() const { return m_process.port() > 0; }
    /// The proxy address as the settings name it: "http://127.0.0.1:<port>" and the like.
    std::string url(const std::string& scheme) const {
        return scheme + "127.0.0.1:" + std::to_string(m_process.port());
    }
    /// "<connect|socks> <host:port> <admitted|refused>" for every tunnel asked for so far.
    std::vector<std::string> tunnels() const { return fileLines(m_log); }

private:
    std::filesystem::path m_log;
    ScriptProcess m_process;
};

class HttpsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { web::initialiseHttp(); }
    void SetUp() override {
        ASSERT_TRUE(server.running()) << "the https test server did not start (openssl and python3-h2 needed)";
        web::trustCertificatesOnlyFrom(server.certificate().string());
    }
    void TearDown() override { web::trustCertificatesOnlyFrom({}); }

    testsupport::TempDir folder;
    HttpsServer server{folder.path()};
    web::HttpRequest request;
};

// Without this the test would prove nothing: a client that lets ALPN choose gets HTTP/2.
TEST_F(HttpsTest, TheServerOffersHttp2) {
    CURL* easy = curl_easy_init();
    ASSERT_NE(easy, nullptr);
    const std::string url = server.url("/probe");
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_CAINFO, server.certificate().c_str());
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(
        easy, CURLOPT_WRITEFUNCTION, +[](char*, size_t size, size_t count, void*) { return size * count; });
    EXPECT_EQ(curl_easy_perform(easy), CURLE_OK);
    curl_easy_cleanup(easy);
    EXPECT_THAT(server.requests(), ElementsAre("h2 /probe -"));
}

TEST_F(HttpsTest, CookiesAndTheRedirectAddressComeBackOverHttps) {
    std::string cookies;
    std::string returned;
    EXPECT_EQ(request.get(server.url("/set"), &cookies, &returned), "cookie set");
    EXPECT_EQ(cookies, "a=1");
    EXPECT_EQ(returned, "a=1;");
    EXPECT_EQ(request.get(server.url("/next"), &cookies), "hello");

    std::string redirect = "unchanged";
    std::string headers;
    EXPECT_EQ(
        request.get(server.url("/redirect"), &cookies, nullptr, nullptr, &redirect, true, {}, 0, {}, {}, 1, &headers),
        "moved");
    EXPECT_EQ(redirect, "/elsewhere");
    EXPECT_THAT(headers, testing::HasSubstr("Location: /elsewhere"));
    EXPECT_THAT(server.requests(), ElementsAre("http/1.1 /set -", "http/1.1 /next a=1", "http/1.1 /redirect a=1"));
}

TEST_F(HttpsTest, PlainGetSpeaksHttp11) {
    const web::PlainGetResult result = web::plainGet(server.url("/keywords"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.body, "hello");
    EXPECT_THAT(server.requests(), ElementsAre("http/1.1 /keywords -"));
}

TEST_F(HttpsTest, AServerTheSystemDoesNotTrustIsRefused) {
    web::trustCertificatesOnlyFrom({}); // back to the system's store, which knows nothing of the test's certificate
    std::string cookies;
    EXPECT_EQ(request.get(server.url("/set"), &cookies), "");
    EXPECT_EQ(cookies, "");
    EXPECT_FALSE(web::plainGet(server.url("/keywords")).ok);
    EXPECT_TRUE(server.requests().empty());
}

// Real platforms are https, and a proxy carries them through a tunnel: CONNECT for an http
// proxy, the SOCKS5 handshake for a socks5 one. The certificate is still checked end to end.
TEST_F(HttpsTest, ProxiesTunnelHttpsWithTheirCredentials) {
    TunnelProxy proxy(folder.path(), "agent", "s3cret");
    ASSERT_TRUE(proxy.running());
    const std::string target = server.hostAndPort();
    struct Case {
        const char* scheme;
        const char* kind; // how the proxy logs a tunnel
    };
    for (const Case& c : {Case{"http://", "connect"}, Case{"socks5://", "socks"}}) {
        SCOPED_TRACE(c.scheme);
        const std::string address = proxy.url(c.scheme);
        const std::size_t tunnelsBefore = proxy.tunnels().size();
        const std::size_t requestsBefore = server.requests().size();
        std::string cookies;
        EXPECT_EQ(request.get(server.url("/set"), &cookies, nullptr, nullptr, nullptr, false, address, 0, "agent",
                              "s3cret", 1),
                  "cookie set");
        EXPECT_EQ(cookies, "a=1");
        const web::PlainGetResult keywords = web::plainGet(server.url("/keywords"), {address, "agent", "s3cret"});
        EXPECT_TRUE(keywords.ok);
        EXPECT_EQ(keywords.body, "hello");

        const std::vector<std::string> requests = server.requests();
        ASSERT_EQ(requests.size(), requestsBefore + 2);
        EXPECT_EQ(requests[requestsBefore], "http/1.1 /set -");
        EXPECT_EQ(requests[requestsBefore + 1], "http/1.1 /keywords -");
        // Every tunnel let through leads to the server (one may carry both requests).
        std::vector<std::string> admitted;
        const std::vector<std::string> tunnels = proxy.tunnels();
        for (std::size_t i = tunnelsBefore; i < tunnels.size(); ++i)
            if (tunnels[i].ends_with(" admitted"))
                admitted.push_back(tunnels[i]);
        EXPECT_THAT(admitted, Each(std::string(c.kind) + " " + target + " admitted"));
        EXPECT_FALSE(admitted.empty());

        // A wrong password opens no tunnel: the server hears nothing.
        EXPECT_EQ(request.get(server.url("/set"), nullptr, nullptr, nullptr, nullptr, false, address, 0, "agent",
                              "wrong", 1),
                  "");
        EXPECT_FALSE(web::plainGet(server.url("/keywords"), {address, "agent", "wrong"}).ok);
        EXPECT_EQ(server.requests().size(), requestsBefore + 2);
        EXPECT_THAT(proxy.tunnels().back(), testing::EndsWith(" refused"));
    }
}

} // namespace
