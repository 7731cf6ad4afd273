// Each channel against a real loopback receiver that answers as the service documents: success,
// the robot's own error code, HTTP 5xx, a hang; e-mail through a loopback SMTP server with
// STARTTLS; a command with the digest on its standard input.
#include "notify/ChannelSend.h"

#include <httplib.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "notify/Hmac.h"
#include "os/ChildProgram.h"
#include "os/WholeFile.h"
#include "support/PostReceiver.h"
#include "support/TempDir.h"
#include "text/Codepage.h"

namespace {

using notify::Channel;
using notify::ChannelKind;

using testsupport::Received;
using testsupport::Receiver;

notify::Message digest() {
    notify::Message message;
    message.watchName = text::gbk("早上");
    message.when = 1780000000;
    message.rows = 2;
    message.newItems = 1;
    message.items.push_back(
        {"1", text::gbk("连衣裙"), "12", "340", "56.78", "30", "29.9", "8.97", "60", "http://item.example/?id=1"});
    return message;
}

const std::map<std::string, std::string> kSecrets = {{"ROBOT_KEY", "key-Abc123/+="}, {"ROBOT_SECRET", "SECsecret42"}};

notify::SendSettings settingsWith(int retries, long waitMs = 5000) {
    notify::SendSettings settings;
    settings.retries = retries;
    settings.retryWaitMs = 10;
    settings.waitMs = waitMs;
    settings.nowMs = 1700000000123;
    settings.secret = [](const std::string& name) -> std::optional<std::string> {
        const auto found = kSecrets.find(name);
        return found == kSecrets.end() ? std::nullopt : std::optional<std::string>(found->second);
    };
    return settings;
}

Channel robot(ChannelKind kind, const std::string& url, bool signed_ = false) {
    Channel channel;
    channel.name = "team";
    channel.kind = kind;
    channel.url = url;
    channel.tokenVariable = "ROBOT_KEY";
    if (signed_)
        channel.secretVariable = "ROBOT_SECRET";
    return channel;
}

TEST(ChannelSendTest, EachRobotGetsItsDocumentedRequestAndItsAnswerIsChecked) {
    struct Case {
        const char* name;
        ChannelKind kind;
        bool signed_;
        Receiver::Answer answer;
        bool ok;
        std::string answerPart;
    };
    const Case cases[] = {
        {"wecomOk", ChannelKind::WeCom, false, {200, R"({"errcode":0,"errmsg":"ok"})"}, true, "errcode 0"},
        {"wecomErrcode",
         ChannelKind::WeCom,
         false,
         {200, R"({"errcode":93000,"errmsg":"invalid webhook url"})"},
         false,
         "errcode 93000 (invalid webhook url)"},
        {"dingtalkSignedOk", ChannelKind::DingTalk, true, {200, R"({"errcode":0,"errmsg":"ok"})"}, true, "errcode 0"},
        {"dingtalkErrcode",
         ChannelKind::DingTalk,
         true,
         {200, R"({"errcode":310000,"errmsg":"sign not match"})"},
         false,
         "errcode 310000"},
        {"feishuSignedOk", ChannelKind::Feishu, true, {200, R"({"code":0,"msg":"success","data":{}})"}, true, "code 0"},
        {"feishuCode",
         ChannelKind::Feishu,
         false,
         {200, R"({"code":19021,"msg":"sign match fail"})"},
         false,
         "code 19021"},
        {"feishuOldForm",
         ChannelKind::Feishu,
         false,
         {200, R"({"StatusCode":0,"StatusMessage":"success"})"},
         true,
         "StatusCode 0"},
        {"robotNotJson", ChannelKind::WeCom, false, {200, "<html>"}, false, "no errcode"},
        {"webhookOk", ChannelKind::Webhook, false, {204, ""}, true, "HTTP 204"},
        {"webhook404", ChannelKind::Webhook, false, {404, "not here"}, false, "HTTP 404"},
    };
    for (const Case& c : cases) {
        Receiver receiver({c.answer});
        Channel channel = robot(c.kind, receiver.url("/hook"), c.signed_);
        if (c.kind == ChannelKind::Webhook)
            channel.tokenVariable.clear();
        const notify::SendResult result = notify::sendMessage(channel, digest(), settingsWith(0));
        EXPECT_EQ(result.ok, c.ok) << c.name << ": " << result.answer;
        EXPECT_NE(result.answer.find(c.answerPart), std::string::npos) << c.name << ": " << result.answer;
        const std::vector<Received> received = receiver.received();
        ASSERT_EQ(received.size(), 1u) << c.name;
        const Received& request = received[0];
        const nlohmann::json body = nlohmann::json::parse(request.body);
        switch (c.kind) {
        case ChannelKind::WeCom:
            EXPECT_EQ(request.query.at("key"), kSecrets.at("ROBOT_KEY")) << c.name;
            EXPECT_EQ(body["msgtype"], "markdown");
            EXPECT_NE(body["markdown"]["content"].get<std::string>().find("连衣裙"), std::string::npos);
            break;
        case ChannelKind::DingTalk:
            EXPECT_EQ(request.query.at("access_token"), kSecrets.at("ROBOT_KEY"));
            EXPECT_EQ(request.query.at("timestamp"), "1700000000123");
            // The server sees the sign URL-decoded: base64 of the HMAC.
            EXPECT_EQ(request.query.at("sign"),
                      notify::base64(notify::hmacSha256("SECsecret42", "1700000000123\nSECsecret42")));
            EXPECT_EQ(body["msgtype"], "markdown");
            EXPECT_NE(body["markdown"]["text"].get<std::string>().find("http://item.example/?id=1"), std::string::npos);
            break;
        case ChannelKind::Feishu:
            // As the server reads it: decoded.
            EXPECT_EQ(request.path, "/hook/" + kSecrets.at("ROBOT_KEY")) << request.path;
            EXPECT_EQ(body["msg_type"], "text");
            EXPECT_NE(body["content"]["text"].get<std::string>().find("佣金比率 60%"), std::string::npos);
            if (c.signed_) {
                EXPECT_EQ(body["timestamp"], "1700000000");
                EXPECT_EQ(body["sign"], notify::feishuSign(1700000000, "SECsecret42"));
            } else {
                EXPECT_FALSE(body.contains("sign"));
            }
            break;
        case ChannelKind::Webhook:
            EXPECT_EQ(body["watch"], "早上");
            EXPECT_EQ(body["items"][0]["commission"], "8.97");
            EXPECT_TRUE(request.authorization.empty());
            break;
        default:
            break;
        }
    }
}

TEST(ChannelSendTest, FailuresAreRetriedAsSearchRequestsAreAndSecretsNeverShow) {
    {
        // 5xx twice, then the robot takes it.
        Receiver receiver({{502, "bad gateway"}, {503, "busy"}, {200, R"({"errcode":0})"}});
        const notify::SendResult result =
            notify::sendMessage(robot(ChannelKind::WeCom, receiver.url("/send")), digest(), settingsWith(2));
        EXPECT_TRUE(result.ok) << result.answer;
        EXPECT_EQ(receiver.received().size(), 3u);
    }
    {
        // Retries run out.
        Receiver receiver({{500, "down"}});
        const notify::SendResult result =
            notify::sendMessage(robot(ChannelKind::WeCom, receiver.url("/send")), digest(), settingsWith(1));
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.answer.find("HTTP 500"), std::string::npos);
        EXPECT_EQ(receiver.received().size(), 2u);
    }
    {
        // The robot's own error is its answer, not a reason to ask again.
        Receiver receiver({{200, R"({"errcode":40058,"errmsg":"bad key key-Abc123/+= given"})"}});
        const notify::SendResult result =
            notify::sendMessage(robot(ChannelKind::WeCom, receiver.url("/send")), digest(), settingsWith(3));
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(receiver.received().size(), 1u);
        EXPECT_EQ(result.answer.find("key-Abc123"), std::string::npos) << result.answer;
        EXPECT_NE(result.answer.find("***"), std::string::npos) << result.answer;
    }
    {
        // A receiver that never answers: the wait is bounded.
        Receiver receiver({{0, "", true}});
        const auto started = std::chrono::steady_clock::now();
        const notify::SendResult result =
            notify::sendMessage(robot(ChannelKind::DingTalk, receiver.url("/send")), digest(), settingsWith(0, 300));
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.answer.find("no answer"), std::string::npos) << result.answer;
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    }
    {
        // A secret the environment does not hold: nothing is sent, and the variable is named.
        Receiver receiver({{200, R"({"errcode":0})"}});
        Channel channel = robot(ChannelKind::DingTalk, receiver.url("/send"));
        channel.tokenVariable = "NOT_SET_ANYWHERE";
        const notify::SendResult result = notify::sendMessage(channel, digest(), settingsWith(0));
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.answer.find("NOT_SET_ANYWHERE"), std::string::npos);
        EXPECT_TRUE(receiver.received().empty());
    }
    {
        // The webhook's bearer token goes in its header.
        Receiver receiver({{200, "{}"}});
        Channel channel = robot(ChannelKind::Webhook, receiver.url("/in"));
        EXPECT_TRUE(notify::sendMessage(channel, digest(), settingsWith(0)).ok);
        ASSERT_EQ(receiver.received().size(), 1u);
        EXPECT_EQ(receiver.received()[0].authorization, "Bearer key-Abc123/+=");
    }
}

