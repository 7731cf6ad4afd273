#include "notify/ChannelSend.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <nlohmann/json.hpp>

#include "credentials/CredentialStore.h"
#include "notify/Email.h"
#include "notify/Hmac.h"
#include "os/ChildProgram.h"
#include "os/Environment.h"
#include "web/PlainPost.h"

namespace notify {
namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

// A channel's secret: the system's credential store first, then the environment variable of the
// same name (the one place on a machine without a store).
std::optional<std::string> lookUp(const SendSettings& settings, const std::string& variable) {
    if (variable.empty())
        return std::nullopt;
    if (settings.secret)
        return settings.secret(variable);
    credentials::StoreResult stored = credentials::lookUpSecret(variable);
    if (stored.status == credentials::StoreStatus::Done)
        return std::move(stored.value);
    return os::environmentValue(variable.c_str());
}

// `text` with every secret in it replaced, for the answer the user sees.
std::string blotted(std::string text, const std::vector<std::string>& secrets) {
    for (const std::string& secret : secrets) {
        if (secret.size() < 4)
            continue;
        for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at))
            text.replace(at, secret.size(), "***");
    }
    return text;
}

// Posts with the retries of the settings: no answer, 429 and 5xx are tried again.
web::PlainPostResult postWithRetries(const std::string& url, const std::string& body, const Headers& headers,
                                     const SendSettings& settings) {
    int wait = settings.retryWaitMs;
    for (int attempt = 0;; ++attempt) {
        web::PlainPostResult result = web::plainPost(url, body, headers, settings.proxy, settings.waitMs);
        const bool again = !result.answered || result.status == 429 || result.status >= 500;
        if (!again || attempt >= settings.retries)
            return result;
        std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        wait = std::min(wait * 2, settings::kMaxRetryWaitMs);
    }
}

// The robots answer 200 with their own code: errcode (企业微信, 钉钉) or code / StatusCode (飞书).
SendResult robotAnswer(const web::PlainPostResult& result, ChannelKind kind) {
    SendResult answer;
    if (!result.answered) {
        answer.answer = "no answer";
        return answer;
    }
    answer.answer = "HTTP " + std::to_string(result.status);
    if (result.status < 200 || result.status > 299)
        return answer;
    if (kind == ChannelKind::Webhook) {
        answer.ok = true;
        return answer;
    }
    const nlohmann::json json = nlohmann::json::parse(result.body, nullptr, false);
    const char* codeKey = kind == ChannelKind::Feishu ? (json.contains("code") ? "code" : "StatusCode") : "errcode";
    if (!json.is_object() || !json.contains(codeKey) || !json[codeKey].is_number_integer()) {
        answer.answer += ", no " + std::string(codeKey) + " in the answer";
        return answer;
    }
    const long long code = json[codeKey].get<long long>();
    answer.answer += ", " + std::string(codeKey) + " " + std::to_string(code);
    for (const char* messageKey : {"errmsg", "msg", "StatusMessage"})
        if (json.contains(messageKey) && json[messageKey].is_string()) {
            answer.answer += " (" + json[messageKey].get<std::string>().substr(0, 200) + ")";
            break;
        }
    answer.ok = code == 0;
    return answer;
}

SendResult missingSecret(const std::string& variable) {
    return {false, "no secret " + variable + " in " + credentials::storeName() +
                       " (kestrava-collect watch secret set " + variable + ") nor in the environment"};
}

} // namespace

std::size_t textLimit(ChannelKind kind) {
    switch (kind) {
    case ChannelKind::WeCom:
        return 4000; // the markdown content's 4096 bytes
    case ChannelKind::DingTalk:
    case ChannelKind::Feishu:
        return 15000;
    default:
        return 1000000;
    }
}