TEST(ChannelSendTest, ACommandGetsTheDigestOnItsStandardInput) {
    testsupport::TempDir dir;
    const std::string file = (dir.path() / "digest.json").string();
    Channel channel;
    channel.kind = ChannelKind::Command;
    channel.command = {"/bin/sh", "-c", "cat > \"$1\"; exit \"$2\"", "sh", file, "0"};
    EXPECT_TRUE(notify::sendMessage(channel, digest(), settingsWith(0)).ok);
    const nlohmann::json json = nlohmann::json::parse(os::readWholeFile(file).value_or("null"));
    EXPECT_EQ(json["items"][0]["title"], "连衣裙");
    // Arguments are passed as they are: no shell reads them.
    channel.command = {"/bin/sh", "-c", "exit 3", "sh", "$(touch " + file + ".x)"};
    const notify::SendResult failed = notify::sendMessage(channel, digest(), settingsWith(0));
    EXPECT_FALSE(failed.ok);
    EXPECT_EQ(failed.answer, "exit status 3");
    EXPECT_FALSE(std::filesystem::exists(file + ".x"));
    channel.command = {(dir.path() / "no-such-program").string()};
    EXPECT_EQ(notify::sendMessage(channel, digest(), settingsWith(0)).answer, "the program could not be started");
}