SendResult sendMessage(const Channel& channel, const Message& message, const SendSettings& settings) {
    const std::optional<std::string> token = lookUp(settings, channel.tokenVariable);
    const std::optional<std::string> secret = lookUp(settings, channel.secretVariable);
    const std::vector<std::string> secrets = {token.value_or(""), secret.value_or("")};
    const Headers json = {{"Content-Type", "application/json; charset=utf-8"}};
    const std::string text = messageText(message, channel.maxItems, textLimit(channel.kind));
    SendResult result;
    switch (channel.kind) {
    case ChannelKind::WeCom: {
        if (!token)
            return missingSecret(channel.tokenVariable);
        const std::string body = "{\"msgtype\":\"markdown\",\"markdown\":{\"content\":" + jsonString(text) + "}}";
        result = robotAnswer(postWithRetries(channel.url + "?key=" + urlEncoded(*token), body, json, settings),
                             channel.kind);
        break;
    }
    case ChannelKind::DingTalk: {
        if (!token)
            return missingSecret(channel.tokenVariable);
        if (!channel.secretVariable.empty() && !secret)
            return missingSecret(channel.secretVariable);
        std::string url = channel.url + "?access_token=" + urlEncoded(*token);
        if (secret)
            url += "&timestamp=" + std::to_string(settings.nowMs) + "&sign=" + dingTalkSign(settings.nowMs, *secret);
        const std::string body = "{\"msgtype\":\"markdown\",\"markdown\":{\"title\":" + jsonString("Kestrava") +
                                 ",\"text\":" + jsonString(text) + "}}";
        result = robotAnswer(postWithRetries(url, body, json, settings), channel.kind);
        break;
    }
    case ChannelKind::Feishu: {
        if (!token)
            return missingSecret(channel.tokenVariable);
        if (!channel.secretVariable.empty() && !secret)
            return missingSecret(channel.secretVariable);
        std::string body = "{";
        if (secret) {
            const long long seconds = settings.nowMs / 1000;
            body += "\"timestamp\":\"" + std::to_string(seconds) +
                    "\",\"sign\":" + jsonString(feishuSign(seconds, *secret)) + ",";
        }
        body += "\"msg_type\":\"text\",\"content\":{\"text\":" + jsonString(text) + "}}";
        result =
            robotAnswer(postWithRetries(channel.url + "/" + urlEncoded(*token), body, json, settings), channel.kind);
        break;
    }
    case ChannelKind::Webhook: {
        Headers headers = json;
        if (!channel.tokenVariable.empty()) {
            if (!token)
                return missingSecret(channel.tokenVariable);
            headers.emplace_back("Authorization", "Bearer " + *token);
        }
        result = robotAnswer(postWithRetries(channel.url, messageJson(message), headers, settings), channel.kind);
        break;
    }
    case ChannelKind::Email: {
        EmailRequest request;
        request.smtpUrl = channel.smtpUrl;
        request.from = channel.from;
        request.to = channel.to;
        request.user = channel.user;
        if (!channel.passwordVariable.empty()) {
            const std::optional<std::string> password = lookUp(settings, channel.passwordVariable);
            if (!password)
                return missingSecret(channel.passwordVariable);
            request.password = *password;
        }
        request.caFile = settings.secret ? settings.secret("KESTRAVA_SMTP_CA_FILE").value_or("")
                                         : os::environmentValue("KESTRAVA_SMTP_CA_FILE").value_or("");
        request.subject = text.substr(0, text.find('\n'));
        request.body = text;
        request.waitMs = settings.waitMs;
        const EmailResult sent = sendEmail(request);
        result = {sent.sent, blotted(sent.answer, {request.password})};
        break;
    }
    case ChannelKind::Command: {
        const os::ChildResult ran = os::runChildProgram(channel.command, messageJson(message), std::chrono::minutes(2));
        result.ok = ran.started && ran.exitCode == 0;
        result.answer = !ran.started   ? "the program could not be started"
                        : ran.timedOut ? "no end within 2 minutes (killed)"
                                       : "exit status " + std::to_string(ran.exitCode);
        break;
    }
    }
    result.answer = blotted(result.answer, secrets);
    return result;
}

} // namespace notify