// A free loopback port, for a server started as its own program.
int freePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    close(probe);
    return ntohs(address.sin_port);
}

TEST(ChannelSendTest, EmailGoesThroughSmtpWithStartTlsAndAPassword) {
    testsupport::TempDir dir;
    const std::string cert = (dir.path() / "cert.pem").string();
    const std::string key = (dir.path() / "key.pem").string();
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -addext "
                             "subjectAltName=IP:127.0.0.1 -keyout " +
                             key + " -out " + cert + " 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    const int port = freePort();
    const pid_t server = fork();
    if (server == 0) {
        execl("/usr/bin/python3", "python3", SMTP_SERVER_SCRIPT, std::to_string(port).c_str(), cert.c_str(),
              key.c_str(), dir.path().c_str(), "mailer", "pw-Secret-9", nullptr);
        _exit(127);
    }
    const auto ready = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(dir.path() / "ready") && std::chrono::steady_clock::now() < ready)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(dir.path() / "ready")) << "the SMTP server did not start";

    Channel channel;
    channel.kind = ChannelKind::Email;
    channel.smtpUrl = "smtp://127.0.0.1:" + std::to_string(port);
    channel.from = "kestrava@example.test";
    channel.to = {"group@example.test"};
    channel.user = "mailer";
    channel.passwordVariable = "MAIL_PASSWORD";
    notify::SendSettings settings = settingsWith(0);
    std::string password = "pw-Secret-9";
    settings.secret = [&](const std::string& name) -> std::optional<std::string> {
        if (name == "MAIL_PASSWORD")
            return password;
        if (name == "KESTRAVA_SMTP_CA_FILE")
            return cert;
        return std::nullopt;
    };
    const notify::SendResult sent = notify::sendMessage(channel, digest(), settings);
    EXPECT_TRUE(sent.ok) << sent.answer;
    const std::string mail = os::readWholeFile(dir.path() / "mail-1.eml").value_or("");
    EXPECT_NE(mail.find("X-Envelope-To: group@example.test"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Content-Type: text/plain; charset=UTF-8"), std::string::npos);
    EXPECT_NE(mail.find(notify::base64(notify::messageText(digest(), 20, 1000000)).substr(0, 60)), std::string::npos);

    password = "wrong-password";
    const notify::SendResult refused = notify::sendMessage(channel, digest(), settings);
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.answer.find("wrong-password"), std::string::npos) << refused.answer;
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "mail-2.eml"));
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
}

} // namespace
